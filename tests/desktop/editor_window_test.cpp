// Edit mode in the real window: the page's edit button, marks set with the keyboard (through
// the X server's test extension), a removed part whose length the status line takes from the
// native plan (cuts on key frames), and a muted part; the edit bar is photographed into the
// build folder (test-output/).
#include <gtest/gtest.h>

#include <string>

#include "core/json_reader.h"
#include "support/edit_window.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::edit_time;
using testing::js_text;
using testing::page_call;
using testing::pump_until;

class DesktopEditor : public testing::EditWindowTest {};

TEST_F(DesktopEditor, MarksWithTheKeysAndShowsTheLengthOfTheNativePlan) {
  testing::TempDir tmp;
  // Key frames every 3 s: a cut at 10 s moves to the key frame at 12 s.
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30, "-g 75 -sc_threshold 0"));
  testing::sound_to_null_device(tmp.path());
  start_playing(tmp / "data", (tmp / "clip.mp4").string());
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));

  ASSERT_TRUE(pump_until([&] { return click(".controls button[aria-label=\"Pause (Space)\"]"); }));
  ASSERT_TRUE(
      click(".controls button[aria-label=\"Edit: trim, cut out parts, mute, GIF, clip, split, join "
            "(E)\"]"));
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar") != "null"; }));
  EXPECT_EQ(text(".controls"), "null");
  // The probe is in: the read-out gives the file's length.
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time .dim") == "\"/ 0:30.0\""; }))
      << text(".edit-bar .time");

  ASSERT_NO_FATAL_FAILURE(mark(5, 10));
  press_keys("Delete");

  // The native plan of the same operation, asked through the page's bridge.
  const auto plan = json::parse(
      page_call(view(), "return await window.__ZUVAN__.invoke('edit_plan', {path: " +
                            js_text((tmp / "clip.mp4").string()) +
                            ", ops: [{type: 'remove', from: 5, to: 10}], soundOnly: false});"));
  ASSERT_TRUE(plan.ok()) << plan.error();
  const double kept = plan->find("outputDuration")->number_as_double();
  EXPECT_NEAR(kept, 23, 0.05) << "the cut at 10 s moves to the key frame at 12 s";
  const std::string result =
      "Result: " + edit_time(kept) + " long, " + edit_time(30 - kept) + " removed.";
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .status") == js_text(result); }))
      << text(".edit-bar .status") << " is not " << result;
  EXPECT_EQ(
      page_call(view(), "return document.querySelectorAll('.timeline .band.removed').length;"),
      "1");
  save("editor-removed");

  ASSERT_NO_FATAL_FAILURE(mark(15, 20));
  ASSERT_TRUE(
      click(".row.actions button[aria-label=\"Silence the sound in the marked part (the picture "
            "stays)\"]"));
  const std::string muted = result.substr(0, result.size() - 1) + ", 1 muted part.";
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .status") == js_text(muted); }))
      << text(".edit-bar .status");
  EXPECT_EQ(page_call(view(), "return document.querySelectorAll('.timeline .band.muted').length;"),
            "1");
  save("editor-removed-and-muted");

  // E leaves edit mode; the controls bar is back.
  press_keys("e");
  ASSERT_TRUE(pump_until([&] { return text(".controls") != "null"; }));
  stop_engine();
}

}  // namespace
}  // namespace zuvan
