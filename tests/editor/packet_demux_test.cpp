// The packet listing read in this process against ffprobe's own listing of the same stretches,
// on real files of each container the editor cuts.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "editor/run/demux_library.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/media_probe.h"
#include "editor/run/packet_demux.h"
#include "support/edit_media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

struct Lister {
  EditTools in_process;
  EditTools by_ffprobe;

  Lister() {
    const auto tools = find_edit_tools();
    EXPECT_TRUE(tools.ok()) << tools.error();
    if (tools.ok()) in_process = by_ffprobe = *tools;
    by_ffprobe.list_in_process = false;
  }
};

TEST(PacketDemux, ListsWhatFfprobeListsForEveryContainer) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  // Beside the saves' files: a transport stream, which starts at 1.4 s and carries B-frames,
  // and MPEG-4 video in AVI, which gives no presentation times of its own.
  const auto ts = testing::shared_media(
      "listing-bframes.ts",
      testing::exact_picture() + testing::lavfi_tone(12) + "-c:v libx264 -g 50 -c:a mp2");
  const auto avi =
      testing::shared_media("listing.avi", testing::exact_picture() + "-c:v mpeg4 -g 25");
  std::vector<fs::path> files{ts, avi};
  for (const char* name :
       {"movtext.mp4", "subs.mkv", "vp9.webm", "pcm.mov", "bframes.mp4", "hevc.mkv"})
    files.push_back(testing::exact_media(name));

  Lister lister;
  EditState state;
  for (const auto& file : files) {
    ASSERT_FALSE(file.empty());
    const auto info = probe_cached(state, lister.by_ffprobe, file.string());
    ASSERT_TRUE(info.ok()) << info.error();
    const double d = info->duration;
    const TimeRange windows[] = {
        {0, d},            // the whole file
        {4.02, 7.5},       // from between two key frames
        {6, 6},            // one instant
        {1.0004, 2.0006},  // ends that the listing rounds to milliseconds
        {d - 0.5, d + 5},  // past the end
        {d + 1, d + 2},    // wholly after it
    };
    for (const auto& w : windows) {
      const auto own = list_video_packets(lister.in_process, *info, w.start, w.end);
      const auto tool = list_video_packets(lister.by_ffprobe, *info, w.start, w.end);
      ASSERT_TRUE(own.ok() && tool.ok()) << file << ": " << (own.ok() ? tool.error() : own.error());
      EXPECT_EQ(*own, *tool) << file.filename() << " " << w.start << "-" << w.end;
      if (w.start < w.end && w.start < d - 1) {
        EXPECT_FALSE(own->empty()) << file.filename() << " " << w.start;
      }
    }
  }
}

TEST(PacketDemux, FailsAsTheToolFails) {
  Lister lister;
  EditState state;
  const auto info =
      probe_cached(state, lister.by_ffprobe, testing::exact_media("movtext.mp4").string());
  ASSERT_TRUE(info.ok()) << info.error();
  testing::TempDir dir;
  const auto not_media = dir / "notes.mp4";
  std::ofstream(not_media) << "not a video\n";
  for (const auto& path : {dir / "gone.mp4", not_media}) {
    MediaInfo other = *info;
    other.path = path.string();
    const auto own = list_video_packets(lister.in_process, other, 0, 2);
    const auto tool = list_video_packets(lister.by_ffprobe, other, 0, 2);
    ASSERT_FALSE(own.ok() || tool.ok()) << path;
    EXPECT_EQ(own.error(), tool.error()) << path;
  }

  // A set cancel flag stops the listing as "Cancelled.", of the cancelled kind; a spent time
  // limit stops it with the tool's text.
  std::atomic<bool> cancel{true};
  ToolLimits cancelled;
  cancelled.cancel = &cancel;
  const auto stopped = demux_video_packets(*info, 0, 0, info->duration, cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "Cancelled.");
  EXPECT_EQ(stopped.error_kind(), ErrorKind::Cancelled);
  const auto late =
      demux_video_packets(*info, 0, 0, info->duration, ToolLimits(std::chrono::milliseconds(0)));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "The editing tool took too long and was stopped.");
}

}  // namespace
}  // namespace zuvan
