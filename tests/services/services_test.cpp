// The desktop's services: which settings program opens the default applications, where the
// session bus is found (never started), and the media controls on a private bus, driven with
// the command-line client as a user's tools drive them.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/default_apps.h"
#include "services/media_controls.h"
#include "services/session_bus.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Command = std::optional<std::vector<std::string>>;

const std::string kPlayerInterface = "\"'org.mpris.MediaPlayer2.Player'\"";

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

// A socket named "bus" in a folder, where a runtime folder has its session bus; closed with the
// object.
class BusSocket {
 public:
  explicit BusSocket(const std::filesystem::path& folder)
      : path((folder / "bus").string()), fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  BusSocket(const BusSocket&) = delete;
  BusSocket& operator=(const BusSocket&) = delete;
  ~BusSocket() { ::close(fd_); }

  const std::string path;
  bool bound = false;

 private:
  int fd_;
};

TEST(SessionBus, IsFoundOnlyWhereOneRuns) {
  testing::TempDir with_socket, without_socket;
  const BusSocket bus(with_socket.path());
  ASSERT_TRUE(bus.bound);
  const std::string& socket_path = bus.path;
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
      {"the address that stands for none", "disabled:", with_socket.path().string(), std::nullopt},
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
}

// The session bus's address in the environment of a program started for the user.
std::optional<std::string> launched_bus_address() {
  GObjectPtr<GAppLaunchContext> context = user_launch_context();
  gchar** environment = g_app_launch_context_get_environment(context.get());
  const gchar* value = g_environ_getenv(environment, "DBUS_SESSION_BUS_ADDRESS");
  std::optional<std::string> address;
  if (value != nullptr) address = value;
  g_strfreev(environment);
  return address;
}

// Without a session bus the libraries of the program and of WebKit's processes are given the
// address that stands for none, so that GLib starts no bus for them; a program started for the
// user gets the environment as it was. Where a bus runs, or the user set an address (even an
// empty one, or the one for none), the environment stays as it is.
TEST(SessionBus, WithoutOneNoneIsStartedForTheLibrariesButLaunchedProgramsFindTheSessionAsItWas) {
  testing::TempDir with_socket, without_socket;
  const BusSocket bus(with_socket.path());
  ASSERT_TRUE(bus.bound);

  struct Case {
    const char* what;
    std::optional<std::string> bus_address;
    std::string runtime_dir;
    std::optional<std::string> after;     // the program's own
    std::optional<std::string> launched;  // a program's started for the user
  };
  // The user's own address for none first: the program has set none of its own yet.
  const Case cases[] = {
      {"the user's address for none", "disabled:", without_socket.path().string(),
       "disabled:", "disabled:"},
      {"an address", "unix:path=/run/x/bus", without_socket.path().string(), "unix:path=/run/x/bus",
       "unix:path=/run/x/bus"},
      {"an empty address", "", without_socket.path().string(), "", ""},
      {"the runtime folder's bus", std::nullopt, with_socket.path().string(), std::nullopt,
       std::nullopt},
      {"no bus", std::nullopt, without_socket.path().string(), "disabled:", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv env;
    env.set("DBUS_SESSION_BUS_ADDRESS", c.bus_address);
    env.set("XDG_RUNTIME_DIR", c.runtime_dir);
    keep_libraries_from_starting_a_bus();
    const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(after != nullptr ? std::optional<std::string>(after) : std::nullopt, c.after);
    EXPECT_EQ(launched_bus_address(), c.launched);
    // GLib itself finds no bus (and starts none) where the address is the one for none.
    if (c.after == "disabled:") {
      GError* e = nullptr;
      EXPECT_EQ(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e), nullptr);
      EXPECT_NE(take_message(e).find("disabled"), std::string::npos);
    }
  }
}

// The media controls on a private bus, served from a loop thread of their own, with a status
// the test sets and the buttons it records.
class MediaControlsOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ok());
    ASSERT_TRUE(signals.ok());
    connection = testing::connect_bus(loop, bus.address());
    ASSERT_NE(connection, nullptr);
    controls = start(connection);
    ASSERT_TRUE(controls);
    ASSERT_EQ(wait_for_name(*controls), kMediaControlsName);
  }
  void TearDown() override {
    loop.run([&] {
      controls.reset();
      if (connection != nullptr) g_object_unref(connection);
      return true;
    });
  }

  std::unique_ptr<MediaControls> start(GDBusConnection* on) {
    return loop.run([&]() -> std::unique_ptr<MediaControls> {
      MediaControls::Handlers handlers;
      handlers.press = [this](std::uint32_t b) { pressed.add(std::to_string(b)); };
      handlers.raise = [this] { pressed.add("raise"); };
      handlers.status = [this] {
        std::lock_guard lock(mutex);
        return status;
      };
      auto started = MediaControls::start(on, std::move(handlers));
      EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error());
      return started.ok() ? std::move(started).value() : nullptr;
    });
  }

  std::string wait_for_name(MediaControls& c) {
    std::string name;
    testing::wait_until([&] { return !(name = loop.run([&] { return c.name(); })).empty(); },
                        testing::kStuckLimit, 10ms);
    return name;
  }

  void set_status(MediaStatus s) {
    std::lock_guard lock(mutex);
    status = std::move(s);
  }

  std::string call(const std::string& method, const std::string& args = "") {
    return testing::gdbus_call(bus.address(), kMediaControlsName, kMediaControlsPath, method, args);
  }

  testing::PrivateBus bus;
  testing::SignalLog signals{bus.address()};
  testing::LoopThread loop;
  GDBusConnection* connection = nullptr;
  std::unique_ptr<MediaControls> controls;
  testing::TextLog pressed;
  std::mutex mutex;
  MediaStatus status;
};

TEST_F(MediaControlsOnBus, ButtonsPressTheRightActionOnlyWhereTheyChangeSomething) {
  struct Case {
    const char* method;
    MediaStatus::Playback playback;
    std::string pressed;  // empty: nothing
  };
  const Case cases[] = {
      {"Previous", MediaStatus::Playback::Playing, "1"},
      {"PlayPause", MediaStatus::Playback::Playing, "2"},
      {"PlayPause", MediaStatus::Playback::Paused, "2"},
      {"Next", MediaStatus::Playback::Stopped, "3"},
      {"Pause", MediaStatus::Playback::Playing, "2"},
      {"Pause", MediaStatus::Playback::Paused, ""},
      {"Play", MediaStatus::Playback::Paused, "2"},
      {"Play", MediaStatus::Playback::Stopped, "2"},
      {"Play", MediaStatus::Playback::Playing, ""},
      // Stop pauses, as the window's Stop key does.
      {"Stop", MediaStatus::Playback::Playing, "2"},
      {"Stop", MediaStatus::Playback::Paused, ""},
      {"Stop", MediaStatus::Playback::Stopped, ""},
  };
  for (const auto& c : cases) {
    MediaStatus s;
    s.playback = c.playback;
    s.title = "clip.mp4";
    set_status(s);
    const std::size_t before = pressed.texts().size();
    EXPECT_EQ(call(std::string("org.mpris.MediaPlayer2.Player.") + c.method), "()") << c.method;
    // Each call is answered after its action was taken.
    const auto after = pressed.texts();
    EXPECT_EQ(after.size(), before + (c.pressed.empty() ? 0 : 1)) << c.method;
    if (!c.pressed.empty() && after.size() > before) {
      EXPECT_EQ(after.back(), c.pressed) << c.method;
    }
  }
  EXPECT_EQ(call("org.mpris.MediaPlayer2.Raise"), "()");
  EXPECT_EQ(pressed.texts().back(), "raise");
  // What is not offered (CanSeek and CanQuit are false) answers an error and presses nothing.
  const std::size_t before = pressed.texts().size();
  const std::pair<const char*, const char*> not_offered[] = {
      {"org.mpris.MediaPlayer2.Player.OpenUri", "\"'file:///tmp/a.mp4'\""},
      {"org.mpris.MediaPlayer2.Player.Seek", "5000000"},
      {"org.mpris.MediaPlayer2.Player.SetPosition", "\"'/com/brenic/zuvan/track/0'\" 5000000"},
      {"org.mpris.MediaPlayer2.Quit", ""},
  };
  for (const auto& [method, args] : not_offered) {
    EXPECT_NE(call(method, args).find("org.freedesktop.DBus.Error.NotSupported"), std::string::npos)
        << method;
  }
  EXPECT_EQ(pressed.texts().size(), before);
}

TEST_F(MediaControlsOnBus, PropertiesFollowThePlayerAndChangesAreSignalled) {
  const std::string player_properties =
      call("org.freedesktop.DBus.Properties.GetAll", kPlayerInterface);
  for (const char* part : {"'PlaybackStatus': <'Stopped'>", "'CanGoNext': <false>",
                           "'CanControl': <true>", "'CanSeek': <false>",
                           "'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/"
                           "NoTrack'>",
                           "'CanPlay': <false>"}) {
    EXPECT_NE(player_properties.find(part), std::string::npos)
        << part << " in " << player_properties;
  }
  const std::string root =
      call("org.freedesktop.DBus.Properties.GetAll", "\"'org.mpris.MediaPlayer2'\"");
  EXPECT_NE(root.find("'Identity': <'Zuvan'>"), std::string::npos) << root;
  EXPECT_NE(root.find("'DesktopEntry': <'com.brenic.zuvan'>"), std::string::npos) << root;
  EXPECT_NE(root.find("'CanRaise': <true>"), std::string::npos) << root;

  MediaStatus s;
  s.playback = MediaStatus::Playback::Playing;
  s.title = "Trip";
  s.track = 3;
  s.can_go_next = true;
  s.position = 2.5;
  set_status(s);
  loop.run([&] {
    controls->refresh();
    return true;
  });
  const std::string changed = signals.signals.wait_for_part("PropertiesChanged");
  for (const char* part : {"'org.mpris.MediaPlayer2.Player'", "'PlaybackStatus': <'Playing'>",
                           "'xesam:title': <'Trip'>", "/com/brenic/zuvan/track/3",
                           "'CanGoNext': <true>", "'CanPlay': <true>"}) {
    EXPECT_NE(changed.find(part), std::string::npos) << part << " in " << changed;
  }
  EXPECT_EQ(changed.find("CanGoPrevious"), std::string::npos) << "unchanged: " << changed;
  EXPECT_NE(call("org.freedesktop.DBus.Properties.Get", kPlayerInterface + " \"'Position'\"")
                .find("<int64 2500000>"),
            std::string::npos);

  // Only what changed is signalled again.
  s.playback = MediaStatus::Playback::Paused;
  set_status(s);
  loop.run([&] {
    controls->refresh();
    return true;
  });
  const std::string paused = signals.signals.wait_for_part("<'Paused'>");
  EXPECT_NE(paused.find("PlaybackStatus"), std::string::npos) << paused;
  EXPECT_EQ(paused.find("Metadata"), std::string::npos) << paused;
}

TEST_F(MediaControlsOnBus, ASecondPlayerTakesANameOfItsOwn) {
  GDBusConnection* other = testing::connect_bus(loop, bus.address());
  ASSERT_NE(other, nullptr);
  auto second = start(other);
  ASSERT_TRUE(second);
  EXPECT_EQ(wait_for_name(*second),
            std::string(kMediaControlsName) + ".instance" + std::to_string(::getpid()));
  loop.run([&] {
    second.reset();
    g_object_unref(other);
    return true;
  });
}

}  // namespace
}  // namespace zuvan
