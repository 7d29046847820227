// The mini player in the real window, entered and left with the keyboard as a user does: a
// small, undecorated, always-on-top window in the bottom-right corner of the work area with
// the video's aspect, the old geometry back afterwards, and leaving by maximising. Pictures of
// mini mode go to test-output in the build folder.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "core/json_reader.h"
#include "settings/settings.h"
#include "support/capture.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"

// After gtest: the X11 headers define names (None) that gtest declares.
#include <gdk/gdkx.h>

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::page_call;
using testing::pump_for;
using testing::pump_until;

struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
  return out << f.width << "x" << f.height << " at " << f.x << "," << f.y;
}

class DesktopMiniPlayer : public testing::DesktopTest {
 protected:
  // Keys typed as real input into the active window, while the main loop keeps running.
  void press(const std::string& keys) {
    ASSERT_TRUE(testing::run_pumping("xdotool key --delay 80 " + keys));
  }

  GtkWindow* window() { return GTK_WINDOW(main->window()); }

  Frame frame() {
    Frame f;
    gtk_window_get_position(window(), &f.x, &f.y);
    gtk_window_get_size(window(), &f.width, &f.height);
    return f;
  }

  std::string x_property(const char* name) {
    const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(main->window()));
    return testing::command_output("xprop -id " + std::to_string(xid) + " " + name);
  }

  bool page_in_mini_mode() {
    return page_call(testing::page_view(*main),
                     "return document.querySelector('.app.mini') !== null;") == "true";
  }

  // Writes what the whole screen shows to test-output/{name}.png, to look at.
  void save_screen(const std::string& name) {
    const fs::path folder = ZUVAN_TEST_OUTPUT_DIR;
    fs::create_directories(folder);
    EXPECT_TRUE(testing::run_pumping("import -window root '" + (folder / name).string() + "'"));
  }
};

TEST_F(DesktopMiniPlayer, ACornerWindowOnTopAndBackAsItWas) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "wide.mp4", 60, "", "testsrc=size=640x360:rate=25"));
  ASSERT_NO_FATAL_FAILURE(start_playing(tmp / "data", (tmp / "wide.mp4").string()));
  // Where the window manager has put the window: the same on two reads a while apart.
  Frame before = frame(), last;
  ASSERT_TRUE(pump_until([&] {
    pump_for(200ms);
    last = std::exchange(before, frame());
    return before == last;
  })) << before;
  ASSERT_EQ(before.width, 1100);

  GdkRectangle area{};
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_display_get_default(),
                                                             gtk_widget_get_window(main->window())),
                           &area);
  const Frame corner{area.x + area.width - 400 - 16, area.y + area.height - 225 - 16, 400, 225};

  press("ctrl+m");
  ASSERT_TRUE(pump_until([&] { return frame() == corner && page_in_mini_mode(); }))
      << frame() << ", wanted " << corner;
  EXPECT_FALSE(gtk_window_get_decorated(window()));
  // The window manager keeps it on top and without a frame.
  EXPECT_TRUE(pump_until([&] {
    return x_property("_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
  })) << x_property("_NET_WM_STATE");
  EXPECT_TRUE(pump_until([&] {
    return x_property("_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0") != std::string::npos;
  })) << x_property("_NET_FRAME_EXTENTS");
  // The video fills the small window.
  EXPECT_TRUE(pump_until([&] {
    return testing::saturated_pixels(gtk_widget_get_window(main->window())) > 200;
  })) << testing::saturated_pixels(gtk_widget_get_window(main->window()));
  save_screen("mini-screen.png");
  // With the pointer over it, the mini window shows its own controls. The pointer moves in the
  // display's pixels.
  const int scale = testing::display_scale();
  ASSERT_TRUE(testing::run_pumping("xdotool mousemove " + std::to_string((corner.x + 200) * scale) +
                                   " " + std::to_string((corner.y + 150) * scale)));
  pump_for(800ms);
  EXPECT_TRUE(testing::save_window_png(main->window(),
                                       fs::path(ZUVAN_TEST_OUTPUT_DIR) / "mini-controls.png"));

  // A screenshot taken in mini mode lands beside the video; its message fits the small window.
  press("s");
  ASSERT_TRUE(pump_until([&] {
    return page_call(testing::page_view(*main),
                     "return document.querySelector('.toast') !== null;") == "true";
  }));
  pump_for(500ms);
  EXPECT_TRUE(testing::save_window_png(
      main->window(), fs::path(ZUVAN_TEST_OUTPUT_DIR) / "mini-screenshot-message.png"));
  int shots = 0;
  for (const auto& entry : fs::directory_iterator(tmp.path()))
    shots += entry.path().extension() == ".png" ? 1 : 0;
  EXPECT_EQ(shots, 1);

  // Leaving gives the window back its place, size, decorations and stacking.
  press("ctrl+m");
  ASSERT_TRUE(pump_until([&] { return frame() == before && !page_in_mini_mode(); }))
      << frame() << ", wanted " << before;
  EXPECT_TRUE(gtk_window_get_decorated(window()));
  EXPECT_TRUE(pump_until([&] {
    return x_property("_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") == std::string::npos;
  })) << x_property("_NET_WM_STATE");
  const auto saved = read_settings(testing::read_file(tmp / "data" / "settings.json"));
  ASSERT_TRUE(saved.ok());
  // The settings keep the mini window in the display's pixels.
  EXPECT_EQ(saved->mini_rect,
            (MiniRect{corner.x * scale, corner.y * scale, static_cast<std::uint32_t>(400 * scale),
                      static_cast<std::uint32_t>(225 * scale)}));

  // Maximising the mini window leaves mini mode with the window maximised.
  press("ctrl+m");
  ASSERT_TRUE(pump_until([&] { return frame() == corner; })) << frame();
  const auto xid = gdk_x11_window_get_xid(gtk_widget_get_window(main->window()));
  ASSERT_TRUE(testing::run_pumping("wmctrl -i -r " + std::to_string(xid) +
                                   " -b add,maximized_vert,maximized_horz"));
  ASSERT_TRUE(pump_until([&] {
    return !page_in_mini_mode() && *main->is_maximized() && frame().width > 1000;
  })) << frame();
  EXPECT_TRUE(gtk_window_get_decorated(window()));
  pump_for(2s);
  save_screen("mini-left-by-maximising.png");
  stop_engine();
}

}  // namespace
}  // namespace zuvan
