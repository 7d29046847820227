// The real window on a display: the GTK shell with the packed page in WebKitGTK, the real
// engine drawing through the video surface, and the bridge between page and native side.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <algorithm>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/json_reader.h"
#include "desktop/page_rendering.h"
#include "engine/engine_calls.h"
#include "support/capture.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/stderr_capture.h"
#include "support/temp_dir.h"

// After gtest: the X11 headers define names (None) that gtest declares.
#include <gdk/gdkx.h>

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::page_call;
using testing::pump_until;

using DesktopWindow = testing::DesktopTest;

// Menus that the program has up now (a menu lives in a popup window of its own).
int visible_menus() {
  int menus = 0;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* t = toplevels; t != nullptr; t = t->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(t->data));
    if (gtk_widget_get_visible(GTK_WIDGET(t->data)) && child != nullptr && GTK_IS_MENU(child)) {
      ++menus;
    }
  }
  g_list_free(toplevels);
  return menus;
}

std::string x_id(GtkWidget* window) {
  return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window)));
}

TEST_F(DesktopWindow, StartsHiddenShowsOnceAndBridgesPageAndPlayer) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 60));

  start(tmp / "data", (tmp / "clip.mp4").string());
  ASSERT_TRUE(main);
  GtkWidget* window = main->window();
  EXPECT_TRUE(hidden_at_start);  // created hidden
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
  // The start-up report waited for the first picture on the screen (painted, and drawn by the
  // display), and its time ends there, where a stopwatch would stop.
  const auto marks = state->marks.copy();
  ASSERT_TRUE(marks.picture_shown.has_value());
  const auto report = state->last_ready.copy();
  ASSERT_TRUE(report->timing.has_value());
  const double on_screen =
      std::max({*marks.first_frame, marks.window_shown.value_or(0), *marks.picture_shown});
  EXPECT_NEAR(report->timing->total_ms,
              on_screen - marks.process_created.value_or(marks.run_started), 0.1);
  // The page's web view, which takes the UI thread for a while, waited for the first picture
  // on screen, or failing that for the page's time limit.
  const auto window_created = state->marks.copy().window_created;
  ASSERT_TRUE(window_created.has_value());
  const double page_wait_ms = std::chrono::duration<double, std::milli>(kPageWait).count();
  EXPECT_TRUE(shown_before_page || page_built_at - *window_created >= page_wait_ms)
      << "web view built " << page_built_at - *window_created << " ms after the window";

  WebKitWebView* view = testing::page_view(*main);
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
  // A built-in's arguments are read as its row names them, with the commands' texts.
  EXPECT_EQ(page_call(view,
                      "try { await window.__ZUVAN__.invoke('shell:window_set_fullscreen', "
                      "{fullscreen: 'yes'}); return 'done'; } catch (e) { return e; }"),
            "\"invalid args `fullscreen` for command `shell:window_set_fullscreen`: invalid type: "
            "string \\\"yes\\\", expected a boolean\"");
  EXPECT_EQ(
      page_call(view,
                "try { await window.__ZUVAN__.invoke('no_such', {}); } catch (e) { return e; }"),
      "\"Command no_such not found\"");

  // The video shows through the transparent page: the test picture's saturated colours.
  int saturated = -1;
  EXPECT_TRUE(pump_until([&] {
    return (saturated = testing::saturated_pixels(gtk_widget_get_window(window))) > 500;
  })) << "the video does not show through the page: "
      << saturated;

  // Shown once: later reveals change nothing.
  EXPECT_EQ(state->marks.copy().window_shown, shown_at);
  stop_engine();
}

// A point of the window's picture, as fractions of its size.
struct Spot {
  double x, y;
};

// What the window shows, as the X server has it.
class Shot {
 public:
  explicit Shot(GtkWidget* window) : pixbuf_(testing::capture_window(window)) {}
  ~Shot() {
    if (pixbuf_ != nullptr) g_object_unref(pixbuf_);
  }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;

  bool ok() const { return pixbuf_ != nullptr; }
  std::array<int, 3> at(Spot spot) const {
    const int x = static_cast<int>(spot.x * (gdk_pixbuf_get_width(pixbuf_) - 1));
    const int y = static_cast<int>(spot.y * (gdk_pixbuf_get_height(pixbuf_) - 1));
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                      x * gdk_pixbuf_get_n_channels(pixbuf_);
    return {p[0], p[1], p[2]};
  }

 private:
  GdkPixbuf* pixbuf_;
};

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  }
  return true;
}

// Without a file the window is shown at once, before its page, in the page's own background
// (neither white nor black); the page then comes into it, and where it shows its background
// the window's colours stay as they were.
TEST_F(DesktopWindow, TheEmptyWindowShowsAtOnceInThePagesBackground) {
  testing::TempDir tmp;
  shell = testing::start_desktop(tmp / "data", std::nullopt);
  ASSERT_TRUE(shell);
  main = testing::main_window(*shell);
  ASSERT_TRUE(main);
  player = shell->states().player.copy();
  GtkWidget* window = main->window();

  // Around the start screen's card: its corners, the top middle and the sides.
  const Spot spots[] = {{0.03, 0.05}, {0.97, 0.05}, {0.5, 0.06}, {0.03, 0.95},
                        {0.97, 0.95}, {0.1, 0.5},   {0.9, 0.5},  {0.5, 0.97}};
  const Spot centre{0.5, 0.35};  // where the background is lightest
  const std::array<int, 3> centre_colour{0x1c, 0x22, 0x30};
  std::vector<std::array<int, 3>> before;
  ASSERT_TRUE(pump_until([&] {
    if (!gtk_widget_get_visible(window) || main->backdrop() == nullptr) return false;
    const Shot shot(window);
    if (!shot.ok() || !near(shot.at(centre), centre_colour, 6)) return false;
    before.clear();
    for (const Spot& spot : spots)
      before.push_back(shot.at(spot));
    return true;
  })) << "the empty window did not show the page's background before the page";
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto& c = before[i];
    EXPECT_GT(c[0] + c[1] + c[2], 3 * 8) << spots[i].x << "," << spots[i].y << ": black";
    EXPECT_LT(c[0] + c[1] + c[2], 3 * 64) << spots[i].x << "," << spots[i].y << ": light";
  }
  // Taken before the page had drawn anything: the backdrop was still there.
  ASSERT_NE(main->backdrop(), nullptr);
  EXPECT_TRUE(player->marks.copy().window_shown.has_value());
  EXPECT_FALSE(player->marks.copy().controls_drawn.has_value());

  // The page comes: its controls are drawn (the open button in the accent colour), the
  // backdrop has gone, and the background around them is the same.
  ASSERT_TRUE(pump_until([&] {
    return player->marks.copy().controls_drawn.has_value() && main->backdrop() == nullptr;
  }));
  const auto accent_shown = [](const Shot& shot) {
    for (double y = 0.3; y <= 0.9; y += 0.01) {
      for (double x = 0.3; x <= 0.7; x += 0.01) {
        if (near(shot.at({x, y}), {0x4f, 0x8d, 0xff}, 12)) return true;
      }
    }
    return false;
  };
  std::unique_ptr<Shot> shot;
  EXPECT_TRUE(pump_until([&] {
    shot = std::make_unique<Shot>(window);
    return shot->ok() && accent_shown(*shot);
  })) << "the page's open button is not on screen";
  ASSERT_TRUE(shot->ok());
  const Shot& after = *shot;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto now = after.at(spots[i]);
    EXPECT_TRUE(near(now, before[i], 4))
        << spots[i].x << "," << spots[i].y << ": " << before[i][0] << " " << before[i][1] << " "
        << before[i][2] << " then " << now[0] << " " << now[1] << " " << now[2];
  }
  stop_engine();
}

// Where the display offers no direct rendering (neither DRI3 nor DRI2, as the virtual display
// of the tests), OpenGL can only be Mesa's software renderer, and the page is painted without
// it; a display that offers it leaves WebKit's own choice. The extensions are read with
// xdpyinfo. Whether the page then shows is what every other window test looks at.
TEST_F(DesktopWindow, ThePageIsPaintedWithoutOpenGLWhereOnlySoftwareRendersIt) {
  const std::string extensions = testing::command_output("xdpyinfo -queryExtensions");
  ASSERT_NE(extensions.find("number of extensions"), std::string::npos) << extensions;
  const auto listed = [&](const std::string& name) {
    return extensions.find("\n    " + name + "  (opcode") != std::string::npos;
  };
  ASSERT_TRUE(listed("XInputExtension")) << extensions;  // the listing reads as expected
  const bool software = !listed("DRI3") && !listed("DRI2") && !listed("NV-GLX");
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  EXPECT_EQ(gl_renders_in_software(display), software);
  // Mesa told to render in software: software whatever the display offers.
  const struct {
    const char* value;
    bool software;
  } forced[] = {{"1", true}, {"true", true}, {"0", software}, {"false", software}, {"", software}};
  for (const auto& f : forced) {
    SCOPED_TRACE(std::string("LIBGL_ALWAYS_SOFTWARE=") + f.value);
    const testing::ScopedEnv env("LIBGL_ALWAYS_SOFTWARE", std::string(f.value));
    EXPECT_EQ(gl_renders_in_software(display), f.software);
  }

  testing::TempDir tmp;
  start(tmp / "data", std::nullopt);
  ASSERT_TRUE(pump_until([&] { return player->marks.copy().controls_drawn.has_value(); }));
  const auto policy = webkit_settings_get_hardware_acceleration_policy(
      webkit_web_view_get_settings(testing::page_view(*main)));
  if (software) {
    EXPECT_EQ(policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else {
    EXPECT_EQ(policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  }
  stop_engine();
}

// A right click over the page opens none of the web view's own menus (Back, Forward, Stop,
// Reload: a reload would drop the player's state).
TEST_F(DesktopWindow, ARightClickOpensNoMenuOfTheWebView) {
  testing::TempDir tmp;
  start(tmp / "data", std::nullopt);
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
  ASSERT_TRUE(page_ready());
  WebKitWebView* view = testing::page_view(*main);
  page_call(view,
            "window.__menus = 0; window.addEventListener('contextmenu', () => window.__menus++);"
            " return true;");

  for (int click = 1; click <= 2; ++click) {
    ASSERT_TRUE(testing::run_pumping("xdotool mousemove --window " + x_id(main->window()) +
                                     " 400 300 click 3"));
    // The page sees the click before the web view decides on its menu, and the answer to a
    // later call comes after that decision.
    ASSERT_TRUE(pump_until(
        [&] { return page_call(view, "return window.__menus;") == std::to_string(click); }));
    EXPECT_EQ(visible_menus(), 0) << "after right click " << click;
  }
  stop_engine();
}

// Once the window has closed (a close request that was not held back), events still on their
// way and window operations asked by other threads reach nothing: no critical message, no
// freed widget touched.
TEST_F(DesktopWindow, AClosedWindowTakesNoMoreEventsOrOperations) {
  testing::TempDir tmp;
  start(tmp / "data", std::nullopt);
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
  ASSERT_TRUE(page_ready());
  stop_engine();  // destroys the window

  testing::StderrCapture capture;
  for (int i = 0; i < 3; ++i)
    shell->emit("player://prop", "{\"name\":\"pause\",\"value\":true}");
  (void)main->show();
  (void)main->set_focus();
  (void)main->set_fullscreen(true);
  bool done = false;
  shell->run_on_ui_thread([&] { done = true; });  // after everything asked above
  ASSERT_TRUE(pump_until([&] { return done; }));
  const std::string messages = capture.finish();
  EXPECT_EQ(messages.find("CRITICAL"), std::string::npos) << messages;
  EXPECT_EQ(main->window(), nullptr);
}

// The page's open-file dialog, closed without a choice in each way a user can, answers null and
// leaves no critical message, up to and including the window's own close afterwards.
TEST_F(DesktopWindow, TheOpenDialogClosesQuietly) {
  testing::TempDir tmp;
  start(tmp / "data", std::nullopt);
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
  ASSERT_TRUE(page_ready());
  WebKitWebView* view = testing::page_view(*main);

  testing::StderrCapture capture;
  const std::string find_dialog =
      "xdotool search --sync --onlyvisible --name '^Open a video$' | head -n 1";
  const std::string closings[] = {"xdotool key Escape", "xdotool key alt+c",
                                  "wmctrl -i -c \"$(" + find_dialog + ")\""};
  for (const auto& close : closings) {
    SCOPED_TRACE(close);
    page_call(view,
              "window.__chosen = 'open'; window.__ZUVAN__.invoke('shell:dialog_open', {title: "
              "'Open a video', multiple: false, filters: [{name: 'Videos', extensions: ['mp4', "
              "'mkv']}, {name: 'All files', extensions: ['*']}]}).then((v) => window.__chosen = "
              "v, (e) => window.__chosen = 'error: ' + e); return true;");
    // Keys go to the dialog once it has the focus.
    ASSERT_TRUE(testing::run_pumping("xdotool windowactivate --sync \"$(" + find_dialog +
                                     ")\" && " + close));
    ASSERT_TRUE(pump_until([&] { return page_call(view, "return window.__chosen;") == "null"; }))
        << page_call(view, "return window.__chosen;");
  }
  stop_engine();  // the window's own close
  bool done = false;
  shell->run_on_ui_thread([&] { done = true; });
  ASSERT_TRUE(pump_until([&] { return done; }));
  const std::string messages = capture.finish();
  EXPECT_EQ(messages.find("CRITICAL"), std::string::npos) << messages;
}

}  // namespace
}  // namespace zuvan
