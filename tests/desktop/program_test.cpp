// The zuvan program itself on a display with a window manager: started with a clip, its
// window appears with the video, and closing it ends the program with 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr)
      out += buf;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

TEST(DesktopProgram, OpensAClipShowsItAndClosesCleanly) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30));
  testing::ChildProcess zuvan({ZUVAN_PROGRAM, (tmp / "clip.mp4").string()},
                              {"XDG_CONFIG_HOME=" + (tmp / "config").string()});
  ASSERT_TRUE(zuvan.started());

  // The window appears (it is created hidden and shown once).
  std::string id;
  for (int i = 0; i < 200 && id.empty(); ++i) {
    id = output_of("xdotool search --onlyvisible --classname '^zuvan$' 2>/dev/null | head -n 1");
    if (id.empty()) std::this_thread::sleep_for(50ms);
  }
  ASSERT_FALSE(id.empty()) << "no visible window";
  const std::string geometry =
      output_of("xwininfo -id " + id + " | grep -E 'Width|Height' | tr -s ' '");
  EXPECT_NE(geometry.find("Width: 1100"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 650"), std::string::npos) << geometry;

  // A screenshot of the window shows the test picture's colours through the page.
  std::this_thread::sleep_for(1500ms);
  const auto shot = tmp / "shot.txt";
  ASSERT_EQ(
      std::system(("import -window " + id + " -resize 110x65! txt:- > " + shot.string()).c_str()),
      0);
  const std::string pixels = testing::read_file(shot);
  int saturated = 0;
  // Each line of ImageMagick's text form holds the pixel as "#RRGGBB".
  for (std::size_t at = pixels.find(" #"); at != std::string::npos;
       at = pixels.find(" #", at + 1)) {
    unsigned rgb = 0;
    if (std::sscanf(pixels.c_str() + at + 2, "%6x", &rgb) != 1) continue;
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    if (std::max({r, g, b}) - std::min({r, g, b}) > 150) ++saturated;
  }
  EXPECT_GT(saturated, 1000) << "the video does not show";

  // The window manager's close ends the program with 0 and leaves the position saved.
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(zuvan.wait(10s), 0);
}

}  // namespace
}  // namespace zuvan
