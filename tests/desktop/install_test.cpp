// An install of the build (what `cmake --install build` makes of it) holds a player that runs:
// the player shows a clip with its page, whose module it loads from the install's library
// folder, and beside it are the headless program and the editing tools.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/media.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::kStuckLimit;
using testing::wait_until;

// The command's exit code, its output (both streams) going to `log`.
int run(const std::string& command, const std::filesystem::path& log) {
  const int status = std::system((command + " >'" + log.string() + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

TEST(DesktopInstall, AnInstallOfTheBuildStartsWithItsPage) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30));
  const auto prefix = tmp / "prefix";
  const auto log = tmp / "output.txt";
  ASSERT_EQ(run(quoted(ZUVAN_CMAKE) + " --install " + quoted(ZUVAN_BUILD_DIR) + " --prefix " +
                    quoted(prefix),
                log),
            0)
      << testing::read_file(log);

  const auto bin = prefix / "bin";
  for (const char* tool : {"ffmpeg", "ffprobe"}) {
    EXPECT_EQ(run(quoted(bin / "cut-tool" / tool) + " -version", log), 0)
        << tool << ": " << testing::read_file(log);
  }
  EXPECT_EQ(run(quoted(bin / "zuvan-headless") + " --report", log), 0) << testing::read_file(log);
  const auto entry = prefix / "share" / "applications" / "com.brenic.zuvan.desktop";
  EXPECT_TRUE(std::filesystem::is_regular_file(entry));
  // The desktop entry offers the player for the sound files it plays as well as for videos.
  const std::string text = testing::read_file(entry);
  const auto line = text.find("\nMimeType=");
  ASSERT_NE(line, std::string::npos) << text;
  const std::string types =
      ";" + text.substr(line + 10, text.find('\n', line + 1) - (line + 10)) + ";";
  for (const char* type : {"video/mp4", "video/x-matroska", "audio/mpeg", "audio/mp4", "audio/flac",
                           "audio/x-wav", "audio/ogg", "audio/x-ms-wma"}) {
    EXPECT_NE(types.find(std::string(";") + type + ";"), std::string::npos) << type;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix / "share" / "icons" / "hicolor" / "32x32" /
                                               "apps" / "com.brenic.zuvan.png"));

  // The installed player opens the clip and builds its page with the installed module.
  const auto ready = tmp / "ready.log";
  testing::ChildProcess zuvan(
      {(bin / "zuvan").string(), (tmp / "clip.mp4").string()},
      {"XDG_CONFIG_HOME=" + (tmp / "config").string(), "ZUVAN_READY_LOG=" + ready.string()});
  ASSERT_TRUE(zuvan.started());
  const std::string maps = "/proc/" + std::to_string(zuvan.pid()) + "/maps";
  std::string module;
  EXPECT_TRUE(wait_until(
      [&] {
        const std::string mapped = testing::read_file(maps);
        const auto at = mapped.find("/zuvan-page.so\n");
        if (at == std::string::npos) return zuvan.wait(0ms).has_value();
        module = mapped.substr(0, at + 14);
        module = module.substr(module.rfind(' ') + 1);
        return true;
      },
      kStuckLimit, 20ms));
  EXPECT_TRUE(module.starts_with(prefix.string() + "/")) << "the page's module: " << module;
  EXPECT_TRUE(
      wait_until([&] { return testing::read_file(ready).find("clip.mp4") != std::string::npos; },
                 kStuckLimit, 20ms))
      << "no ready report";
  ::kill(zuvan.pid(), SIGTERM);
  EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
}

}  // namespace
}  // namespace zuvan
