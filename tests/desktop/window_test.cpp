// The real window on a display: the GTK shell with the packed page in WebKitGTK, the real
// engine drawing through the video surface, and the bridge between page and native side.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/json_reader.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::page_call;
using testing::pump_until;

using DesktopWindow = testing::DesktopTest;

TEST_F(DesktopWindow, StartsHiddenShowsOnceAndBridgesPageAndPlayer) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 20));

  auto shell = testing::start_desktop(tmp / "data", (tmp / "clip.mp4").string());
  ASSERT_TRUE(shell);
  auto main = testing::main_window(*shell);
  ASSERT_TRUE(main);
  GtkWidget* window = main->window();
  EXPECT_FALSE(gtk_widget_get_visible(window));  // created hidden
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Zuvan");
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  EXPECT_EQ(width, 1100);
  EXPECT_EQ(height, 650);

  auto state = shell->states().player.copy();
  ASSERT_TRUE(state);
  // Shown once: by the page's ui_ready or the first frame, whichever comes first.
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(window); }));
  ASSERT_TRUE(pump_until([&] { return state->last_ready.copy().has_value(); }));
  EXPECT_TRUE(state->window_revealed);
  const auto shown_at = state->marks.copy().window_shown;

  WebKitWebView* view = main->web_view();
  ASSERT_TRUE(pump_until(
      [&] { return page_call(view, "return typeof window.__ZUVAN__;") == "\"object\""; }));
  // A command through the bridge: the snapshot names the engine's version.
  const std::string snapshot =
      page_call(view, "return await window.__ZUVAN__.invoke('get_snapshot', {});");
  auto parsed = json::parse(snapshot);
  ASSERT_TRUE(parsed.ok()) << snapshot;
  const auto* version = parsed->find("engineVersion");
  ASSERT_NE(version, nullptr) << snapshot;
  EXPECT_EQ(version->kind(), json::Kind::String);
  EXPECT_NE(version->as_string().find("mpv"), std::string::npos);

  // Events reach the page's listeners.
  page_call(view,
            "window.__seen = []; window.__ZUVAN__.listen('player://prop', (p) => "
            "window.__seen.push(p.name)); return true;");
  ASSERT_TRUE(pump_until(
      [&] { return page_call(view, "return window.__seen.includes('time-pos');") == "true"; }));

  // Built-ins outside the page's grant are refused; granted ones answer.
  EXPECT_EQ(
      page_call(view,
                "try { await window.__ZUVAN__.invoke('shell:window_close', {}); return 'done'; }"
                " catch (e) { return e; }"),
      "\"shell:window_close not allowed on window main\"");
  EXPECT_EQ(
      page_call(view, "return await window.__ZUVAN__.invoke('shell:window_is_fullscreen', {});"),
      "false");
  EXPECT_EQ(
      page_call(view,
                "try { await window.__ZUVAN__.invoke('no_such', {}); } catch (e) { return e; }"),
      "\"Command no_such not found\"");
  page_call(view,
            "await window.__ZUVAN__.invoke('shell:window_set_title', {title: 'clip.mp4 \\u2013 "
            "Zuvan'}); return 1;");
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "clip.mp4 \u2013 Zuvan");

  // The video shows through the transparent page: the test picture's saturated colours.
  std::this_thread::sleep_for(300ms);
  testing::pump_for(1s);
  GdkPixbuf* shot = testing::capture_window(window);
  ASSERT_NE(shot, nullptr);
  int saturated = 0;
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  for (int y = 0; y < height; y += 10) {
    for (int x = 0; x < width; x += 10) {
      const guchar* p = pixels + y * stride + x * channels;
      const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      if (hi - lo > 150) ++saturated;
    }
  }
  g_object_unref(shot);
  EXPECT_GT(saturated, 500) << "the video does not show through the page";

  // Shown once: later reveals change nothing.
  EXPECT_EQ(state->marks.copy().window_shown, shown_at);
  testing::close_desktop(*state, window);
}

}  // namespace
}  // namespace zuvan
