// The mini player on the headless window: where the mini window goes, entering and leaving
// with the normal geometry kept, miniRect saved and reused, two quick switches, and leaving by
// closing or maximising.
#include "commands/mini_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <thread>

#include "app/quit.h"
#include "commands/dispatcher.h"
#include "commands/mini_state.h"
#include "core/json_reader.h"
#include "engine/player_state.h"
#include "headless/headless_shell.h"
#include "settings/settings.h"
#include "support/recorder.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Scale 1, origin 0,0 and a 1920x1040 work area.
const Monitor kFullHd{1, 0, 0, 1920, 1040};

// At 16/9 and scale 1 the window is 400x225, because 400/(16/9)=225. It sits 16 in from the work
// area's bottom-right corner: 1920-400-16=1504 and 1040-225-16=799. At scale 1.5 the sizes and
// margin grow by half: 600x337, at 1920-600-24=1296 and 1040-337-24=679. Aspect 3 gives 400/3=133,
// at 1040-133-16=891. A missing, zero, negative or NaN aspect gives the 16/9 size. With no current
// monitor, the normal window's position 70,80 is used.
TEST(MiniWindowRect, CornerAspectScaleAndSavedPlace) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::optional<double> aspect;
    std::optional<Monitor> current;
    std::optional<MiniRect> saved;
    std::vector<Monitor> monitors;
    MiniRect expected;
  };
  const WindowPosition normal{70, 80};
  const Case cases[] = {
      {"16/9 at scale 1", 16.0 / 9, kFullHd, {}, {}, {1504, 799, 400, 225}},
      {"16/9 at scale 1.5",
       16.0 / 9,
       Monitor{1.5, 0, 0, 1920, 1040},
       {},
       {},
       {1296, 679, 600, 337}},
      {"no aspect", std::nullopt, kFullHd, {}, {}, {1504, 799, 400, 225}},
      {"aspect 0", 0.0, kFullHd, {}, {}, {1504, 799, 400, 225}},
      {"a negative aspect", -2.0, kFullHd, {}, {}, {1504, 799, 400, 225}},
      {"aspect not a number", nan, kFullHd, {}, {}, {1504, 799, 400, 225}},
      {"aspect 3", 3.0, kFullHd, {}, {}, {1504, 891, 400, 133}},
      {"aspect 10 counts as 3", 10.0, kFullHd, {}, {}, {1504, 891, 400, 133}},
      {"aspect 0.5: as high as wide", 0.5, kFullHd, {}, {}, {1504, 624, 400, 400}},
      {"aspect 0.1 counts as 0.5", 0.1, kFullHd, {}, {}, {1504, 624, 400, 400}},
      {"a work area off the origin",
       16.0 / 9,
       Monitor{1, 1920, 30, 1280, 994},
       {},
       {},
       {2784, 783, 400, 225}},
      {"no current monitor", 16.0 / 9, std::nullopt, {}, {}, {70, 80, 400, 225}},
      {"the saved place on a monitor",
       16.0 / 9,
       kFullHd,
       MiniRect{100, 100, 500, 300},
       {kFullHd},
       {100, 100, 500, 300}},
      {"the saved place without a current monitor",
       16.0 / 9,
       std::nullopt,
       MiniRect{100, 100, 500, 300},
       {kFullHd},
       {100, 100, 500, 300}},
      {"the saved centre on the left and top edges",
       16.0 / 9,
       kFullHd,
       MiniRect{-250, -150, 500, 300},
       {kFullHd},
       {-250, -150, 500, 300}},
      {"the saved centre on the right edge",
       16.0 / 9,
       kFullHd,
       MiniRect{1670, 100, 500, 300},
       {kFullHd},
       {1504, 799, 400, 225}},
      {"the saved centre on the bottom edge",
       16.0 / 9,
       kFullHd,
       MiniRect{100, 890, 500, 300},
       {kFullHd},
       {1504, 799, 400, 225}},
      {"the saved place on a second monitor",
       16.0 / 9,
       kFullHd,
       MiniRect{2000, 100, 400, 225},
       {kFullHd, Monitor{1, 1920, 0, 1280, 1024}},
       {2000, 100, 400, 225}},
      {"the saved place on no monitor",
       16.0 / 9,
       kFullHd,
       MiniRect{5000, 100, 400, 225},
       {kFullHd},
       {1504, 799, 400, 225}},
  };
  // A saved rect is kept when its centre lies on some monitor. Centre 0,0 on the left and top
  // edges counts as on it. Centre 1920,250 on the right edge does not, nor does 350,1040 on the
  // bottom edge. In those cases the default corner is used instead.
  for (const auto& c : cases) {
    EXPECT_EQ(mini_window_rect(c.aspect, c.current, c.saved, c.monitors, normal), c.expected)
        << c.what;
  }
}

// A player without an engine (the mini player needs none) on the headless shell.
class MiniPlayer : public ::testing::Test {
 protected:
  // The player has no engine, and its data folder is tmp/data, where settings.json is written. The
  // recorder's sink collects the app's events. The player is given the app last.
  void SetUp() override {
    player = new_player_state(error("no engine"), {}, tmp / "data", Settings{});
    app = std::make_shared<HeadlessApp>(recorder.sink());
    app->states().player.set(player);
    app->states().mini.set(mini);
    player->app.set(app);
  }

  // The aspect is spliced in as raw JSON text, so "null" sends a JSON null.
  Answer set_mini(bool on, const std::string& aspect = "null") {
    auto args = json::parse(std::string(R"({"on":)") + (on ? "true" : "false") + R"(,"aspect":)" +
                            aspect + "}");
    return run_command_body(Call{"set_mini", *args, app, nullptr});
  }

  HeadlessWindow& window() { return *app->main_window(); }
  // Mini mode counts as on while MiniState's saved holds a value.
  bool mini_on() {
    return mini->saved.with([](const auto& saved) { return saved.has_value(); });
  }
  // Reads what was saved to disk rather than what is in memory. A missing or empty file, or one
  // that cannot be read as settings, gives nullopt.
  std::optional<MiniRect> saved_rect() {
    const auto text = testing::read_file(tmp / "data" / "settings.json");
    if (text.empty()) return std::nullopt;
    auto settings = read_settings(text);
    return settings ? settings->mini_rect : std::nullopt;
  }

  testing::TempDir tmp;
  testing::EventRecorder recorder;
  std::shared_ptr<PlayerState> player;
  std::shared_ptr<HeadlessApp> app;
  std::shared_ptr<MiniState> mini = std::make_shared<MiniState>();
};

TEST_F(MiniPlayer, EntersInTheCornerAndLeavesToTheOldGeometry) {
  ASSERT_EQ(set_mini(true, "1.7777777777777777").value(), "true");
  EXPECT_TRUE(mini_on());
  // A page that loads now learns that mini mode is on.
  const auto snapshot = run_command_body(Call{"get_snapshot", json::Value::object(), app, nullptr});
  ASSERT_TRUE(snapshot.ok()) << snapshot.error();
  EXPECT_TRUE(json::parse(*snapshot)->find("mini")->as_bool());
  // The minimum size keeps the aspect: 200/(16/9)=112.5 becomes 112.
  EXPECT_EQ(window().operations(), (Lines{"decorations off", "always on top on", "min size 200x112",
                                          "size 400x225", "position 1504,799"}));
  // On again: nothing changes.
  ASSERT_EQ(set_mini(true).value(), "true");
  // Still five operations: a second switch on leaves the window alone.
  EXPECT_EQ(window().operations().size(), 5u);

  // The user moves the mini window; leaving keeps that place as miniRect.
  ASSERT_TRUE(window().set_position({1200, 600}).ok());
  ASSERT_EQ(set_mini(false).value(), "false");
  EXPECT_FALSE(mini_on());
  // The saved rect takes the moved position and keeps the mini size. It is on disk and in the
  // player's settings alike.
  EXPECT_EQ(saved_rect(), (MiniRect{1200, 600, 400, 225}));
  EXPECT_EQ(player->settings.copy().mini_rect, (MiniRect{1200, 600, 400, 225}));
  const Lines ops = window().operations();
  // Leaving restores the headless window's normal 1100x650 at 100,100. The normal minimum size is
  // restored last.
  EXPECT_EQ(Lines(ops.end() - 5, ops.end()),
            (Lines{"always on top off", "decorations on", "size 1100x650", "position 100,100",
                   "min size 480x300"}));
  EXPECT_EQ(window().position(), (WindowPosition{100, 100}));
  EXPECT_EQ(window().size(), (WindowSize{1100, 650}));

  // Back in mini mode, the saved place is used again.
  ASSERT_EQ(set_mini(true).value(), "true");
  // The saved rect wins over the default corner.
  EXPECT_EQ(window().position(), (WindowPosition{1200, 600}));
  EXPECT_EQ(window().size(), (WindowSize{400, 225}));
}

// Switching off while already off moves nothing and writes no settings file.
TEST_F(MiniPlayer, OffWhileOffChangesNothing) {
  ASSERT_EQ(set_mini(false).value(), "false");
  EXPECT_TRUE(window().operations().empty());
  EXPECT_FALSE(std::filesystem::exists(tmp / "data" / "settings.json"));
}

// Entering leaves full screen first and then unmaximises. Leaving ends by maximising again.
TEST_F(MiniPlayer, AFullScreenOrMaximisedWindowComesBackAsItWas) {
  ASSERT_TRUE(window().set_fullscreen(true).ok());
  window().set_maximized_state(true);
  ASSERT_EQ(set_mini(true).value(), "true");
  Lines ops = window().operations();
  EXPECT_EQ(Lines(ops.begin(), ops.begin() + 3),
            (Lines{"fullscreen on", "fullscreen off", "unmaximize"}));
  ASSERT_EQ(set_mini(false).value(), "false");
  ops = window().operations();
  EXPECT_EQ(ops.back(), "maximize");
}

// The query's error text becomes the answer, and mini mode stays off.
TEST_F(MiniPlayer, FailedQueriesLeaveMiniModeOff) {
  window().fail_geometry_queries("the window is gone");
  EXPECT_EQ(set_mini(true).error(), "the window is gone");
  EXPECT_FALSE(mini_on());
}

TEST_F(MiniPlayer, TwoQuickSwitchesOnKeepTheNormalGeometry) {
  // The first switch unmaximises and waits for the window to settle; a second one that starts
  // meanwhile must not take the mini window for the normal one.
  window().set_maximized_state(true);
  auto first = std::async(std::launch::async, [&] { return set_mini(true); });
  const auto unmaximized = [&] {
    const Lines ops = window().operations();
    return std::find(ops.begin(), ops.end(), "unmaximize") != ops.end();
  };
  // The second switch starts only after the first has unmaximised, so it lands inside the first
  // one's wait.
  ASSERT_TRUE(testing::wait_until(unmaximized));
  auto second = std::async(std::launch::async, [&] { return set_mini(true); });
  EXPECT_EQ(first.get().value(), "true");
  EXPECT_EQ(second.get().value(), "true");
  ASSERT_EQ(set_mini(false).value(), "false");
  // The restored geometry is the normal one, not the mini window's 400x225.
  EXPECT_EQ(window().size(), (WindowSize{1100, 650}));
  EXPECT_EQ(window().position(), (WindowPosition{100, 100}));
  EXPECT_EQ(window().operations().back(), "maximize");
}

// Closing saves the default-corner rect, restores the normal geometry, and only then hides. The
// app exits with code 0.
TEST_F(MiniPlayer, ClosingInMiniModeSavesTheRectangleBeforeRestoringAndHiding) {
  ASSERT_EQ(set_mini(true).value(), "true");
  EXPECT_TRUE(handle_close_request(app));
  EXPECT_EQ(app->wait_for_exit(testing::kStuckLimit), 0);
  EXPECT_FALSE(mini_on());
  EXPECT_EQ(saved_rect(), (MiniRect{1504, 799, 400, 225}));
  const Lines ops = window().operations();
  EXPECT_EQ(Lines(ops.end() - 6, ops.end()),
            (Lines{"always on top off", "decorations on", "size 1100x650", "position 100,100",
                   "min size 480x300", "hide"}));
}

TEST_F(MiniPlayer, MaximisingTheMiniWindowLeavesMiniModeMaximised) {
  ASSERT_EQ(set_mini(true).value(), "true");
  handle_resize(app);  // not maximised: nothing
  window().set_maximized_state(true);
  handle_resize(app);
  const auto told = recorder.wait_for("player://mini");
  ASSERT_TRUE(told);
  EXPECT_EQ(told->payload, "false");
  EXPECT_FALSE(mini_on());
  const Lines ops = window().operations();
  // After unmaximising, the usual restore runs, and the window is maximised again at the end.
  EXPECT_EQ(Lines(ops.end() - 8, ops.end()),
            (Lines{"position 1504,799", "unmaximize", "always on top off", "decorations on",
                   "size 1100x650", "position 100,100", "min size 480x300", "maximize"}));
  EXPECT_EQ(saved_rect(), (MiniRect{1504, 799, 400, 225}));

  // Done: the next maximised mini window is handled again.
  recorder.clear();
  ASSERT_EQ(set_mini(true).value(), "true");
  window().set_maximized_state(true);
  handle_resize(app);
  EXPECT_TRUE(recorder.wait_for("player://mini"));
}

}  // namespace
}  // namespace zuvan
