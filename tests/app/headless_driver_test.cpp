// The zuvan-headless program, driven through its standard input and output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/headless.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool path_is(const json::Value& payload, const std::string& path) {
  const auto* p = payload.find("path");
  return p != nullptr && p->kind() == json::Kind::String && p->as_string() == path;
}

double time_pos(testing::HeadlessDriver& driver, int id) {
  const auto snapshot = driver.call(id, "get_snapshot");
  const auto* t = snapshot.find("ok")->find("props")->find("time-pos");
  return t != nullptr && t->kind() == json::Kind::Float ? t->as_float() : -1;
}

// The position once it is within 0.3 s of `target` (asking with ids from 100 on), or the last
// one seen when it does not get there.
double time_pos_near(testing::HeadlessDriver& driver, double target) {
  double at = -1;
  for (int i = 0; i < 100 && std::abs(at - target) > 0.3; ++i) {
    std::this_thread::sleep_for(50ms);
    at = time_pos(driver, 100 + i);
  }
  return at;
}

TEST(HeadlessDriver, SnapshotOpenSeekAndSiblings) {
  testing::TempDir home;
  const auto folder = home / "show";
  fs::create_directories(folder);
  ASSERT_TRUE(testing::make_clip(folder / "ep1.mp4", 30));
  fs::copy_file(folder / "ep1.mp4", folder / "ep2.mp4");
  fs::copy_file(folder / "ep1.mp4", folder / "ep10.mp4");

  testing::HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  const auto snapshot = driver.call(1, "get_snapshot");
  std::vector<std::string> keys;
  for (const auto& [k, v] : snapshot.find("ok")->members())
    keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"engineError", "warnings", "props", "settings", "lastReady",
                                      "lastError", "opening", "engineVersion", "ffmpegVersion",
                                      "debugBuild", "dataDir", "neighbors", "raw", "mini"}));
  EXPECT_EQ(snapshot.find("ok")->find("dataDir")->as_string(),
            (home / "config" / "com.brenic.zuvan").string());

  const std::string ep2 = (folder / "ep2.mp4").string();
  // The engine starts beside the first commands; until then they answer that it is starting.
  json::Value opened;
  for (int i = 0; i < 100; ++i) {
    opened = driver.call(200 + i, "open_file", R"({"path":")" + ep2 + R"("})");
    const auto* err = opened.find("err");
    if (err == nullptr ||
        err->as_string() != "The player is still starting. Please try again in a moment.") {
      break;
    }
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(opened.find("ok") != nullptr && opened.find("ok")->is_null())
      << json::to_json(opened);
  ASSERT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, ep2); }));
  ASSERT_TRUE(driver.call(3, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));

  // Two relative seeks sent at once add up.
  EXPECT_TRUE(
      driver.call(4, "mpv_command", R"({"args":["seek","5","relative+exact"]})").find("ok"));
  EXPECT_TRUE(
      driver.call(5, "mpv_command", R"({"args":["seek","5","relative+exact"]})").find("ok"));
  EXPECT_NEAR(time_pos_near(driver, 10), 10, 0.3);

  EXPECT_EQ(json::to_json(driver.call(6, "open_sibling", R"({"step":1})")),
            R"({"id":6,"ok":null})");
  const std::string ep10 = (folder / "ep10.mp4").string();
  EXPECT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, ep10); }));
  EXPECT_EQ(json::to_json(driver.call(7, "open_sibling", R"({"step":1})")),
            R"({"id":7,"err":"No more videos in this folder."})");
  EXPECT_EQ(json::to_json(driver.call(8, "no_such_command")),
            R"({"id":8,"err":"Command no_such_command not found"})");

  // The end of input is the close request: the program saves and exits with 0.
  EXPECT_EQ(driver.close(), 0);
}

TEST(HeadlessDriver, StartUpFileFromTheCommandLine) {
  testing::TempDir home;
  ASSERT_TRUE(testing::make_clip(home / "clip.mp4", 5));
  testing::HeadlessDriver driver(home, {"--option", (home / "clip.mp4").string()});
  const auto ready = driver.event("player://ready");
  ASSERT_TRUE(ready);
  EXPECT_TRUE(path_is(*ready, (home / "clip.mp4").string()));
  EXPECT_EQ(ready->find("timing")->find("kind")->as_string(), "launch");
  EXPECT_EQ(driver.close(), 0);
}

// The resume position the engine keeps for one file (its "start=" line), or -1.
double saved_position(const fs::path& data_dir) {
  const auto folder = data_dir / "watch_later";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string text = testing::read_file(entry.path());
    const auto at = text.find("start=");
    if (at != std::string::npos) return std::atof(text.c_str() + at + 6);
  }
  return -1;
}

// Every signal that asks the program to end is a close request: the position is saved as when
// the window is closed, and the program exits with 0.
TEST(HeadlessDriver, TerminationSignalsSaveThePositionLikeAClose) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 30));
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"},
                                     {SIGHUP, "SIGHUP"},
                                     {SIGQUIT, "SIGQUIT"},
                                     {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    testing::TempDir home;
    testing::HeadlessDriver driver(home, {(media / "clip.mp4").string()});
    ASSERT_TRUE(driver.event("player://ready"));
    ASSERT_TRUE(driver.call(1, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
    ASSERT_TRUE(
        driver.call(2, "mpv_command", R"({"args":["seek","12","absolute+exact"]})").find("ok"));
    ASSERT_NEAR(time_pos_near(driver, 12), 12, 0.3);

    ASSERT_EQ(::kill(driver.process().pid(), signal), 0);
    EXPECT_EQ(driver.process().wait(10s), 0);
    EXPECT_NEAR(saved_position(home / "config" / "com.brenic.zuvan"), 12, 0.3);
  }
}

// Saves that a kill interrupted leave their temporary files in the data folder; the next start
// removes those of processes that no longer run, and keeps a save that is still under way.
TEST(HeadlessDriver, TemporaryFilesOfKilledSavesAreRemovedAtStart) {
  testing::TempDir home;
  const auto data = home / "config" / "com.brenic.zuvan";
  fs::create_directories(data);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string stale_settings = "settings.json." + std::to_string(ended) + ".0.tmp";
  const std::string stale_window = ".window-state.json." + std::to_string(ended) + ".tmp";
  const std::string running = "settings.json." + std::to_string(::getpid()) + ".0.tmp";
  for (const auto& name : {stale_settings, stale_window, running})
    testing::write_file(data / name, "{");

  testing::HeadlessDriver driver(home);
  ASSERT_TRUE(driver.call(1, "get_snapshot").find("ok"));  // after the start's clean-up
  EXPECT_FALSE(fs::exists(data / stale_settings));
  EXPECT_FALSE(fs::exists(data / stale_window));
  EXPECT_TRUE(fs::exists(data / running));
  driver.process().close_input();
  EXPECT_EQ(driver.process().wait(10s), 0);
}

}  // namespace
}  // namespace zuvan
