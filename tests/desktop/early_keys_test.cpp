// The zuvan program takes keys from the moment its window shows, before its page is ready: a
// key typed as soon as the first picture moves, or as soon as the empty window maps, acts, in
// every start. Keys are typed through the X server's test extension (xdotool), as a user's.
#include <gtest/gtest.h>

// After gtest: the X11 headers define names (None) that gtest declares.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/media.h"
#include "support/process.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::kStuckLimit;
using testing::wait_until;

// Starts in a row, each typing its key at once.
constexpr int kStarts = 3;

bool display_opened() {
  static const bool display = gtk_init_check(nullptr, nullptr);
  return display;
}

// The visible windows of the process, their X ids.
std::vector<std::string> visible_windows(const testing::ChildProcess& process) {
  std::vector<std::string> ids;
  std::string listed = testing::command_output("xdotool search --onlyvisible --pid " +
                                               std::to_string(process.pid()) + " 2>/dev/null");
  for (std::size_t at = 0; at < listed.size();) {
    const std::size_t end = std::min(listed.find('\n', at), listed.size());
    if (end > at) ids.push_back(listed.substr(at, end - at));
    at = end + 1;
  }
  return ids;
}

// Waits for the program's main window, shown and with the keyboard's focus (the program asks
// for it when it shows the window), polling often so that what follows comes as soon as it
// maps; its X id, or empty.
std::string wait_for_active_window(const testing::ChildProcess& process) {
  std::string id;
  const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(process.pid()) +
                             " --classname '^zuvan$' 2>/dev/null | head -n 1";
  wait_until(
      [&] {
        if (id.empty()) id = testing::command_output(search);
        return !id.empty() && testing::command_output("xdotool getactivewindow 2>/dev/null") == id;
      },
      kStuckLimit, 2ms);
  return id;
}

// A digest of the middle of the window's picture (a third of it each way, every fourth pixel):
// it changes when the picture does. None when the window could not be read.
std::optional<std::uint64_t> picture_digest(const std::string& xid) {
  GdkWindow* window = gdk_x11_window_foreign_new_for_display(
      gdk_display_get_default(), static_cast<::Window>(std::stoul(xid)));
  if (window == nullptr) return std::nullopt;
  const int width = gdk_window_get_width(window), height = gdk_window_get_height(window);
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(window, width / 3, height / 3, width / 3, height / 3);
  g_object_unref(window);
  if (shot == nullptr) return std::nullopt;
  std::uint64_t digest = 1469598103934665603ull;
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  for (int y = 0; y < gdk_pixbuf_get_height(shot); y += 4) {
    for (int x = 0; x < gdk_pixbuf_get_width(shot); x += 4) {
      for (int c = 0; c < 3; ++c)
        digest = (digest ^ pixels[y * stride + x * channels + c]) * 1099511628211ull;
    }
  }
  g_object_unref(shot);
  return digest;
}

// Space typed as soon as the first picture moves pauses the clip: the media controls say so
// and the picture stands still.
TEST(DesktopEarlyKeys, SpaceTypedAsTheFirstPictureMovesPausesTheClip) {
  if (std::getenv("DISPLAY") == nullptr || !display_opened()) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  // Long enough that it is still playing, not paused at its end, when a lost key would be
  // given up on.
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 300, "", "testsrc2=size=640x360:rate=25"));
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    testing::SignalLog log(bus.address());
    ASSERT_TRUE(log.ok());
    testing::ChildProcess zuvan(
        {ZUVAN_PROGRAM, (tmp / "clip.mp4").string()},
        {"XDG_CONFIG_HOME=" + (tmp / ("config-" + std::to_string(start))).string(), bus.env()});
    ASSERT_TRUE(zuvan.started());
    const std::string id = wait_for_active_window(zuvan);
    ASSERT_FALSE(id.empty()) << "no window with the keyboard's focus";

    // The first picture moves: the middle of the window changes from one look to the next.
    std::optional<std::uint64_t> first;
    ASSERT_TRUE(wait_until(
        [&] {
          const auto now = picture_digest(id);
          if (!first) first = now;
          return now && first && *now != *first;
        },
        kStuckLimit, 2ms))
        << "the picture never moved";
    ASSERT_EQ(std::system("xdotool key space"), 0);

    EXPECT_FALSE(log.signals.wait_for_part("'PlaybackStatus': <'Paused'>").empty())
        << "Space did not pause the clip";
    // Paused, the picture stands still: the same through ten looks over half a second (at
    // 25 pictures a second it would change in each).
    std::optional<std::uint64_t> still;
    int same = 0;
    EXPECT_TRUE(wait_until(
        [&] {
          const auto now = picture_digest(id);
          same = now && still && *now == *still ? same + 1 : 0;
          still = now;
          return same >= 10;
        },
        kStuckLimit, 50ms))
        << "the picture goes on moving";
    ::kill(zuvan.pid(), SIGTERM);
    EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
  }
}

// Ctrl+O typed as soon as the empty window maps opens the file chooser (a second window of the
// program).
TEST(DesktopEarlyKeys, CtrlOTypedAsTheEmptyWindowMapsOpensTheChooser) {
  if (std::getenv("DISPLAY") == nullptr || !display_opened()) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start + 1));
    testing::ChildProcess zuvan(
        {ZUVAN_PROGRAM},
        {"XDG_CONFIG_HOME=" + (tmp / ("config-" + std::to_string(start))).string()});
    ASSERT_TRUE(zuvan.started());
    const std::string id = wait_for_active_window(zuvan);
    ASSERT_FALSE(id.empty()) << "no window with the keyboard's focus";
    ASSERT_EQ(std::system("xdotool key ctrl+o"), 0);
    EXPECT_TRUE(wait_until([&] { return visible_windows(zuvan).size() >= 2; }, kStuckLimit, 20ms))
        << "no file chooser";
    ::kill(zuvan.pid(), SIGTERM);
    EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
  }
}

}  // namespace
}  // namespace zuvan
