// The desktop's services: which settings program opens the default applications, and where
// the session bus is found (never started).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "services/default_apps.h"
#include "services/session_bus.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Command = std::optional<std::vector<std::string>>;

TEST(DefaultApps, TheFirstKnownDesktopOfTheListDecides) {
  struct Case {
    const char* desktops;
    Command expected;
  };
  const Case cases[] = {
      {"GNOME", std::vector<std::string>{"gnome-control-center", "default-apps"}},
      {"ubuntu:GNOME", std::vector<std::string>{"gnome-control-center", "default-apps"}},
      {"Budgie:GNOME", std::vector<std::string>{"budgie-control-center", "default-apps"}},
      {"KDE", std::vector<std::string>{"systemsettings", "kcm_componentchooser"}},
      {"XFCE", std::vector<std::string>{"xfce4-mime-settings"}},
      {"X-Cinnamon", std::vector<std::string>{"cinnamon-settings", "default"}},
      {"MATE", std::vector<std::string>{"mate-default-applications-properties"}},
      {"gnome", std::nullopt},  // names are compared exactly
      {"Hyprland", std::nullopt},
      {"", std::nullopt},
      {"::", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(default_apps_command(c.desktops), c.expected) << c.desktops;
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first, it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(SessionBus, IsFoundOnlyWhereOneRuns) {
  testing::TempDir with_socket, without_socket;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (with_socket / "bus").string();
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  testing::write_file(without_socket / "bus", "a file, not a socket");

  struct Case {
    const char* what;
    std::optional<std::string> bus_address;
    std::optional<std::string> runtime_dir;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"the address given", "unix:path=/run/x/bus", std::nullopt, "unix:path=/run/x/bus"},
      {"the address before the runtime folder", "unix:path=/run/x/bus", with_socket.path().string(),
       "unix:path=/run/x/bus"},
      {"the runtime folder's socket", std::nullopt, with_socket.path().string(),
       "unix:path=" + socket_path},
      {"an empty address counts as none", "", with_socket.path().string(),
       "unix:path=" + socket_path},
      {"a file that is not a socket", std::nullopt, without_socket.path().string(), std::nullopt},
      {"a relative runtime folder", std::nullopt, "run/user/0", std::nullopt},
      {"nothing", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
    env.set("XDG_RUNTIME_DIR", c.runtime_dir);
    EXPECT_EQ(session_bus_address(), c.expected) << c.what;
    if (!c.expected) {
      EXPECT_FALSE(connect_session_bus().ok()) << c.what;
    }
  }
  ::close(fd);
}

}  // namespace
}  // namespace zuvan
