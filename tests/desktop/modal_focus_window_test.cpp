// The keyboard's focus in the modal boxes of the real window, driven by real keys (through the
// X server's test extension): Tab goes round the controls of the save dialog, on every tab, and
// of a panel, and Shift+Tab goes round them the other way, from the first control to the last;
// after a box opened with the real pointer, the first Tab or Shift+Tab draws the focus ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/edit_window.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using testing::js_text;
using testing::page_call;
using testing::pump_until;

class DesktopModalFocus : public testing::EditWindowTest {
 protected:
  // The focused element: a number the page gives it the first time it is asked for it (-1 when
  // it is outside the open box), with its name for the messages. Its place among the page's
  // elements would not do: a notice that comes or goes before the box moves every place.
  struct Focus {
    int id = -1;
    std::string name;
    bool operator==(const Focus& other) const { return id == other.id; }
  };

  Focus focused() {
    const std::string id = page_call(
        view(),
        "const box = document.querySelector('[role=dialog]'); const a = document.activeElement;"
        "if (!(box && a && box !== a && box.contains(a))) return -1;"
        "if (a.zuvanFocusId === undefined) a.zuvanFocusId = window.zuvanFocusIds ="
        " (window.zuvanFocusIds || 0) + 1;"
        "return a.zuvanFocusId;");
    const std::string name =
        page_call(view(),
                  "const a = document.activeElement;"
                  "return a ? (a.getAttribute('aria-label') || a.textContent.trim().slice(0, 30) ||"
                  " a.tagName) : null;");
    return {std::stoi(id), name};
  }

  // Presses a key and waits until the focus has left `from`.
  Focus press_from(const std::string& key, const Focus& from) {
    press_keys(key);
    Focus now;
    EXPECT_TRUE(pump_until([&] {
      now = focused();
      return !(now == from);
    })) << key
        << " left the focus on " << from.name;
    return now;
  }

  // Puts the focus on the open box itself, as it is when the box opens: the next Tab goes to
  // its first control.
  void focus_the_box() {
    ASSERT_EQ(page_call(view(), "document.querySelector('[role=dialog]').focus(); return true;"),
              "true");
  }

  // From the box itself: Tab to the first control and on round the controls until the focus
  // comes back to the first (never leaving the box), then Shift+Tab from the first goes to the
  // last, and Tab from there to the first again.
  void goes_round(const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NO_FATAL_FAILURE(focus_the_box());
    const Focus box = focused();
    const Focus first = press_from("Tab", box);
    ASSERT_NE(first.id, -1) << "Tab left the box";
    std::vector<Focus> order{first};
    while (true) {
      const Focus next = press_from("Tab", order.back());
      ASSERT_NE(next.id, -1) << "Tab left the box after " << order.back().name;
      if (next == first) break;
      ASSERT_LT(order.size(), 60u) << "Tab never came back to " << first.name;
      order.push_back(next);
    }
    ASSERT_GE(order.size(), 2u) << what << " has one control";
    const Focus last = order.back();
    const Focus back = press_from("shift+Tab", first);
    EXPECT_EQ(back.id, last.id) << "Shift+Tab on " << first.name << " went to " << back.name
                                << ", not " << last.name;
    EXPECT_EQ(press_from("Tab", back).id, first.id);
    // One step back inside the box as well.
    ASSERT_NO_FATAL_FAILURE(focus_the_box());
    press_keys("Tab");
    ASSERT_TRUE(pump_until([&] { return focused() == first; }));
    press_keys("Tab");
    ASSERT_TRUE(pump_until([&] { return focused() == order[1]; }));
    EXPECT_EQ(press_from("shift+Tab", order[1]).id, first.id);
  }

  // What the window shows, once the page is at rest; null when it cannot be read.
  GdkPixbuf* shown() {
    if (!testing::page_at_rest(view())) return nullptr;
    return testing::capture_window(main->window());
  }

  // The pixels in the colour of the page's focus ring (2 pixels wide, 2 pixels out) around the
  // focused control (a switch's hidden check box: the drawn switch) that were not in that
  // colour `before`, in the band 1 to 5 pixels around it; and the length of the control's
  // outline, which a drawn ring covers twice.
  std::pair<int, int> ring_pixels(GdkPixbuf* before) {
    const auto rect =
        json::parse(page_call(view(),
                              "let e = document.activeElement;"
                              " if (getComputedStyle(e).opacity === '0' && e.nextElementSibling) e "
                              "= e.nextElementSibling;"
                              " const r = e.getBoundingClientRect();"
                              " return [r.left, r.top, r.right, r.bottom].map(Math.round);"));
    GdkPixbuf* after = shown();
    if (!rect.ok() || rect->items().size() != 4 || after == nullptr || before == nullptr)
      return {-1, 0};
    const auto edge = [&](int i) { return static_cast<int>(rect->items()[i].number_as_double()); };
    const int left = edge(0), top = edge(1), right = edge(2), bottom = edge(3);
    const int width = std::min(gdk_pixbuf_get_width(after), gdk_pixbuf_get_width(before));
    const int height = std::min(gdk_pixbuf_get_height(after), gdk_pixbuf_get_height(before));
    // The accent colour, #4f8dff.
    const auto ring_colour = [&](GdkPixbuf* shot, int x, int y) {
      const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                        x * gdk_pixbuf_get_n_channels(shot);
      return std::abs(p[0] - 0x4f) < 40 && std::abs(p[1] - 0x8d) < 40 && p[2] > 0xd0;
    };
    int ring = 0;
    for (int y = std::max(0, top - 5); y < std::min(height, bottom + 5); ++y) {
      for (int x = std::max(0, left - 5); x < std::min(width, right + 5); ++x) {
        if (x >= left - 1 && x < right + 1 && y >= top - 1 && y < bottom + 1) continue;
        ring += ring_colour(after, x, y) && !ring_colour(before, x, y) ? 1 : 0;
      }
    }
    g_object_unref(after);
    return {ring, 2 * (right - left + bottom - top)};
  }

  // A 20 s clip, shown and paused.
  void play_paused_clip() {
    ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 20));
    testing::sound_to_null_device(tmp.path());
    start_playing(tmp / "data", (tmp / "clip.mp4").string());
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
    ASSERT_TRUE(
        pump_until([&] { return click(".controls button[aria-label=\"Pause (Space)\"]"); }));
  }

  testing::TempDir tmp;
};

TEST_F(DesktopModalFocus, ShiftTabGoesRoundThePanelsAndEveryTabOfTheSaveDialog) {
  ASSERT_NO_FATAL_FAILURE(play_paused_clip());

  // Settings.
  press_keys("ctrl+comma");
  ASSERT_TRUE(pump_until([&] { return text("[role=dialog] h2") == "\"Settings\""; }));
  goes_round("Settings");
  press_keys("Escape");
  ASSERT_TRUE(pump_until([&] { return text("[role=dialog]") == "null"; }));

  // The save dialog, every tab, opened from edit mode with a part marked.
  press_keys("e");
  ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time .dim") == "\"/ 0:20.0\""; }));
  ASSERT_NO_FATAL_FAILURE(mark(4, 8));
  ASSERT_TRUE(click(
      ".edit-bar button[aria-label=\"Save the edited video as a new file (the original is never "
      "changed)\"]"));
  ASSERT_TRUE(pump_until([&] { return text(".save-dialog") != "null"; }));
  const std::vector<std::string> tabs{"Video", "Sound only", "Split", "Join", "GIF", "Clip"};
  for (const std::string& label : tabs) {
    ASSERT_TRUE(testing::click(view(), ".save-tabs [role=tab]", label)) << label;
    ASSERT_TRUE(pump_until([&] {
      return text("[role=tab][aria-selected=true]") == js_text(label);
    })) << label;
    // The tab's body is drawn (its buttons with it) once the dialog knows the file.
    ASSERT_TRUE(pump_until([&] { return text(".save-dialog .buttons .cancel") != "null"; }));
    goes_round("the save dialog's " + label + " tab");
  }
  stop_engine();
}

TEST_F(DesktopModalFocus, TheFirstTabAfterABoxOpenedWithThePointerDrawsTheFocusRing) {
  ASSERT_NO_FATAL_FAILURE(play_paused_clip());

  struct Case {
    const char* box;
    const char* key;
  };
  for (const Case& c : {Case{"Settings", "Tab"}, Case{"Settings", "shift+Tab"},
                        Case{"the save dialog", "Tab"}, Case{"the save dialog", "shift+Tab"}}) {
    SCOPED_TRACE(std::string(c.box) + ", " + c.key);
    if (std::string(c.box) == "Settings") {
      // The More menu's item, both clicked by the pointer.
      ASSERT_TRUE(pointer_click(".controls button[aria-label^=\"More\"]"));
      ASSERT_TRUE(pump_until([&] { return text(".menu [role=menuitem]") != "null"; }));
      ASSERT_TRUE(pointer_click(".menu [role=menuitem]", "Settings"));
    } else {
      if (text(".edit-bar") == "null") {
        press_keys("e");
        ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time .dim") == "\"/ 0:20.0\""; }));
      }
      ASSERT_TRUE(pointer_click(
          ".edit-bar button[aria-label=\"Save the edited video as a new file (the original is "
          "never changed)\"]"));
    }
    ASSERT_TRUE(pump_until([&] { return text("[role=dialog]") != "null"; }));
    ASSERT_EQ(focused().id, -1) << "the box opened with the focus on " << focused().name;
    GdkPixbuf* before = shown();
    ASSERT_NE(before, nullptr);
    press_keys(c.key);
    ASSERT_TRUE(pump_until([&] { return focused().id != -1; })) << c.key << " left the box";
    // A ring drawn all round covers the outline twice; a tooltip may hide a side of it.
    const auto [ring, outline] = ring_pixels(before);
    g_object_unref(before);
    EXPECT_GT(ring, outline / 2) << "no ring around " << focused().name;
    press_keys("Escape");
    ASSERT_TRUE(pump_until([&] { return text("[role=dialog]") == "null"; }));
  }
  stop_engine();
}

}  // namespace
}  // namespace zuvan
