// Saving from the real window: the save dialog's tabs on a generated clip (each
// photographed into the build folder's test-output/), then a cut video and a GIF saved
// from the dialog, followed on the job strip to their results beside the clip, and "Show in
// folder" on a result.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "support/edit_window.h"
#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::edit_time;
using testing::js_text;
using testing::page_call;
using testing::pump_until;

const char* kNoSaving = "Saving edits isn't available in this version of Zuvan.";

// A file's length as ffprobe reads it; -1 when it can't.
double media_seconds(const std::filesystem::path& file) {
  const std::string out = testing::command_output(
      "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file.string() + "'");
  return numbers::parse_double(out).value_or(-1);
}

class DesktopSave : public testing::EditWindowTest {
 protected:
  // A 30 s clip with key frames every 3 s, playing paused in edit mode with its probe in.
  void edit_clip() {
    // Key frames every 3 s: a cut at 10 s moves to the key frame at 12 s.
    ASSERT_TRUE(testing::make_clip(clip(), 30, "-g 75 -sc_threshold 0"));
    testing::sound_to_null_device(tmp.path());
    start_playing(tmp / "data", clip().string());
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
    ASSERT_TRUE(
        pump_until([&] { return click(".controls button[aria-label=\"Pause (Space)\"]"); }));
    press_keys("e");
    ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time .dim") == "\"/ 0:30.0\""; }))
        << text(".edit-bar .time");
  }

  // The length of the cut that removes 5 s to 10 s, as the native plan makes it.
  double planned_length() {
    const auto plan = json::parse(page_call(
        view(),
        "return await window.__ZUVAN__.invoke('edit_plan', {path: " + js_text(clip().string()) +
            ", ops: [{type: 'remove', from: 5, to: 10}], soundOnly: false});"));
    EXPECT_TRUE(plan.ok()) << plan.error();
    return plan.ok() ? plan->find("outputDuration")->number_as_double() : -1;
  }

  // Opens the save dialog on a tab through the edit bar's button with this tip.
  void open_dialog(const std::string& tip) {
    ASSERT_TRUE(click(".edit-bar button[aria-label=\"" + tip + "\"]")) << tip;
    ASSERT_TRUE(pump_until([&] { return text(".save-dialog") != "null"; }));
  }

  // Clicks a tab of the open dialog and waits for its title.
  void tab(const std::string& label, const std::string& title) {
    ASSERT_TRUE(testing::click(view(), ".save-tabs [role=tab]", label)) << label;
    ASSERT_TRUE(pump_until([&] { return text("[role=dialog] h2") == js_text(title); }))
        << text("[role=dialog] h2");
  }

  std::filesystem::path clip() { return tmp / clip_name; }

  // Clicks the dialog's primary button; the toast's text when the save was refused, else
  // null once the job strip shows the job.
  std::string start_save() {
    EXPECT_TRUE(click(".save-dialog .primary"));
    std::string refused = "null";
    EXPECT_TRUE(pump_until([&] {
      refused = text(".toast.error .text");
      return refused != "null" || text(".job") != "null" || text(".save-dialog") == "null";
    }));
    return refused;
  }

  // Waits for the done toast of the job and gives its text.
  std::string done_text(const std::string& starts) {
    std::string toast;
    EXPECT_TRUE(pump_until(
        [&] {
          toast = text(".toast .text");
          return toast.starts_with("\"" + starts) || text(".toast.error") != "null";
        },
        120s))
        << text(".job");
    return toast;
  }

  // What the dialog's controls (its Close button, its tabs, its footer's buttons) show at their
  // middles when something else lies there: empty when every one can be clicked.
  std::string covered_controls() {
    return page_call(
        view(),
        "const box = document.querySelector('[role=dialog]');"
        "return [...box.querySelectorAll('header .close, [role=tab], footer button')]"
        ".filter((e) => { const r = e.getBoundingClientRect();"
        " const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);"
        " return !(hit && (hit === e || e.contains(hit))); })"
        ".map((e) => e.getAttribute('aria-label') || e.textContent.trim());");
  }

  testing::TempDir tmp;
  std::string clip_name = "clip.mp4";
};

TEST_F(DesktopSave, EachTabShowsWhatItWillMakeOfTheClip) {
  ASSERT_NO_FATAL_FAILURE(edit_clip());
  const double kept = planned_length();
  ASSERT_NO_FATAL_FAILURE(mark(5, 10));
  press_keys("Delete");
  ASSERT_TRUE(pump_until([&] {
    return text(".edit-bar .status").find(edit_time(kept)) != std::string::npos;
  })) << text(".edit-bar .status");

  open_dialog("Save the edited video as a new file (the original is never changed)");
  EXPECT_EQ(text(".save-dialog .summary"), js_text(edit_time(kept) + " long (from 0:30.0)."));
  EXPECT_EQ(text(".save-dialog .notice"),
            js_text("Fast cuts can only start at key frames (whole pictures in the video), so: The "
                    "part from 0:10.0 starts at 0:12.0: 2.0 s more is removed (the nearest key "
                    "frame)."));
  save("save-video");

  ASSERT_NO_FATAL_FAILURE(tab("Sound only", "Save sound only"));
  EXPECT_EQ(text(".save-dialog .summary"), "\"Saved as .m4a, 0:25.0 long.\"");
  save("save-sound");
  ASSERT_NO_FATAL_FAILURE(tab("Split", "Split into parts"));
  save("save-split");
  ASSERT_NO_FATAL_FAILURE(tab("Join", "Join videos"));
  EXPECT_EQ(text(".save-dialog .join-list li"), "\"clip.mp4 (this video)\"");
  save("save-join");
  ASSERT_NO_FATAL_FAILURE(tab("GIF", "Make a GIF"));
  // The clip is 320 pixels wide: no wider GIF is offered.
  EXPECT_EQ(page_call(view(),
                      "return [...document.querySelectorAll('.save-dialog .choice')][0]"
                      ".textContent.replace(/\\s+/g, ' ').trim();"),
            "\"320 px\"");
  save("save-gif");
  ASSERT_NO_FATAL_FAILURE(tab("Clip", "Make a clip"));
  save("save-clip");

  press_keys("Escape");
  ASSERT_TRUE(pump_until([&] { return text(".save-dialog") == "null"; }));
  EXPECT_NE(text(".edit-bar"), "null");
  stop_engine();
}

// The dialog keeps one place and size whatever its tab: each tab, clicked by the pointer where
// it was when the dialog opened, is chosen (none of those clicks lands on the backdrop); the
// tab strip and the box stay where they were, also while the body scrolls under the strip.
TEST_F(DesktopSave, TheDialogKeepsItsPlaceForEveryTab) {
  ASSERT_NO_FATAL_FAILURE(edit_clip());
  // A low window: the dialog's body is taller than its box and scrolls.
  gtk_window_resize(GTK_WINDOW(main->window()), 1100, 360);
  ASSERT_TRUE(pump_until([&] { return page_fills(1100, 360); }))
      << page_call(view(), "return [innerWidth, innerHeight];");
  open_dialog("Save the edited video as a new file (the original is never changed)");
  ASSERT_TRUE(pump_until([&] {
    return page_call(view(),
                     "const body = document.querySelector('.panel .body');"
                     " return body.scrollHeight > body.clientHeight;") == "true";
  }));
  const auto rect = [&](const std::string& selector) {
    return page_call(view(), "const r = document.querySelector(" + js_text(selector) +
                                 ").getBoundingClientRect();"
                                 " return [r.x, r.y, r.width, r.height].map(Math.round);");
  };
  const std::string strip = rect("[role=tablist]"), box = rect("[role=dialog]");
  // Each tab's label and middle (window pixels) as the dialog opened.
  const auto tabs =
      json::parse(page_call(view(),
                            "return [...document.querySelectorAll('[role=tab]')].map((tab) => {"
                            " const r = tab.getBoundingClientRect();"
                            " return [tab.textContent.trim(), Math.round(r.x + r.width / 2),"
                            " Math.round(r.y + r.height / 2)]; });"));
  ASSERT_TRUE(tabs.ok() && tabs->items().size() == 6) << page_call(view(), "return 0;");

  // Every tab in turn, the first last; the body scrolled to its end before each click.
  std::vector<const json::Value*> order;
  for (std::size_t i = 1; i <= tabs->items().size(); ++i)
    order.push_back(&tabs->items()[i % tabs->items().size()]);
  for (const json::Value* tab : order) {
    const std::string label = tab->items()[0].as_string();
    SCOPED_TRACE(label);
    page_call(view(),
              "const body = document.querySelector('.panel .body');"
              " body.scrollTop = body.scrollHeight; return true;");
    EXPECT_EQ(rect("[role=tablist]"), strip);
    ASSERT_TRUE(pointer_click(static_cast<long>(tab->items()[1].as_integer().magnitude),
                              static_cast<long>(tab->items()[2].as_integer().magnitude)));
    ASSERT_TRUE(pump_until([&] {
      return text("[role=tab][aria-selected=true]") == js_text(label) ||
             text(".save-dialog") == "null";
    }));
    ASSERT_NE(text(".save-dialog"), "null") << "the click closed the dialog";
    EXPECT_EQ(rect("[role=tablist]"), strip);
    EXPECT_EQ(rect("[role=dialog]"), box);
  }
  save("save-tabs-in-place");
  stop_engine();
}

TEST_F(DesktopSave, SavesTheCutVideoAndAGifBesideTheClip) {
  ASSERT_NO_FATAL_FAILURE(edit_clip());
  const double kept = planned_length();
  ASSERT_NO_FATAL_FAILURE(mark(5, 10));
  press_keys("Delete");
  open_dialog("Save the edited video as a new file (the original is never changed)");
  const std::string refused = start_save();
  if (refused == js_text(kNoSaving)) {
    stop_engine();
    GTEST_SKIP() << kNoSaving;
  }
  ASSERT_EQ(refused, "null");

  const std::string saved = done_text("Saved: ");
  // The notice says again what the plan said of the cut it moved to a key frame.
  EXPECT_EQ(saved,
            "\"Saved: clip (edited).mp4. The part from 0:10.0 starts at 0:12.0: 2.0 s more is "
            "removed (the nearest key frame).\"");
  const auto edited = tmp / "clip (edited).mp4";
  ASSERT_TRUE(std::filesystem::exists(edited));
  EXPECT_NEAR(media_seconds(edited), kept, 0.2);

  // A GIF of a marked 2 s, from the GIF tab; its strip is photographed while it runs.
  ASSERT_NO_FATAL_FAILURE(mark(12, 14));
  open_dialog("Make an animated GIF of the marked part (up to 30 s)");
  ASSERT_EQ(start_save(), "null");
  if (text(".job") != "null") save("save-job-strip");
  const std::string gif = done_text("GIF saved: ");
  ASSERT_TRUE(gif.starts_with("\"GIF saved: clip (GIF ")) << gif;
  std::filesystem::path gif_file;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path())) {
    if (entry.path().extension() == ".gif") gif_file = entry.path();
  }
  ASSERT_FALSE(gif_file.empty()) << gif;
  EXPECT_EQ(gif, js_text("GIF saved: " + gif_file.filename().string() + "."));
  save("save-gif-done");

  // "Show in folder" on the GIF asks the file manager, or says clearly why it can't: the
  // command's own answer for the same file is what the page shows.
  ASSERT_TRUE(testing::click(view(), ".toast button", "Show in folder"));
  const std::string refusal = page_call(
      view(),
      "try { await window.__ZUVAN__.invoke('reveal_file', {path: " + js_text(gif_file.string()) +
          "}); return null; } catch (e) { return String(e); }");
  if (refusal != "null") {
    EXPECT_TRUE(pump_until([&] { return text(".toast.error .text") == refusal; }))
        << text(".toast") << " is not " << refusal;
  }
  stop_engine();
}

// The "saved" notice of a GIF whose long name takes two lines is still up when the save
// dialog opens again: it covers none of the dialog's controls, can be read whole, and the tabs
// it lay over, clicked by the real pointer where they are drawn, are chosen.
TEST_F(DesktopSave, TheSavedNoticeLeavesTheDialogsControlsToThePointer) {
  clip_name = "a long walk along the beach at low tide with the whole family.mp4";
  ASSERT_NO_FATAL_FAILURE(edit_clip());
  ASSERT_NO_FATAL_FAILURE(mark(12, 14));
  open_dialog("Make an animated GIF of the marked part (up to 30 s)");
  const std::string refused = start_save();
  if (refused == js_text(kNoSaving)) {
    stop_engine();
    GTEST_SKIP() << kNoSaving;
  }
  ASSERT_EQ(refused, "null");
  const std::string gif = done_text("GIF saved: ");
  ASSERT_TRUE(gif.starts_with("\"GIF saved: ")) << gif;
  const auto lines = numbers::parse_double(page_call(
      view(),
      "const t = document.querySelector('.toast .text');"
      " return t.getBoundingClientRect().height / parseFloat(getComputedStyle(t).lineHeight);"));
  ASSERT_TRUE(lines.has_value());
  EXPECT_GE(*lines, 1.9) << "the notice's text takes one line";

  ASSERT_TRUE(pointer_click(
      ".edit-bar button[aria-label=\"Save the edited video as a new file (the original is never "
      "changed)\"]"));
  ASSERT_TRUE(pump_until([&] { return text(".save-dialog") != "null"; }));
  ASSERT_TRUE(testing::page_at_rest(view()));
  const auto notice_up = [&] { return text(".toast .text") == gif; };
  ASSERT_TRUE(notice_up()) << "the notice went before the dialog opened: " << text(".toast");
  EXPECT_EQ(covered_controls(), "[]");
  // The notice shows whole: its corners and its middle are its own.
  EXPECT_EQ(page_call(view(),
                      "const r = document.querySelector('.toast').getBoundingClientRect();"
                      "return [[r.left + 4, r.top + 4], [r.right - 4, r.top + 4],"
                      " [r.left + 4, r.bottom - 4], [r.right - 4, r.bottom - 4],"
                      " [(r.left + r.right) / 2, (r.top + r.bottom) / 2]]"
                      ".filter(([x, y]) => !document.elementFromPoint(x, y)?.closest('.toast'))"
                      ".length;"),
            "0");
  save("save-dialog-with-notice");

  // The tabs at the dialog's right end, where the notice lay over it.
  ASSERT_EQ(page_call(view(),
                      "window.zuvanClicks = 0;"
                      " document.addEventListener('click', () => window.zuvanClicks++, true);"
                      " return true;"),
            "true");
  int clicks = 0;
  for (const std::string label : {"GIF", "Clip"}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(notice_up()) << "the notice went before the click: " << text(".toast");
    ASSERT_TRUE(pointer_click("[role=tab][aria-label=\"" + label + "\"]"));
    ++clicks;
    ASSERT_TRUE(pump_until(
        [&] { return page_call(view(), "return window.zuvanClicks;") == std::to_string(clicks); }));
    EXPECT_EQ(text("[role=tab][aria-selected=true]"), js_text(label)) << "the click went elsewhere";
  }
  stop_engine();
}

}  // namespace
}  // namespace zuvan
