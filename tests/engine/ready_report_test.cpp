/*
 * Checks how build_startup_timing turns timing marks into a startup report, and how
 * write_ready_report writes a report as JSON. Each mark is a clock reading in milliseconds. Each
 * step is the difference of two marks, rounded to one decimal and never below zero. The total runs
 * from the start mark to the latest of the first frame, the window being shown and the picture
 * being shown. Marks with neither a launch nor an open yield no report.
 */
#include "engine/ready_report.h"

#include <gtest/gtest.h>

#include <limits>

namespace zuvan {
namespace {

// The marks of a launch, in milliseconds. The window is shown at 1690, before the first frame at
// 1700, so it adds no wait. engine_loaded falls only 0.04 after window_created, so no
// waiting-for-the-engine step appears.
TimingMarks launch_marks() {
  TimingMarks m;
  m.process_created = 1000.0;
  m.run_started = 1100.0;
  m.window_created = 1300.0;
  m.engine_loaded = 1300.04;
  m.engine_started = 1400.0;
  m.open_started = 1450.0;
  m.file_loaded = 1600.0;
  m.first_frame = 1700.0;
  m.window_shown = 1690.0;
  m.controls_drawn = 1650.0;
  m.launch_open = true;
  return m;
}

using Steps = std::vector<TimingStep>;

TEST(StartupTiming, Examples) {
  struct Case {
    const char* what;
    TimingMarks marks;
    std::optional<StartupTiming> expected;
  };
  // The alongside entries for launch_marks(). 200 is engine_loaded 1300.04 minus run_started 1100,
  // rounded. 650 is controls_drawn 1650 minus process_created 1000.
  const Steps launch_alongside = {{"Engine file loaded (alongside the window)", 200.0},
                                  {"Controls drawn (from start)", 650.0}};
  // The steps of launch_marks(), then `more`.
  const auto launch_steps = [](Steps more) {
    Steps steps = {{"The system starts the program", 100.0}, {"Window and web view created", 200.0},
                   {"Playback engine started", 100.0},       {"Sound output and settings", 50.0},
                   {"File opened and read", 150.0},          {"First frame decoded", 100.0}};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  // For launch, the total of 700 is first_frame 1700 minus process_created 1000. The steps are
  // differences of consecutive marks, for example 1450 - 1400 = 50 for sound output.
  Case cases[] = {
      {"launch", launch_marks(),
       StartupTiming{"launch",
                     700.0,
                     {{"The system starts the program", 100.0},
                      {"Window and web view created", 200.0},
                      {"Playback engine started", 100.0},
                      {"Sound output and settings", 50.0},
                      {"File opened and read", 150.0},
                      {"First frame decoded", 100.0}},
                     launch_alongside,
                     false}},
      {"launch, window shown late", launch_marks(),
       StartupTiming{"launch",
                     750.0,
                     {{"The system starts the program", 100.0},
                      {"Window and web view created", 200.0},
                      {"Playback engine started", 100.0},
                      {"Sound output and settings", 50.0},
                      {"File opened and read", 150.0},
                      {"First frame decoded", 100.0},
                      {"Waiting for the window to appear", 50.0}},
                     launch_alongside,
                     false}},
      {"launch without a window mark", launch_marks(),
       StartupTiming{"launch",
                     700.0,
                     {{"The system starts the program", 100.0},
                      {"Window and playback engine set up", 350.0},
                      {"File opened and read", 150.0},
                      {"First frame decoded", 100.0}},
                     launch_alongside,
                     false}},
      {"launch waiting for the engine", launch_marks(),
       StartupTiming{"launch",
                     700.0,
                     {{"The system starts the program", 100.0},
                      {"Window and web view created", 200.0},
                      {"Waiting for the engine file to load", 20.0},
                      {"Playback engine started", 80.0},
                      {"Sound output and settings", 50.0},
                      {"File opened and read", 150.0},
                      {"First frame decoded", 100.0}},
                     {{"Engine file loaded (alongside the window)", 220.0},
                      {"Controls drawn (from start)", 650.0}},
                     false}},
      {"launch whose engine started while the window was built", launch_marks(),
       StartupTiming{"launch",
                     800.0,
                     {{"The system starts the program", 100.0},
                      {"Playback engine started", 300.0},
                      {"Sound output and settings", 50.0},
                      {"File opened and read", 150.0},
                      {"First frame decoded", 100.0},
                      {"Waiting for the window to appear", 100.0}},
                     {{"Window and web view created (alongside the engine)", 650.0},
                      {"Engine file loaded (alongside the window)", 100.0},
                      {"Controls drawn (from start)", 650.0}},
                     false}},
      {"launch whose picture reached the screen after the first frame", launch_marks(),
       StartupTiming{"launch", 780.0, launch_steps({{"Picture drawn on the screen", 80.0}}),
                     launch_alongside, false}},
      {"launch whose picture was drawn before the first frame's report", launch_marks(),
       StartupTiming{"launch", 700.0, launch_steps({}), launch_alongside, false}},
      {"open",
       {},
       StartupTiming{"open",
                     200.0,
                     {{"File opened and read", 120.5}, {"First frame decoded", 79.5}},
                     {},
                     false}},
      {"no first frame", launch_marks(), std::nullopt},
      {"neither launch nor open", {}, std::nullopt},
      // The picture showed before a key could act on it: the report says when keys act, and
      // when the page's web view was built.
      {"launch whose keys act after the picture", launch_marks(),
       StartupTiming{"launch",
                     700.0,
                     launch_steps({}),
                     {{"Engine file loaded (alongside the window)", 200.0},
                      {"Page's web view built (from start)", 300.0},
                      {"Controls drawn (from start)", 1050.0},
                      {"Keys act (from start)", 1100.0}},
                     false}},
  };
  // The cases are adjusted by index after the array is built, so reordering cases[] sends these
  // edits to the wrong case. With window_shown at 1750, the total becomes 750 and a 50 ms wait is
  // added.
  cases[1].marks.window_shown = 1750.0;
  // Without window_created, the window and engine steps merge into one step from run_started 1100
  // to open_started 1450, which is 350.
  cases[2].marks.window_created.reset();
  // engine_loaded 20 ms after window_created splits the engine step into a 20 ms wait and the
  // remaining 80.
  cases[3].marks.engine_loaded = 1320.0;
  // The engine step runs from 1100 to 1400, which is 300. The window's 650 moves to the alongside
  // list. Waiting for window_shown at 1800 ends the total at 800.
  cases[4].marks.engine_loaded = 1200.0;
  cases[4].marks.window_created = 1750.0;
  cases[4].marks.window_shown = 1800.0;
  // A picture shown at 1780, after the first frame, adds an 80 ms step and a total of 780. Case
  // 6's picture at 1695 adds nothing.
  cases[5].marks.picture_shown = 1780.0;
  cases[6].marks.picture_shown = 1695.0;
  // In this open, 120.46 rounds to 120.5 and 79.54 rounds to 79.5. A window_shown far before
  // open_started does not stretch the total.
  cases[7].marks.open_started = 5000.0;
  cases[7].marks.file_loaded = 5120.46;
  cases[7].marks.first_frame = 5200.0;
  cases[7].marks.window_shown = 10.0;  // shown long before
  cases[8].marks.first_frame.reset();
  cases[9].marks.first_frame = 10.0;
  // Controls drawn and keys taken after the first frame appear only as from-start entries (1050
  // and 1100), and the total stays 700.
  cases[10].marks.controls_drawn = 2050.0;
  cases[10].marks.keys_taken = 2100.0;
  cases[10].marks.page_built = 1300.0;

  for (auto& c : cases) {
    auto timing = build_startup_timing(c.marks);
    if (timing) timing->debug_build = false;  // development builds say true
    EXPECT_EQ(timing, c.expected) << c.what;
  }
}

// file_loaded before open_started gives a step of 0, not -3. The next step still uses the raw
// mark: 1005 - 997 = 8. The NaN leaves the total at 1005 - 1000 = 5.
TEST(StartupTiming, NegativeDifferencesAreZeroAndNanShownIsPassedOver) {
  TimingMarks m;
  m.open_started = 1000.0;
  m.file_loaded = 997.0;  // clock adjusted
  m.first_frame = 1005.0;
  m.window_shown = std::numeric_limits<double>::quiet_NaN();
  const auto t = build_startup_timing(m);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->steps[0].ms, 0.0);
  EXPECT_EQ(t->steps[1].ms, 8.0);
  EXPECT_EQ(t->total_ms, 5.0);
}

// A position is kept only from 5 seconds up, only when the second argument is false, and only when
// it is finite.
TEST(ReadyReport, ResumedPositionRule) {
  EXPECT_EQ(resumed_position(4.9, false), std::nullopt);
  EXPECT_EQ(resumed_position(5.0, false), 5.0);
  EXPECT_EQ(resumed_position(60.0, true), std::nullopt);
  EXPECT_EQ(resumed_position(std::nullopt, false), std::nullopt);
  EXPECT_EQ(resumed_position(std::numeric_limits<double>::infinity(), false), std::nullopt);
}

// An empty report still writes all three keys as null. In the full report, quotes in the path are
// escaped, whole numbers keep a .0, and an empty alongside list is written as [].
TEST(ReadyReport, WrittenForm) {
  ReadyReport r;
  json::Writer empty;
  write_ready_report(empty, r);
  EXPECT_EQ(empty.text(), R"({"path":null,"resumedFrom":null,"timing":null})");

  r.path = "/v/a \"b\".mp4";
  r.resumed_from = 12.0;
  r.timing = StartupTiming{"open", 200.0, {{"File opened and read", 120.5}}, {}, false};
  json::Writer full;
  write_ready_report(full, r);
  EXPECT_EQ(
      full.text(),
      R"({"path":"/v/a \"b\".mp4","resumedFrom":12.0,"timing":{"kind":"open","totalMs":200.0,)"
      R"("steps":[{"label":"File opened and read","ms":120.5}],"alongside":[],)"
      R"("debugBuild":false}})");
}

}  // namespace
}  // namespace zuvan
