// The zuvan program itself on a display with a window manager: started with a clip, its
// window appears with the video, and closing it ends the program with 0.
#include <gtest/gtest.h>

// After gtest: the X11 headers define names (None) that gtest declares.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/capture.h"
#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

// The strongly saturated pixels of another program's window (see testing::saturated_pixels).
int saturated_pixels(const std::string& xid) {
  static const bool display = gtk_init_check(nullptr, nullptr);
  if (!display) return -1;
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(),
                                                              static_cast<Window>(std::stoul(xid)));
  if (foreign == nullptr) return -1;
  const int saturated = testing::saturated_pixels(foreign);
  g_object_unref(foreign);
  return saturated;
}

// Waits for the process's visible window (other tests may run programs beside it); its X id,
// or empty.
std::string wait_for_window(const testing::ChildProcess& process) {
  std::string id;
  const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(process.pid()) +
                             " --classname '^zuvan$' 2>/dev/null | head -n 1";
  for (int i = 0; i < 200 && id.empty(); ++i) {
    id = testing::command_output(search);
    if (id.empty()) std::this_thread::sleep_for(50ms);
  }
  return id;
}

TEST(DesktopProgram, OpensAClipShowsItAndClosesCleanly) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30));
  testing::ChildProcess zuvan({ZUVAN_PROGRAM, (tmp / "clip.mp4").string()},
                              {"XDG_CONFIG_HOME=" + (tmp / "config").string()});
  ASSERT_TRUE(zuvan.started());

  // The window appears (it is created hidden and shown once).
  const std::string id = wait_for_window(zuvan);
  ASSERT_FALSE(id.empty()) << "no visible window";
  const std::string geometry =
      testing::command_output("xwininfo -id " + id + " | grep -E 'Width|Height' | tr -s ' '");
  EXPECT_NE(geometry.find("Width: 1100"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 650"), std::string::npos) << geometry;

  // A capture of the window shows the test picture's colours through the page.
  std::this_thread::sleep_for(1500ms);
  const int saturated = saturated_pixels(id);
  EXPECT_GT(saturated, 1000) << "the video does not show";

  // The window manager's close ends the program with 0 and leaves the position saved.
  std::this_thread::sleep_for(5s);  // resume positions are kept from 5 s on
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(zuvan.wait(10s), 0);
  EXPECT_FALSE(std::filesystem::is_empty(tmp / "config" / "com.brenic.zuvan" / "watch_later"));
}

TEST(DesktopProgram, ASecondLaunchHandsItsFileToTheFirst) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 10));
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string(),
                                        "ZUVAN_READY_LOG=" + (tmp / "ready.log").string()};
  testing::ChildProcess first({ZUVAN_PROGRAM}, env);
  const std::string id = wait_for_window(first);
  ASSERT_FALSE(id.empty());

  // A relative name, from another working folder.
  const std::string later_command = "cd '" + tmp.path().string() + "' && XDG_CONFIG_HOME='" +
                                    (tmp / "config").string() + "' '" + ZUVAN_PROGRAM +
                                    "' clip.mp4";
  EXPECT_EQ(std::system(later_command.c_str()), 0);
  std::string log;
  for (int i = 0; i < 200 && log.empty(); ++i) {
    log = testing::read_file(tmp / "ready.log");
    if (log.empty()) std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(log.find("\"path\":\"" + (tmp / "clip.mp4").string() + "\""), std::string::npos) << log;
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(first.wait(10s), 0);
}

TEST(DesktopProgram, TheWindowComesBackWhereItWasLeft) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string()};
  std::string before;
  {
    testing::ChildProcess zuvan({ZUVAN_PROGRAM}, env);
    const std::string id = wait_for_window(zuvan);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(
        std::system(("xdotool windowsize " + id + " 800 500 windowmove " + id + " 130 90").c_str()),
        0);
    std::this_thread::sleep_for(500ms);
    before = testing::command_output("xwininfo -id " + id +
                                     " | grep -E 'Absolute|Width|Height' | tr -s ' '");
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    ASSERT_EQ(zuvan.wait(10s), 0);
  }
  testing::ChildProcess again({ZUVAN_PROGRAM}, env);
  const std::string id = wait_for_window(again);
  ASSERT_FALSE(id.empty());
  std::this_thread::sleep_for(500ms);
  const std::string after = testing::command_output(
      "xwininfo -id " + id + " | grep -E 'Absolute|Width|Height' | tr -s ' '");
  EXPECT_NE(before.find("Width: 800"), std::string::npos) << before;
  EXPECT_EQ(after, before);
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(again.wait(10s), 0);
}

}  // namespace
}  // namespace zuvan
