// The picture in the real window: what the picture menu and the page's picture commands
// change is seen on the screen the engine draws in software.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/json_writer.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::page_call;
using testing::pump_until;

using DesktopWindow = testing::DesktopTest;

// A part of the window's picture, as fractions of its size: left of the menus, below the top
// bar and above the controls bar, where only the video shows.
struct Area {
  double left = 0.15, top = 0.25, right = 0.55, bottom = 0.65;
};

// The window's pixels in the area (red, green, blue, row by row), or none when it cannot be
// read.
std::vector<unsigned char> pixels(GtkWidget* window, Area area = {}) {
  GdkPixbuf* shot = testing::capture_window(window);
  if (shot == nullptr) return {};
  const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* data = gdk_pixbuf_get_pixels(shot);
  std::vector<unsigned char> out;
  for (int y = static_cast<int>(area.top * height); y < static_cast<int>(area.bottom * height);
       ++y) {
    for (int x = static_cast<int>(area.left * width); x < static_cast<int>(area.right * width);
         ++x) {
      const guchar* p = data + y * stride + x * channels;
      out.insert(out.end(), p, p + 3);
    }
  }
  g_object_unref(shot);
  return out;
}

// The mean of every channel of a small patch in the middle of the area.
double patch_level(GtkWidget* window) {
  const auto values = pixels(window, Area{0.33, 0.43, 0.37, 0.47});
  if (values.empty()) return -1;
  double sum = 0;
  for (unsigned char v : values)
    sum += v;
  return sum / static_cast<double>(values.size());
}

// How many channel values of two captures of the same area differ by more than 2.
std::size_t differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(int{a[i]} - int{b[i]}) > 2) ++count;
  }
  return count;
}

// Sends one engine command as the page's actions do.
bool page_command(WebKitWebView* view, const std::string& args) {
  return page_call(view, "await window.__ZUVAN__.invoke('mpv_command', {args: " + args +
                             "}); return true;") == "true";
}

// One property as the page's snapshot gives it, as JSON text.
std::string snapshot_prop(WebKitWebView* view, const std::string& name) {
  return page_call(view, "return (await window.__ZUVAN__.invoke('get_snapshot', {})).props[" +
                             json::to_json(json::Value::string(name)) + "] ?? null;");
}

// The mid-grey picture is grey on the screen, lighter once the menu's brightness slider is
// raised, and grey again after the menu's reset.
TEST_F(DesktopWindow, TheBrightnessSliderLightensAGreyPicture) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "grey.mp4", 30, "-pix_fmt yuv420p",
                                 "color=c=0x808080:size=640x360:rate=25"));
  testing::sound_to_null_device(tmp.path());
  ASSERT_NO_FATAL_FAILURE(start_playing(tmp / "data", (tmp / "grey.mp4").string()));
  GtkWidget* window = main->window();
  WebKitWebView* view = testing::page_view(*main);
  const auto grey = [&] { return std::abs(patch_level(window) - 128) < 8; };
  ASSERT_TRUE(pump_until(grey)) << patch_level(window);

  ASSERT_TRUE(pump_until([&] {
    return page_call(
               view,
               "const toggle = document.querySelector('.controls button[aria-label^=\"Picture\"]');"
               "if (!toggle) return false; toggle.click(); return true;") == "true";
  }));
  ASSERT_TRUE(pump_until([&] {
    return page_call(
               view,
               "const slider = document.querySelector('.menu input[aria-label=\"Brightness\"]');"
               "if (!slider) return false; slider.value = '40';"
               "slider.dispatchEvent(new Event('input', {bubbles: true})); return true;") == "true";
  }));
  ASSERT_TRUE(pump_until([&] { return snapshot_prop(view, "brightness") == "40"; }))
      << snapshot_prop(view, "brightness");
  EXPECT_TRUE(pump_until([&] { return patch_level(window) > 128 + 40; }))
      << "the grey stays at " << patch_level(window);

  ASSERT_TRUE(page_call(view,
                        "const reset = [...document.querySelectorAll('.menu .item')]"
                        ".find((e) => e.textContent.includes('Reset picture'));"
                        "reset.click(); return true;") == "true");
  EXPECT_TRUE(pump_until(grey)) << patch_level(window);
  stop_engine();
}

// A progressive picture in motion shows the same with deinterlacing "auto" as with it off:
// the frame at 12 s is drawn with "auto", then again with "off" after showing another one.
TEST_F(DesktopWindow, AProgressiveFrameIsTheSameWithDeinterlacingAutoAndOff) {
  testing::TempDir tmp;
  ASSERT_TRUE(
      testing::make_clip(tmp / "moving.mp4", 30, "-pix_fmt yuv420p",
                         "testsrc=size=640x360:rate=25,scroll=horizontal=0.003:vertical=0.007"));
  testing::sound_to_null_device(tmp.path());
  ASSERT_NO_FATAL_FAILURE(start_playing(tmp / "data", (tmp / "moving.mp4").string()));
  GtkWidget* window = main->window();
  WebKitWebView* view = testing::page_view(*main);
  ASSERT_EQ(snapshot_prop(view, "deinterlace"), "\"auto\"");

  // Shows the frame at `seconds`, paused, and gives the area once the seek has ended and the
  // area differs from `before` and stays the same from one look to the next. The position
  // reads as the target while the seek still runs, when the window may still show a frame
  // drawn before it.
  const auto show = [&](const char* seconds, const std::vector<unsigned char>& before) {
    EXPECT_TRUE(page_command(view, std::string("['seek', '") + seconds + "', 'absolute+exact']"));
    std::vector<unsigned char> shown;
    EXPECT_TRUE(pump_until([&] {
      if (snapshot_prop(view, "time-pos") != seconds || snapshot_prop(view, "seeking") != "false") {
        return false;
      }
      auto now = pixels(window);
      const bool settled = !now.empty() && now == shown && differences(now, before) > 0;
      shown = std::move(now);
      return settled;
    })) << snapshot_prop(view, "time-pos")
        << " " << differences(pixels(window), before);
    return shown;
  };
  ASSERT_TRUE(page_command(view, "['set', 'pause', 'yes']"));
  ASSERT_TRUE(pump_until([&] { return snapshot_prop(view, "pause") == "true"; }));
  const auto with_auto = show("12", pixels(window));
  ASSERT_FALSE(with_auto.empty());

  ASSERT_TRUE(page_command(view, "['set', 'deinterlace', 'no']"));
  ASSERT_TRUE(pump_until([&] { return snapshot_prop(view, "deinterlace") == "\"no\""; }));
  show("13", with_auto);
  EXPECT_TRUE(page_command(view, "['seek', '12', 'absolute+exact']"));
  EXPECT_TRUE(pump_until([&] { return differences(pixels(window), with_auto) == 0; }))
      << differences(pixels(window), with_auto) << " of " << with_auto.size()
      << " values differ from the frame drawn with \"auto\"";
  EXPECT_EQ(snapshot_prop(view, "time-pos"), "12");
  stop_engine();
}

}  // namespace
}  // namespace zuvan
