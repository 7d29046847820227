// Screenshots: the names, the free-name reservation, and whole screenshots through the
// zuvan-headless program (beside the video, with and without subtitles, in the fallback folder
// when the video's folder takes no file).
#include "commands/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

#include "core/json_writer.h"
#include "support/headless.h"
#include "support/media.h"
#include "support/player.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(ScreenshotNames, StemAndPosition) {
  struct Case {
    const char* name;
    double position;
    const char* expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"Trip.mkv", 3725.9, "Trip 01-02-05"},
      {"Trip.mkv", 7.2, "Trip 00-00-07"},
      {"Trip.mkv", 400000, "Trip 111-06-40"},
      {".mkv", 0, ".mkv 00-00-00"},
      {"a.b.c", 59.999, "a.b 00-00-59"},
      {"no extension", 61, "no extension 00-01-01"},
      {"dot at end.", 1, "dot at end 00-00-01"},
      {"", 5, "Zuvan 00-00-05"},
      {"..", 5, "Zuvan 00-00-05"},
      {"clip.mp4", -3, "clip 00-00-00"},
      {"clip.mp4", nan, "clip 00-00-00"},
      {"clip.mp4", 1e30, "clip 5124095576030431-00-15"},  // 2^64 - 1 seconds
  };
  for (const auto& c : cases)
    EXPECT_EQ(screenshot_base(c.name, c.position), c.expected) << c.name << " at " << c.position;
}

TEST(ScreenshotNames, TheFirstFreeNameIsTakenAndAnythingThereCountsAsTaken) {
  testing::TempDir tmp;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    const char* expected;
  };
  const Case cases[] = {
      {"a free folder", [](const fs::path&) {}, "Shot.png"},
      {"the first name taken", [](const fs::path& d) { testing::write_file(d / "Shot.png", "x"); },
       "Shot (2).png"},
      {"two names taken",
       [](const fs::path& d) {
         testing::write_file(d / "Shot.png", "x");
         testing::write_file(d / "Shot (2).png", "x");
       },
       "Shot (3).png"},
      {"a folder with the name", [](const fs::path& d) { fs::create_directory(d / "Shot.png"); },
       "Shot (2).png"},
      {"a dangling link with the name",
       [](const fs::path& d) { fs::create_symlink(d / "missing.png", d / "Shot.png"); },
       "Shot (2).png"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const fs::path folder = tmp / std::to_string(++n);
    fs::create_directory(folder);
    c.prepare(folder);
    const auto reserved = reserve_screenshot_file(folder, "Shot");
    ASSERT_TRUE(reserved.ok()) << c.what << ": " << reserved.error();
    EXPECT_EQ(*reserved, folder / c.expected) << c.what;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*reserved))) << c.what;
    EXPECT_FALSE(fs::exists(folder / "missing.png")) << c.what << ": written through the link";
  }
  EXPECT_FALSE(reserve_screenshot_file(tmp / "no such folder", "Shot").ok());
}

TEST(ScreenshotNames, ScreenshotsAtOnceGetNamesOfTheirOwn) {
  testing::TempDir tmp;
  constexpr int kShots = 16;
  std::vector<fs::path> names(kShots);
  std::vector<std::thread> threads;
  for (int i = 0; i < kShots; ++i) {
    threads.emplace_back([&, i] {
      auto reserved = reserve_screenshot_file(tmp.path(), "Shot");
      if (reserved) names[static_cast<std::size_t>(i)] = *reserved;
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(std::set<fs::path>(names.begin(), names.end()).size(),
            static_cast<std::size_t>(kShots));
}

TEST(Screenshot, WithoutAVideoOrAnEngine) {
  testing::TestPlayer player;
  EXPECT_EQ(player.command("screenshot", R"({"withSubtitles": false})").error(),
            "Open a video first.");

  auto app = std::make_shared<HeadlessApp>(nullptr);
  app->states().player.set(
      new_player_state(error("could not load x"), {}, testing::unusable_folder(), Settings{}));
  const auto a = run_command_body(
      Call{"screenshot", *json::parse(R"({"withSubtitles": true})"), app, nullptr});
  EXPECT_EQ(a.error(), "could not load x");
}

bool is_png(const fs::path& file) {
  return testing::read_file(file).starts_with("\x89PNG\r\n\x1a\n");
}

std::string answer_text(const json::Value& answer) {
  if (const auto* ok = answer.find("ok"); ok != nullptr && ok->kind() == json::Kind::String) {
    return ok->as_string();
  }
  return json::to_json(answer);
}

// Opens `clip` in the headless program, pauses it and waits until it shows the frame at 3.5 s
// (its 25 frames a second fall at 3.48 and 3.52 s, and an exact seek shows the later). On a busy
// machine an exact seek can outlast the player's seek watchdog, which then repairs it with a
// key-frame seek that lands on a whole second: once the player has stopped seeking elsewhere,
// the seek is sent again.
void pause_at(testing::HeadlessDriver& driver, int& id) {
  constexpr double kFrame = 0.04;
  ASSERT_TRUE(driver.event("player://ready"));
  ASSERT_TRUE(driver.call(++id, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
  const auto seek = [&] {
    return driver.call(++id, "mpv_command", R"({"args":["seek","3.5","absolute+exact"]})")
               .find("ok") != nullptr;
  };
  ASSERT_TRUE(seek());
  double at = -1;
  bool seen_seeking = false;
  testing::wait_until(
      [&] {
        const auto props = driver.props(++id);
        const json::Value* seeking_prop = props.find("seeking");
        const bool seeking = seeking_prop != nullptr && seeking_prop->kind() == json::Kind::Bool &&
                             seeking_prop->as_bool();
        const json::Value* time_pos = props.find("time-pos");
        at = time_pos != nullptr ? testing::number_or(*time_pos, -1) : -1;
        if (seeking) {
          seen_seeking = true;
        } else if (std::abs(at - 3.5) < kFrame) {
          return true;
        } else if (seen_seeking) {
          seen_seeking = false;
          seek();
        }
        return false;
      },
      testing::kStuckLimit, 20ms);
  ASSERT_NEAR(at, 3.5, kFrame);
}

TEST(ScreenshotProgram, BesideTheVideoWithAndWithoutSubtitles) {
  testing::TempDir home;
  fs::create_directories(home / "videos");
  const fs::path clip = home / "videos" / "clip.mp4";
  ASSERT_TRUE(testing::make_clip(clip, 10));
  testing::write_file(home / "videos" / "words.srt",
                      "1\n00:00:00,000 --> 00:00:10,000\nWORDS OVER THE PICTURE\n");
  // A dangling link holds the first name: it is left as it is.
  fs::create_symlink(home / "elsewhere.png", home / "videos" / "clip 00-00-03.png");

  testing::HeadlessDriver driver(home, {clip.string()});
  int id = 0;
  pause_at(driver, id);
  const std::string subs = json::to_string_literal((home / "videos" / "words.srt").string());
  ASSERT_TRUE(driver.call(++id, "add_subtitle", R"({"path":)" + subs + "}").find("ok"));

  const auto video = answer_text(driver.call(++id, "screenshot", R"({"withSubtitles":false})"));
  const auto with_subs = answer_text(driver.call(++id, "screenshot", R"({"withSubtitles":true})"));
  const auto again = answer_text(driver.call(++id, "screenshot", R"({"withSubtitles":false})"));
  EXPECT_EQ(video, (home / "videos" / "clip 00-00-03 (2).png").string());
  EXPECT_EQ(with_subs, (home / "videos" / "clip 00-00-03 (3).png").string());
  EXPECT_EQ(again, (home / "videos" / "clip 00-00-03 (4).png").string());
  for (const auto& shot : {video, with_subs, again})
    EXPECT_TRUE(is_png(shot)) << shot;
  // The same frame: the subtitles are what tells the two modes apart.
  EXPECT_EQ(testing::read_file(video), testing::read_file(again));
  EXPECT_NE(testing::read_file(video), testing::read_file(with_subs));
  EXPECT_TRUE(fs::is_symlink(home / "videos" / "clip 00-00-03.png"));
  EXPECT_FALSE(fs::exists(home / "elsewhere.png"));
  EXPECT_EQ(driver.close(), 0);
}

// A shot the engine can't take (a file without pictures, as before a video's first picture) is
// refused in the video's folder, which took the file: nothing is left there, and the fallback
// folder, made only when the video's folder refuses the file, is not made.
TEST(ScreenshotProgram, AShotWithoutAPictureMakesNoFallbackFolder) {
  testing::TempDir home;
  fs::create_directories(home / "videos");
  const fs::path sound = home / "videos" / "tone.mp4";
  ASSERT_TRUE(testing::make_clip(sound, 5, "-vn"));
  const fs::path user_home = home / "user";
  fs::create_directories(user_home);
  testing::HeadlessOptions options;
  options.env = {"HOME=" + user_home.string()};
  testing::HeadlessDriver driver(home, {sound.string()}, options);
  int id = 0;
  ASSERT_TRUE(driver.event("player://ready"));
  ASSERT_TRUE(testing::wait_until(
      [&] {
        const auto path = driver.prop(++id, "path");
        return path.kind() == json::Kind::String && path.as_string() == sound.string();
      },
      testing::kStuckLimit, 20ms));
  const auto shot = driver.call(++id, "screenshot", R"({"withSubtitles":false})");
  const auto* err = shot.find("err");
  ASSERT_NE(err, nullptr) << json::to_json(shot);
  EXPECT_TRUE(err->as_string().starts_with("The screenshot couldn't be saved ("))
      << err->as_string();
  EXPECT_EQ(testing::names_in(home / "videos"), std::vector<std::string>{"tone.mp4"});
  EXPECT_FALSE(fs::exists(user_home / "Pictures")) << "the fallback folder was made";
  EXPECT_EQ(driver.close(), 0);
}

// A folder that the program's user cannot write to: root writes anywhere, so as root the
// program runs as the user nobody (through setpriv).
TEST(ScreenshotProgram, AFolderThatTakesNoFileSendsItToPictures) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv to drop root";
  testing::TempDir home;
  fs::permissions(home.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  fs::create_directories(home / "videos");
  const fs::path clip = home / "videos" / "clip.mp4";
  ASSERT_TRUE(testing::make_clip(clip, 10));
  const fs::path user_home = home / "user";
  fs::create_directories(user_home);
  testing::HeadlessOptions options;
  options.env = {"HOME=" + user_home.string(),
                 "XDG_CONFIG_HOME=" + (user_home / "config").string()};
  std::vector<std::string> args = {clip.string()};
  if (root) {
    ASSERT_EQ(::chown(user_home.c_str(), 65534, 65534), 0);
    options.program = "/usr/bin/setpriv";
    args = {"--reuid=65534", "--regid=65534", "--clear-groups", ZUVAN_HEADLESS, clip.string()};
  } else {
    fs::permissions(home / "videos", fs::perms::owner_write, fs::perm_options::remove);
  }
  {
    testing::HeadlessDriver driver(home, args, options);
    int id = 0;
    pause_at(driver, id);
    const auto shot = answer_text(driver.call(++id, "screenshot", R"({"withSubtitles":false})"));
    EXPECT_EQ(shot, (user_home / "Pictures" / "Zuvan" / "clip 00-00-03.png").string());
    EXPECT_TRUE(is_png(shot));
    // Other notices may come first: the seek watchdog's, on a busy machine.
    const std::string fallback =
        "The video's folder can't be written to, so the screenshot went to Pictures/Zuvan.";
    EXPECT_TRUE(driver.event("player://notice", [&](const json::Value& text) {
      return text.kind() == json::Kind::String && text.as_string() == fallback;
    })) << "no notice of the fallback folder";
    EXPECT_EQ(driver.close(), 0);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(home / "videos"), fs::directory_iterator()), 1)
      << "something was left beside the video";
  fs::permissions(home / "videos", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace zuvan
