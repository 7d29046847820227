// The real window on a display: the GTK shell with the packed page in WebKitGTK, the real
// engine drawing through the video surface, and the bridge between page and native side.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/json_reader.h"
#include "engine/engine_calls.h"
#include "support/capture.h"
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

  start(tmp / "data", (tmp / "clip.mp4").string());
  ASSERT_TRUE(main);
  GtkWidget* window = main->window();
  EXPECT_FALSE(gtk_widget_get_visible(window));  // created hidden
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Zuvan");
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  EXPECT_EQ(width, 1100);
  EXPECT_EQ(height, 650);

  auto state = player;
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

  // The video shows through the transparent page: the test picture's saturated colours.
  std::this_thread::sleep_for(300ms);
  pump_until([] { return false; }, 1s);
  const int saturated = testing::saturated_pixels(gtk_widget_get_window(window));
  EXPECT_GT(saturated, 500) << "the video does not show through the page";

  // Shown once: later reveals change nothing.
  EXPECT_EQ(state->marks.copy().window_shown, shown_at);
  stop_engine();
}

}  // namespace
}  // namespace zuvan
