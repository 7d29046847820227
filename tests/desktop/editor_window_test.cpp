// Edit mode in the real window: the page's edit button, marks set with the keyboard (through
// the X server's test extension), a removed part whose length the status line takes from the
// native plan (cuts on key frames), and a muted part; the edit bar is photographed into the
// build folder (test-output/).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::page_call;
using testing::pump_for;
using testing::pump_until;

std::string js(const std::string& text) {
  return json::to_json(json::Value::string(text));
}

// A time as the editor writes it: m:ss and tenths.
std::string edit_time(double seconds) {
  const long tenths = std::lround(seconds * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

class DesktopEditor : public testing::DesktopTest {
 protected:
  WebKitWebView* view() { return main->web_view(); }

  // The trimmed text of the first element that matches, as JSON; null when there is none.
  std::string text(const std::string& selector) {
    return page_call(view(), "return document.querySelector(" + js(selector) +
                                 ")?.textContent.replace(/\\s+/g, ' ').trim() ?? null;");
  }

  bool click(const std::string& selector) {
    return page_call(view(), "const e = document.querySelector(" + js(selector) +
                                 "); if (!e) return false; e.click(); return true;") == "true";
  }

  // Seeks the engine exactly and waits until the edit bar's read-out shows the time.
  void seek_to(double seconds) {
    const std::string result =
        page_call(view(), "return await window.__ZUVAN__.invoke('mpv_command', {args: ['seek', '" +
                              std::to_string(seconds) + "', 'absolute+exact']});");
    ASSERT_EQ(result, "null");
    const std::string shown = edit_time(seconds);
    ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time").starts_with("\"" + shown); }, 10s))
        << text(".edit-bar .time") << " is not at " << shown;
  }

  // Marks from..to with the keys I and O.
  void mark(double from, double to) {
    seek_to(from);
    press_keys("i");
    seek_to(to);
    press_keys("o");
    ASSERT_TRUE(pump_until([&] {
      char length[32];
      std::snprintf(length, sizeof length, "%.1f", to - from);
      return text(".marked-part") ==
             js(edit_time(from) + " \u2013 " + edit_time(to) + " (" + length + " s)");
    })) << text(".marked-part");
  }

  // Writes what the window shows to test-output/{name}.png in the build folder.
  void save(const std::string& name) {
    const std::filesystem::path folder = ZUVAN_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    pump_for(400ms);  // the on-screen message and the tooltips have gone
    EXPECT_TRUE(testing::save_window_png(main->window(), folder / (name + ".png")));
  }
};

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
                            js((tmp / "clip.mp4").string()) +
                            ", ops: [{type: 'remove', from: 5, to: 10}], soundOnly: false});"));
  ASSERT_TRUE(plan.ok()) << plan.error();
  const double kept = plan->find("outputDuration")->number_as_double();
  EXPECT_NEAR(kept, 23, 0.05) << "the cut at 10 s moves to the key frame at 12 s";
  const std::string result =
      "Result: " + edit_time(kept) + " long, " + edit_time(30 - kept) + " removed.";
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .status") == js(result); }))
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
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .status") == js(muted); }))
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
