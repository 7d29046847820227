// The keyboard's focus in the modal boxes of the real window, driven by real keys (through the
// X server's test extension): Tab goes round the controls of the save dialog, on every tab, and
// of a panel, and Shift+Tab goes round them the other way, from the first control to the last.
#include <gtest/gtest.h>

#include <string>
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

  testing::TempDir tmp;
};

TEST_F(DesktopModalFocus, ShiftTabGoesRoundThePanelsAndEveryTabOfTheSaveDialog) {
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 20));
  testing::sound_to_null_device(tmp.path());
  start_playing(tmp / "data", (tmp / "clip.mp4").string());
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
  ASSERT_TRUE(pump_until([&] { return click(".controls button[aria-label=\"Pause (Space)\"]"); }));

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

}  // namespace
}  // namespace zuvan
