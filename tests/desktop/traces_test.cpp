// What the windowed program leaves behind once it has ended. Started without a session bus it
// starts none (no bus, no bus launcher, no accessibility bus), so none of the processes it
// started outlives it; and in a fresh home folder it writes nothing but its data folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::kStuckLimit;
using testing::wait_until;

// Every file and folder under `root`, by its path from there.
std::vector<std::string> paths_under(const std::filesystem::path& root) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    paths.push_back(std::filesystem::relative(it->path(), root).string());
  }
  return paths;
}

std::string lines(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items)
    text += "\n  " + item;
  return text;
}

TEST(DesktopTraces, WithoutASessionBusNoProcessOutlivesTheProgramAndOnlyItsFolderIsWritten) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30));
  const auto home = tmp / "home";
  const auto runtime = tmp / "run";  // the user's runtime folder, without a bus socket
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // Every process the program starts, and every process those start, inherits the mark.
  const std::string mark =
      "ZUVAN_TRACES_RUN=" + std::to_string(::getpid()) + "-" +
      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  // The user's environment as a desktop without a session bus leaves it: the folders by
  // their defaults under the home folder.
  testing::ChildProcess zuvan(
      {"/usr/bin/env", "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "NO_AT_BRIDGE", "-u",
       "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_STATE_HOME",
       "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(), mark, ZUVAN_PROGRAM,
       (tmp / "clip.mp4").string()},
      {});
  ASSERT_TRUE(zuvan.started());

  // The page is built, in WebKit's web and network processes (with it come GTK's and WebKit's
  // first calls for the session bus); then a termination request ends the program.
  EXPECT_TRUE(wait_until(
      [&] {
        return !testing::child_process_named(zuvan.pid(), "WebKitWebProces").empty() &&
               !testing::child_process_named(zuvan.pid(), "WebKitNetworkPr").empty();
      },
      kStuckLimit, 20ms))
      << "no page was built";
  ::kill(zuvan.pid(), SIGTERM);
  EXPECT_EQ(zuvan.wait(kStuckLimit), 0);

  // WebKit's processes end with it (seen at their next look at the program), and nothing else
  // it started runs on.
  std::vector<std::string> left;
  EXPECT_TRUE(wait_until([&] { return (left = testing::processes_marked(mark)).empty(); },
                         kStuckLimit, 50ms))
      << "still running after the program:" << lines(left);
  for (const auto& process : left)
    ::kill(std::stoi(process), SIGTERM);

  // Nothing was written in the home folder but the data folder (~/.config/com.brenic.zuvan).
  const std::string data = ".config/com.brenic.zuvan";
  std::vector<std::string> outside;
  for (const auto& path : paths_under(home)) {
    if (path != ".config" && path != data && !path.starts_with(data + "/")) outside.push_back(path);
  }
  EXPECT_TRUE(outside.empty()) << "written outside the data folder:" << lines(outside);
}

}  // namespace
}  // namespace zuvan
