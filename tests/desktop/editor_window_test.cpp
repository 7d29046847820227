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

  // The native plan of the same operation, asked through the page's bridge: asked again when
  // the page's own plan of the file, which came in later, stopped it.
  std::string answer;
  ASSERT_TRUE(pump_until([&] {
    answer =
        page_call(view(), "return await window.__ZUVAN__.invoke('edit_plan', {path: " +
                              js_text((tmp / "clip.mp4").string()) +
                              ", ops: [{type: 'remove', from: 5, to: 10}], soundOnly: false});");
    return answer != "error: Cancelled.";
  }));
  const auto plan = json::parse(answer);
  ASSERT_TRUE(plan.ok()) << plan.error() << ": " << answer;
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

// The preview of a cut, played in the window with real keys, goes from the last kept pictures
// straight to the first after the removed part: no picture of the part reaches the screen. The
// clip's pictures tell their place by colour: green, then yellow for the last 0.2 s before the
// part, red in the part (6 s to 12 s, on key frames), blue after it. Each of three runs across
// the part is read from before its Space until the first blue picture.
TEST_F(DesktopEditor, ThePreviewShowsNoPictureOfARemovedPart) {
  testing::TempDir tmp;
  const std::string picture =
      "color=c=black:size=320x240:rate=30,format=rgb24,"
      "geq=r=if(gte(T\\,5.8)\\,255\\,0)*lt(T\\,12):"
      "g=if(lt(T\\,5.8)\\,160\\,if(lt(T\\,6)\\,255\\,0)):"
      "b=if(gte(T\\,12)\\,255\\,0)";
  ASSERT_TRUE(
      testing::make_clip(tmp / "clip.mp4", 18, "-g 30 -sc_threshold 0 -pix_fmt yuv420p", picture));
  testing::sound_to_null_device(tmp.path());
  start_playing(tmp / "data", (tmp / "clip.mp4").string());
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
  ASSERT_TRUE(pump_until([&] { return click(".controls button[aria-label=\"Pause (Space)\"]"); }));
  press_keys("e");
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time .dim") == "\"/ 0:18.0\""; }))
      << text(".edit-bar .time");
  ASSERT_NO_FATAL_FAILURE(mark(6, 12));
  press_keys("Delete");
  ASSERT_TRUE(pump_until([&] {
    return text(".edit-bar .status") == "\"Result: 0:12.0 long, 0:06.0 removed.\"";
  })) << text(".edit-bar .status");

  // The colour of the picture in the middle of the window.
  GdkWindow* window = gtk_widget_get_window(main->window());
  const int x = gdk_window_get_width(window) / 2, y = gdk_window_get_height(window) / 2;
  const auto colour = [&]() -> char {
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, x - 2, y - 2, 4, 4);
    if (shot == nullptr) return '?';
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    const int r = p[0], g = p[1], b = p[2];
    g_object_unref(shot);
    if (r > 150 && g > 150 && b < 100) return 'Y';
    if (r > 150 && g < 100 && b < 100) return 'R';
    if (b > 150 && r < 100 && g < 100) return 'B';
    if (g > 80 && r < 80 && b < 80) return 'G';
    return '.';
  };
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    seek_to(4.5);
    ASSERT_TRUE(pump_until([&] { return colour() == 'G'; }));
    // The colours the window shows, each run once, read far more often than pictures come,
    // from before Space is pressed until the picture after the part shows.
    const auto pressed = start_keys("space");
    ASSERT_TRUE(pressed);
    std::string runs;
    ASSERT_TRUE(pump_until([&] {
      const char now = colour();
      if (runs.empty() || runs.back() != now) runs += now;
      return now == 'B' && *pressed;
    })) << runs;
    press_keys("space");
    EXPECT_EQ(runs.find('R'), std::string::npos) << "pictures of the removed part shown: " << runs;
  }
  stop_engine();
}

}  // namespace
}  // namespace zuvan
