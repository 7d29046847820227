// Edit mode in the real window: the editor's time texts, the page's texts with their white
// space folded, clicks of the real pointer, seeking the engine exactly and marking a part with
// the keys I and O, and pictures of the window once the page has painted.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "support/desktop.h"
#include "support/page_dom.h"

// After gtest (through support/desktop.h): the X11 headers define names (None) that gtest
// declares.
#include <gdk/gdkx.h>

namespace zuvan::testing {

// A time as the editor writes it: m:ss and tenths.
inline std::string edit_time(double seconds) {
  const long tenths = std::lround(seconds * 10);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return text;
}

class EditWindowTest : public DesktopTest {
 protected:
  WebKitWebView* view() { return page_view(*main); }

  // The text of the first element that matches, white space folded, as JSON; null when
  // there is none.
  std::string text(const std::string& selector) {
    return page_call(view(), "return document.querySelector(" + js_text(selector) +
                                 ")?.textContent.replace(/\\s+/g, ' ').trim() ?? null;");
  }

  bool click(const std::string& selector) { return testing::click(view(), selector); }

  // Whether the page fills a web view of width x height of the window's own pixels: the view
  // has that size and the page its shape (the page's own pixels are as many unless WebKit
  // zooms it with the text's DPI, GDK_DPI_SCALE).
  bool page_fills(int width, int height) {
    GtkWidget* page = GTK_WIDGET(view());
    return gtk_widget_get_allocated_width(page) == width &&
           gtk_widget_get_allocated_height(page) == height &&
           page_call(view(), "return innerWidth * " + std::to_string(height) +
                                 " === innerHeight * " + std::to_string(width) + ";") == "true";
  }

  // Moves the real pointer (through the X server's test extension) to (x, y) of the window, in
  // the page's pixels, and clicks there when asked. The display's pixels are the page's times
  // the window's scale (GDK_SCALE) and the zoom WebKit gives the page with the text's DPI
  // (GDK_DPI_SCALE): as many as the page's width spans.
  bool pointer_to(long x, long y, bool click) {
    const auto inner = json::parse(page_call(view(), "return innerWidth;"));
    if (!inner.ok() || !inner->is_number() || inner->number_as_double() <= 0) return false;
    GtkWidget* page = GTK_WIDGET(view());
    const double display_per_page = gtk_widget_get_allocated_width(page) *
                                    gtk_widget_get_scale_factor(page) / inner->number_as_double();
    GdkWindow* window = gtk_widget_get_window(main->window());
    return run_pumping(
        "xdotool mousemove --window " +
        numbers::integer(std::uint64_t{gdk_x11_window_get_xid(window)}) + " " +
        numbers::integer(std::int64_t{std::lround(static_cast<double>(x) * display_per_page)}) +
        " " +
        numbers::integer(std::int64_t{std::lround(static_cast<double>(y) * display_per_page)}) +
        (click ? " click 1" : ""));
  }
  bool pointer_click(long x, long y) { return pointer_to(x, y, true); }

  // Moves the real pointer to the middle of the first element that matches `selector` and
  // whose text contains `text`, and clicks there when asked; false when there is none.
  bool pointer_to(const std::string& selector, const std::string& text, bool click) {
    const auto middle = json::parse(page_call(
        view(), "const e = [...document.querySelectorAll(" + js_text(selector) +
                    ")].find((e) => e.textContent.includes(" + js_text(text) +
                    ")); if (!e) return null; const r = e.getBoundingClientRect();"
                    " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];"));
    if (!middle.ok() || middle->kind() != json::Kind::Array || middle->items().size() != 2)
      return false;
    return pointer_to(std::lround(middle->items()[0].number_as_double()),
                      std::lround(middle->items()[1].number_as_double()), click);
  }
  bool pointer_click(const std::string& selector, const std::string& text = "") {
    return pointer_to(selector, text, true);
  }
  bool pointer_move(const std::string& selector) { return pointer_to(selector, "", false); }

  // Seeks the engine exactly and waits until the edit bar's read-out shows the time.
  void seek_to(double seconds) {
    const std::string result =
        page_call(view(), "return await window.__ZUVAN__.invoke('mpv_command', {args: ['seek', '" +
                              std::to_string(seconds) + "', 'absolute+exact']});");
    ASSERT_EQ(result, "null");
    const std::string shown = edit_time(seconds);
    ASSERT_TRUE(pump_until([&] { return text(".edit-bar .time").starts_with("\"" + shown); }))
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
             js_text(edit_time(from) + " \u2013 " + edit_time(to) + " (" + length + " s)");
    })) << text(".marked-part");
  }

  // Writes what the window shows to test-output/{name}.png in the build folder, once the
  // page has painted what it holds now (two of its animation frames have passed) and the
  // on-screen message and the tooltips have gone.
  void save(const std::string& name) {
    ASSERT_EQ(page_call(view(),
                        "await new Promise((done) => requestAnimationFrame(() => "
                        "requestAnimationFrame(done))); return true;"),
              "true");
    pump_for(400ms);
    save_window(main->window(), name);
  }
};

}  // namespace zuvan::testing
