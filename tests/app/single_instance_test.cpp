// One running instance per user and data folder: where its socket lives, and a later launch
// handing over to the first.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/build.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Collects what later launches hand over to a first instance.
class Received {
 public:
  std::function<void(ForwardedLaunch)> sink() {
    return [this](ForwardedLaunch l) {
      std::lock_guard lock(mutex_);
      launch_ = std::move(l);
      cv_.notify_all();
    };
  }
  std::optional<ForwardedLaunch> wait() {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, 5s, [&] { return launch_.has_value(); });
    return launch_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<ForwardedLaunch> launch_;
};

TEST(SingleInstance, ALaterLaunchHandsOverToTheFirst) {
  testing::TempDir tmp;
  const InstancePlace place{tmp / "data", ".instance"};
  auto first = SingleInstance::claim_or_forward(place, {});
  ASSERT_EQ(first.role, SingleInstance::Role::First) << first.problem;
  // The folder was made for this user alone.
  EXPECT_EQ(fs::status(tmp / "data").permissions() & fs::perms::all, fs::perms::owner_all);
  Received received;
  first.listener->start(received.sink());
  const auto later =
      SingleInstance::claim_or_forward(place, {{"zuvan", "clip.mp4"}, "/videos", {}});
  EXPECT_EQ(later.role, SingleInstance::Role::Forwarded) << later.problem;
  const auto got = received.wait();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->args, (std::vector<std::string>{"zuvan", "clip.mp4"}));
  EXPECT_EQ(got->working_folder, "/videos");

  // Once the first has gone, the next launch is the first again.
  first.listener.reset();
  EXPECT_EQ(SingleInstance::claim_or_forward(place, {}).role, SingleInstance::Role::First);
}

// An instance killed without clean-up leaves its socket file behind; the next launch takes its
// place instead of handing over to nobody.
TEST(SingleInstance, ASocketLeftByAKilledInstanceIsReplaced) {
  testing::TempDir tmp;
  const InstancePlace place{tmp / "data", ".instance"};
  fs::create_directories(place.folder);
  fs::permissions(place.folder, fs::perms::owner_all);
  const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (place.folder / ".instance.sock").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(left);  // the file stays, with nobody listening

  auto first = SingleInstance::claim_or_forward(place, {});
  ASSERT_EQ(first.role, SingleInstance::Role::First) << first.problem;
  Received received;
  first.listener->start(received.sink());
  EXPECT_EQ(SingleInstance::claim_or_forward(place, {{"zuvan"}, "/", {}}).role,
            SingleInstance::Role::Forwarded);
  EXPECT_TRUE(received.wait());
}

// A folder that other users can enter is never used for the socket: the program runs alone and
// says why.
TEST(SingleInstance, AFolderOpenToOthersIsNeverUsed) {
  testing::TempDir tmp;
  for (const auto mode : {fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                          fs::perms::owner_all | fs::perms::others_exec}) {
    const InstancePlace place{tmp / "shared", ".instance"};
    fs::create_directories(place.folder);
    fs::permissions(place.folder, mode);
    const auto claim = SingleInstance::claim_or_forward(place, {});
    EXPECT_EQ(claim.role, SingleInstance::Role::Alone);
    EXPECT_EQ(claim.problem, place.folder.string() + " is open to other users");
    EXPECT_TRUE(fs::is_empty(place.folder));
  }
}

// The user's runtime folder holds the socket when it is this user's own and private; else the
// data folder does.
TEST(SingleInstance, TheSocketGoesToThePrivateRuntimeFolderElseTheDataFolder) {
  testing::TempDir tmp;
  const fs::path data = tmp / "config" / kAppIdentifier;
  const fs::path runtime = tmp / "run";
  fs::create_directories(runtime);
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;

  struct Case {
    const char* what;
    std::optional<std::string> variable;
    fs::perms mode;
    bool runtime_used;
  };
  const Case cases[] = {
      {"private", runtime.string(), fs::perms::owner_all, true},
      {"open to the group", runtime.string(), fs::perms::owner_all | fs::perms::group_exec, false},
      {"relative", "run", fs::perms::owner_all, false},
      {"empty", "", fs::perms::owner_all, false},
      {"unset", std::nullopt, fs::perms::owner_all, false},
      {"missing", (tmp / "none").string(), fs::perms::owner_all, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::permissions(runtime, c.mode);
    if (c.variable) {
      ::setenv("XDG_RUNTIME_DIR", c.variable->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    const auto place = SingleInstance::place_for(data);
    if (c.runtime_used) {
      EXPECT_EQ(place.folder, runtime);
      // Keyed by the data folder: another data folder has its own instance.
      EXPECT_NE(place.name, SingleInstance::place_for(tmp / "other").name);
    } else {
      EXPECT_EQ(place.folder, data);
      EXPECT_EQ(place.name, ".instance");
    }
  }
  if (before) {
    ::setenv("XDG_RUNTIME_DIR", before->c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace zuvan
