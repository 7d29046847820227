// What is read in this process through FFmpeg's demuxing library, the probe and the packet
// listing, against ffprobe's own answers for the same files, on real files of each container
// the editor reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "core/json_writer.h"
#include "core/numbers.h"
#include "editor/edit_state.h"
#include "editor/run/broken_link.h"
#include "editor/run/demux_input.h"
#include "editor/run/demux_library.h"
#include "editor/run/edit_queries.h"
#include "editor/run/held_input.h"
#include "editor/run/index_damage.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/media_probe.h"
#include "editor/run/packet_demux.h"
#include "editor/run/probe_demux.h"
#include "editor/run/result_check.h"
#include "editor/run/timed_packets.h"
#include "raw/nal_units.h"
#include "support/edit_media.h"
#include "support/edit_saves.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

struct Lister {
  EditTools in_process;
  EditTools by_ffprobe;
  // In this process, each listing on the file that the last probe through it opened.
  HeldInput held;
  // As an answer or a save that probes and lists holds it: the opening is kept meanwhile.
  HeldInput::Use use{held};
  EditTools on_probes_opening;

  Lister() {
    const auto tools = find_edit_tools();
    EXPECT_TRUE(tools.ok()) << tools.error();
    if (tools.ok()) in_process = by_ffprobe = on_probes_opening = *tools;
    by_ffprobe.demux = nullptr;
    on_probes_opening.held = &held;
  }
};

// Beside the saves' files: a transport stream, which starts at 1.4 s and carries B-frames,
// and MPEG-4 video in AVI, which gives no presentation times of its own.
std::vector<fs::path> video_files() {
  const auto ts = testing::shared_media(
      "listing-bframes.ts",
      testing::exact_picture() + testing::lavfi_tone(12) + "-c:v libx264 -g 50 -c:a mp2");
  const auto avi =
      testing::shared_media("listing.avi", testing::exact_picture() + "-c:v mpeg4 -g 25");
  std::vector<fs::path> files{ts, avi};
  for (const char* name :
       {"movtext.mp4", "subs.mkv", "vp9.webm", "pcm.mov", "bframes.mp4", "hevc.mkv"})
    files.push_back(testing::exact_media(name));
  return files;
}

TEST(PacketDemux, ListsWhatFfprobeListsForEveryContainer) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const std::vector<fs::path> files = video_files();

  Lister lister;
  EditState state;
  for (const auto& file : files) {
    ASSERT_FALSE(file.empty());
    const auto info = probe_cached(state, lister.by_ffprobe, file.string());
    ASSERT_TRUE(info.ok()) << info.error();
    // The probe keeps the file it opened; every window below is listed on that one opening
    // in turn, as ffprobe lists its read intervals.
    ASSERT_TRUE(probe_file(lister.on_probes_opening, file.string()).ok());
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
      // The times and flags; the picture order is the in-process listing's own.
      std::vector<VideoPacket> times = *own;
      for (auto& p : times)
        p.order.reset();
      EXPECT_EQ(times, *tool) << file.filename() << " " << w.start << "-" << w.end;
      const auto kept = list_video_packets(lister.on_probes_opening, *info, w.start, w.end);
      ASSERT_TRUE(kept.ok()) << file << ": " << kept.error();
      EXPECT_EQ(*kept, *own) << file.filename() << " " << w.start << "-" << w.end;
      // The key frames alone, however they are listed, are the key packets of the listing of
      // all (the next window's listing of all on the kept opening follows this one).
      std::vector<VideoPacket> keys = times;
      std::erase_if(keys, [](const VideoPacket& p) { return !p.key; });
      for (const EditTools* tools :
           {&lister.in_process, &lister.by_ffprobe, &lister.on_probes_opening}) {
        const auto listed =
            list_video_packets(*tools, *info, w.start, w.end, {}, ListedPackets::KeyFrames);
        ASSERT_TRUE(listed.ok()) << file << ": " << listed.error();
        EXPECT_EQ(*listed, keys) << file.filename() << " keys " << w.start << "-" << w.end;
      }
      if (w.start < w.end && w.start < d - 1) {
        EXPECT_FALSE(own->empty()) << file.filename() << " " << w.start;
      }
    }
    // The opening served every listing and is still kept for the next.
    EXPECT_TRUE(lister.held.take(file.string()).has_value()) << file.filename();
  }
}

// Many windows listed together, as a plan lists the windows around its stretches, give each
// window the packets that its own listing gives (their picture orders too): overlapping,
// nested, repeated, out of order and past the end, on every container (those whose listings
// can't be cut out of one reading are listed one by one).
TEST(PacketDemux, ListsManyWindowsTogetherAsEachAlone) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const DemuxLibrary& lib = **demux_library();
  std::vector<fs::path> files = video_files();
  for (const char* name : {"opengop.mp4", "editlist.mp4"})
    files.push_back(testing::exact_media(name));
  Lister lister;
  EditState state;
  for (const auto& file : files) {
    ASSERT_FALSE(file.empty());
    const auto info = probe_cached(state, lister.in_process, file.string());
    ASSERT_TRUE(info.ok()) << info.error();
    const StreamInfo* video = real_video_stream(*info);
    ASSERT_NE(video, nullptr) << file.filename();
    const double d = info->duration;
    // A window every tenth of a second, each a second long, as a plan of many stretches asks.
    const auto dense = [](double duration) {
      std::vector<TimeRange> windows;
      for (double at = 0; at < duration; at += 0.1)
        windows.push_back({at, at + 1});
      return windows;
    };
    const struct {
      const char* name;
      std::vector<TimeRange> windows;
    } cases[] = {
        {"overlapping", {{0, 4}, {1, 6}, {3.5, 7.5}, {6, d}}},
        {"nested and repeated", {{0, d}, {2, 3}, {2, 3}, {2.5, 2.5}}},
        {"out of order", {{d - 2, d}, {0.5, 1.5}, {4.02, 5}}},
        {"past the end", {{d - 0.5, d + 5}, {d + 1, d + 2}, {d - 1, d}}},
        {"ends rounded to milliseconds", {{1.0004, 2.0006}, {1.0005, 2.0004}}},
        {"many starting between two key frames", dense(d)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(file.filename().string() + ", " + c.name);
      auto input = DemuxInput::open(lib, file.string(), {});
      ASSERT_TRUE(input.ok()) << input.error();
      std::vector<ListingInterval> intervals;
      for (const auto& w : c.windows)
        intervals.push_back(packet_list_interval(w.start, w.end, info->start));
      const auto together = demux_video_windows(*input, *info, video->index, intervals);
      ASSERT_TRUE(together.ok()) << together.error();
      ASSERT_EQ(together->size(), c.windows.size());
      for (std::size_t i = 0; i < c.windows.size(); ++i) {
        const auto alone = demux_video_packets(*input, *info, video->index, intervals[i]);
        ASSERT_TRUE(alone.ok()) << alone.error();
        EXPECT_EQ(together->window(i).copy(), *alone)
            << c.windows[i].start << "-" << c.windows[i].end;
      }
    }
    // Windows that start on a key frame's time, shown or decoded, and a microsecond either
    // side: where a seek's start, rounded to the track's time base, lands on that key frame
    // or on the one before.
    SCOPED_TRACE(file.filename().string() + ", starts around each key frame");
    auto input = DemuxInput::open(lib, file.string(), {});
    ASSERT_TRUE(input.ok()) << input.error();
    const auto all = demux_video_packets(*input, *info, video->index, 0, d);
    ASSERT_TRUE(all.ok()) << all.error();
    std::vector<ListingInterval> intervals;
    for (const VideoPacket& p : *all) {
      if (!p.key) continue;
      for (const double at : {p.pts, p.dts.value_or(p.pts)}) {
        for (const double shift : {-1e-6, 0.0, 1e-6}) {
          intervals.push_back({numbers::fixed_decimals(at + shift, 6),
                               numbers::fixed_decimals(at + shift + 0.5, 6)});
        }
      }
    }
    const auto together = demux_video_windows(*input, *info, video->index, intervals);
    ASSERT_TRUE(together.ok()) << together.error();
    ASSERT_EQ(together->size(), intervals.size());
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      const auto alone = demux_video_packets(*input, *info, video->index, intervals[i]);
      ASSERT_TRUE(alone.ok()) << alone.error();
      EXPECT_EQ(together->window(i).copy(), *alone) << intervals[i].start;
    }
  }
}

// A plan of many stretches lists many windows that start between the same two key frames: each
// window's seek would land on a key frame before its start, which the file's index tells, so
// the windows take no seek each (a seek of a long MP4 file walks its tables from the file's
// start): a few seeks near the file's start find how the index's times are moved for them,
// and the first and the last start are sought to check the index's answer.
TEST(PacketDemux, WindowsFindWhereTheyBeginInTheFilesIndex) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto file = testing::tracks_clip();  // 60 s, a key frame every 2 s
  ASSERT_FALSE(file.empty());
  EditState state;
  const auto info = probe_cached(state, *find_edit_tools(), file.string());
  ASSERT_TRUE(info.ok()) << info.error();
  const StreamInfo* video = real_video_stream(*info);
  ASSERT_NE(video, nullptr);
  auto input = DemuxInput::open(**demux_library(), file.string(), {});
  ASSERT_TRUE(input.ok()) << input.error();
  const auto all = demux_video_packets(*input, *info, video->index, 0, info->duration);
  ASSERT_TRUE(all.ok()) << all.error();
  // A window a tenth of a second after the last, each a second long: 600 windows, 30 key frames,
  // none starting at a key frame's own time (where its seek is made to tell which it lands on).
  std::vector<ListingInterval> intervals;
  for (int n = 0; n < 600; ++n)
    intervals.push_back(packet_list_interval(0.1 * n + 0.05, 0.1 * n + 1.05, info->start));
  const auto before = listing_reads();
  const auto together = demux_video_windows(*input, *info, video->index, intervals);
  ASSERT_TRUE(together.ok()) << together.error();
  const auto reads = listing_reads() - before;
  // The windows overlap into one reading of the file, which reads past its last packet once; a
  // seek each would read 600 packets more, two for each of its 30 key frames 60 more. The seeks
  // that find how the times are moved take the second key frame's neighbours and halve two
  // seconds down to a microsecond (2 + 21), and two more check the ends; each reads a packet.
  EXPECT_LE(reads, all->size() + 1 + 2 + 21 + 2);
  for (std::size_t i = 0; i < intervals.size(); i += 37) {
    const auto alone = demux_video_packets(*input, *info, video->index, intervals[i]);
    ASSERT_TRUE(alone.ok()) << alone.error();
    EXPECT_EQ(together->window(i).copy(), *alone) << intervals[i].start;
  }
  // Handed out in place: each window is a stretch of that reading, not a copy of it (the
  // windows of a plan of many stretches would hold each packet many times over). The first
  // second and the one from 1.95 s both begin at the key frame at 0.
  const auto first = together->window(0);
  const auto later = together->window(19);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(later.data(), first.data());
  EXPECT_GT(later.size(), first.size());
}

// The packets of every moving-picture and sound track with their times and sizes, read in this
// process and by ffprobe, whole and in a window, are the same; the pictures of a program stream
// are timed as they are shown by both.
TEST(PacketDemux, TimesPacketsAsFfprobeDoesForEveryContainer) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  std::vector<fs::path> files = video_files();
  files.push_back(testing::exact_media("mpeg2.mpg"));
  Lister lister;
  for (const auto& file : files) {
    ASSERT_FALSE(file.empty());
    for (const std::vector<TimeRange>& windows :
         {std::vector<TimeRange>{}, std::vector<TimeRange>{{2.1, 5.3}}}) {
      SCOPED_TRACE(file.filename().string() + (windows.empty() ? " whole" : " window"));
      const auto own = read_timed_packets(lister.in_process, file.string(), 0, windows);
      const auto tool = read_timed_packets(lister.by_ffprobe, file.string(), 0, windows);
      ASSERT_TRUE(own.ok() && tool.ok()) << (own.ok() ? tool.error() : own.error());
      EXPECT_EQ(own->format, tool->format);
      ASSERT_EQ(own->tracks.size(), tool->tracks.size());
      for (std::size_t t = 0; t < own->tracks.size(); ++t) {
        const TrackPackets& a = own->tracks[t];
        const TrackPackets& b = tool->tracks[t];
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.codec, b.codec);
        ASSERT_EQ(a.packets.size(), b.packets.size()) << "track " << t;
        ASSERT_FALSE(a.packets.empty()) << "track " << t;
        for (std::size_t n = 0; n < a.packets.size(); ++n) {
          // ffprobe writes times to the microsecond.
          EXPECT_NEAR(a.packets[n].at, b.packets[n].at, 1e-6) << "track " << t << " packet " << n;
          EXPECT_EQ(a.packets[n].size, b.packets[n].size) << "track " << t << " packet " << n;
        }
      }
    }
  }
}

// A packet's time read without its text is the double that ffprobe's text of it reads back
// as, to the sign of a zero: in the time bases of the containers and at the microseconds that
// the text rounds from a half (1/15360 s makes 1562.5 us of 24, 1/2000000 s a half of every
// odd count), below zero, far out and without a time.
TEST(PacketDemux, TimesAPacketAsFfprobesTextOfItReadsBack) {
  const AVRational bases[] = {{1, 15360}, {1, 90000}, {1, 1000},    {1, 25},    {1001, 30000},
                              {1, 44100}, {1, 1},     {1, 2000000}, {1, 12800}, {1, 0}};
  std::vector<std::int64_t> stamps{AV_NOPTS_VALUE,
                                   INT64_MAX,
                                   -INT64_MAX,
                                   std::int64_t{1} << 52,
                                   (std::int64_t{1} << 40) + 1,
                                   -(std::int64_t{1} << 44) - 3};
  for (std::int64_t ts = -2000; ts <= 2000; ++ts)
    stamps.push_back(ts);
  for (std::int64_t ts = 165'888'000; ts < 165'890'000; ++ts)  // three hours at 1/15360
    stamps.push_back(ts);
  for (const AVRational base : bases) {
    for (const std::int64_t ts : stamps) {
      const auto text = numbers::parse_double(ffprobe_time(ts, base));
      const auto read = ffprobe_seconds(ts, base);
      ASSERT_EQ(read.has_value(), text.has_value()) << ts << " in " << base.num << "/" << base.den;
      if (!text) continue;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(*text))
          << ts << " in " << base.num << "/" << base.den << ": " << ffprobe_time(ts, base);
    }
  }
}

// A listing on the probe's opening reads the file as it is: a file rewritten since its probe
// is opened afresh, and one listed with a cancel flag or a spent time limit stops as a fresh
// opening stops, then is closed.
TEST(PacketDemux, ListsOnTheProbesOpeningOnlyTheFileAsItIs) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  testing::TempDir dir;
  const auto file = dir / "video.mp4";
  const auto copy_from = [&](const fs::path& from) {
    std::error_code ec;
    fs::copy_file(from, file, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  };
  const auto first = testing::exact_media("bframes.mp4");
  const auto second = testing::exact_media("movtext.mp4");
  ASSERT_FALSE(first.empty() || second.empty());
  Lister lister;

  copy_from(first);
  ASSERT_TRUE(probe_file(lister.on_probes_opening, file.string()).ok());
  copy_from(second);
  const auto info = probe_file(lister.by_ffprobe, file.string());
  ASSERT_TRUE(info.ok()) << info.error();
  const auto tool = list_video_packets(lister.by_ffprobe, *info, 0, info->duration);
  const auto kept = list_video_packets(lister.on_probes_opening, *info, 0, info->duration);
  ASSERT_TRUE(tool.ok() && kept.ok());
  std::vector<VideoPacket> times = *kept;
  for (auto& p : times)
    p.order.reset();
  EXPECT_EQ(times, *tool);

  std::atomic<bool> cancel{true};
  ToolLimits cancelled;
  cancelled.cancel = &cancel;
  const struct {
    const char* name;
    ToolLimits limits;
    std::string error;
  } stops[] = {
      {"cancelled", cancelled, "Cancelled."},
      {"late", ToolLimits(std::chrono::milliseconds(0)),
       "The editing tool took too long and was stopped."},
  };
  for (const auto& stop : stops) {
    ASSERT_TRUE(probe_file(lister.on_probes_opening, file.string()).ok());
    const auto stopped =
        list_video_packets(lister.on_probes_opening, *info, 0, info->duration, stop.limits);
    ASSERT_FALSE(stopped.ok()) << stop.name;
    EXPECT_EQ(stopped.error(), stop.error) << stop.name;
    EXPECT_FALSE(lister.held.take(file.string()).has_value()) << stop.name;
  }
}

// Whether two plans are the same: as the page reads them, and the cuts their saves make.
bool same_plans(const EditPlan& a, const EditPlan& b) {
  json::Writer one;
  json::Writer two;
  write_edit_plan(one, a);
  write_edit_plan(two, b);
  return one.take() == two.take() && a.cuts == b.cuts;
}

// The descriptors of this process that hold `file`.
std::size_t descriptors_of(const fs::path& file) {
  std::size_t held = 0;
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code gone;
    if (fs::read_symlink(fd.path(), gone) == fs::canonical(file) && !gone) ++held;
  }
  return held;
}

// The page asks for the file's details, then a plan at each change of the marks: the file is
// opened once, by the probe of its details, whose opening reads its index; the plans read where
// its tracks end on that opening and list every window on it, the file opened again under what
// was read of it, and no descriptor holds the file between the answers. Windows that overlap
// are read in one pass, so a plan reads each packet of the file about once, however many
// windows hold it.
TEST(PacketDemux, APlanOpensItsFileOnceForAllItsWindows) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto file = testing::save_clip();  // 30 s, a key frame every 2 s
  ASSERT_FALSE(file.empty());
  EditState state;
  const auto opened = DemuxInput::openings();
  // The page asks for the file's details first: the plans find its probe in the cache.
  ASSERT_TRUE(edit_info(state, file.string()).ok());
  EXPECT_EQ(DemuxInput::openings() - opened, 1u);
  EXPECT_EQ(descriptors_of(file), 0u) << "after edit_info";
  std::uint64_t reads = 0;
  const auto openings_of = [&](const std::vector<EditOp>& ops) {
    const auto before = DemuxInput::openings();
    const auto reads_before = listing_reads();
    const auto plan = edit_plan(state, file.string(), ops, false);
    EXPECT_TRUE(plan.ok()) << plan.error();
    if (plan.ok()) {
      EXPECT_EQ(plan->segments.size(), ops.size() + 1);
      // As a program that opens the file afresh for it plans.
      EditState fresh;
      const auto again = edit_plan(fresh, file.string(), ops, false);
      EXPECT_TRUE(again.ok()) << again.error();
      if (again.ok()) {
        EXPECT_TRUE(same_plans(*plan, *again));
      }
    }
    // Let go once the answer ended.
    EXPECT_EQ(descriptors_of(file), 0u) << "after edit_plan";
    reads = listing_reads() - reads_before;
    return DemuxInput::openings() - before;
  };
  // Each kept stretch starts at a key frame.
  const auto one = openings_of({{EditOpType::Remove, 5.0, 6.0}});
  std::vector<EditOp> many;
  for (int n = 0; n < 12; ++n)
    many.push_back({EditOpType::Remove, 2.0 * n + 1.0, 2.0 * n + 2.0});
  const auto twelve = openings_of(many);
  // Each plan and its fresh twin: the twin opens the file for its probe alone.
  EXPECT_EQ(one, 1u);
  EXPECT_EQ(twelve, 1u);
  // The twelve windows, each up to 30 s of the file, overlap; every packet of the file is read
  // about once (twice here: the fresh twin reads them too), beside the first packet each
  // window's seek reads.
  const auto info = probe_cached(state, *find_edit_tools(), file.string());
  ASSERT_TRUE(info.ok()) << info.error();
  const auto all = list_video_packets(*find_edit_tools(), *info, 0, info->duration);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_LE(reads, 2 * (all->size() + 2 * many.size()));
}

// Stretches kept between two key frames, which a window leaves without one, beside stretches
// across each key frame: the plan lists the whole file after its windows, and as they hold all
// of it, that listing is cut out of their reading instead of reading the file again.
TEST(PacketDemux, APlanThatListsTheWholeFileAfterItsWindowsReadsItOnce) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto file = testing::tracks_clip();  // 60 s, a key frame every 2 s
  ASSERT_FALSE(file.empty());
  std::vector<EditOp> between;
  for (int n = 0; n < 29; ++n) {
    between.push_back({EditOpType::Remove, 2.0 * n + 0.2, 2.0 * n + 0.8});
    between.push_back({EditOpType::Remove, 2.0 * n + 1.2, 2.0 * n + 1.8});
  }
  EditState state;
  ASSERT_TRUE(edit_info(state, file.string()).ok());
  const auto reads = listing_reads();
  const auto plan = edit_plan(state, file.string(), between, false);
  ASSERT_TRUE(plan.ok()) << plan.error();
  // The first part and those across each key frame.
  EXPECT_EQ(plan->segments.size(), 30u);
  const auto info = probe_cached(state, *find_edit_tools(), file.string());
  ASSERT_TRUE(info.ok()) << info.error();
  const auto all = list_video_packets(*find_edit_tools(), *info, 0, info->duration);
  ASSERT_TRUE(all.ok()) << all.error();
  // Where the whole file's listing read the file on its own, the plan read it three times.
  EXPECT_LE(listing_reads() - reads, 2 * (all->size() + 2 * between.size()));
}

// What the opening of a file read is kept between answers only while the file is as it was: a
// file rewritten, or another put in its place, is opened afresh, and its plan is the one a
// program that never saw the file before gives.
TEST(PacketDemux, APlanOfAFileChangedSinceTheAnswerBeforeOpensItAfresh) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  testing::TempDir dir;
  const auto file = dir / "video.mp4";
  const auto first = testing::exact_media("bframes.mp4");
  const auto other = testing::exact_media("opengop.mp4");
  ASSERT_FALSE(first.empty() || other.empty());
  const auto put = [&](const fs::path& from, bool in_place) {
    std::error_code ec;
    if (in_place) {
      // Written over in place: the same file, its bytes and time changed.
      std::ofstream(file, std::ios::binary | std::ios::trunc) << testing::read_file(from);
      return;
    }
    const auto beside = dir / "beside.mp4";
    fs::copy_file(from, beside, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::rename(beside, file, ec);
    ASSERT_FALSE(ec) << ec.message();
  };
  const std::vector<EditOp> ops{{EditOpType::Remove, 3.0, 4.5}};
  const struct {
    const char* name;
    std::function<void()> change;
    std::uint64_t openings;
  } cases[] = {
      {"unchanged", [] {}, 0},
      {"written over", [&] { put(other, true); }, 1},
      {"replaced", [&] { put(first, false); }, 1},
      {"replaced by a copy of itself", [&] { put(first, false); }, 1},
  };
  put(first, false);
  EditState state;
  ASSERT_TRUE(edit_info(state, file.string()).ok());
  ASSERT_TRUE(edit_plan(state, file.string(), {{EditOpType::Remove, 1.0, 2.0}}, false).ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const auto before = DemuxInput::openings();
    const auto plan = edit_plan(state, file.string(), ops, false);
    EXPECT_EQ(DemuxInput::openings() - before, c.openings);
    EXPECT_EQ(descriptors_of(file), 0u);
    EditState fresh;
    const auto again = edit_plan(fresh, file.string(), ops, false);
    ASSERT_TRUE(plan.ok() && again.ok()) << (plan.ok() ? again.error() : plan.error());
    EXPECT_TRUE(same_plans(*plan, *again));
  }
}

// The probe in this process tells how far ahead of its first picture a file's video is decoded
// (x264's B-frames: two frames; none without them), and how long that picture lasts.
TEST(PacketDemux, ProbeTellsHowFarAheadTheVideoIsDecoded) {
  struct Case {
    const char* name;  // exact_media's
    double lead;
  };
  const Case cases[] = {{"bframes.mp4", 0.08}, {"movtext.mp4", 0}, {"timecode.mov", 0}};
  Lister lister;
  for (const auto& c : cases) {
    const auto file = testing::exact_media(c.name);
    ASSERT_FALSE(file.empty()) << c.name;
    const auto own = probe_file(lister.in_process, file.string());
    ASSERT_TRUE(own.ok()) << own.error();
    ASSERT_TRUE(own->video_decode_lead) << c.name;
    EXPECT_NEAR(own->video_decode_lead->seconds, c.lead, 1e-6) << c.name;
    EXPECT_NEAR(own->video_decode_lead->frame, 0.04, 1e-6) << c.name;
  }
}

// Every member of the probe, the streams' time bases included, as ffprobe's report gives it.
TEST(PacketDemux, ProbesWhatFfprobeProbesForEveryContainer) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  std::vector<fs::path> files = video_files();
  for (const char* name : {"tone.flac", "tone.mp3", "tone.m4a", "tone.wav", "tone.opus",
                           "tone.aiff", "tone.ogg", "tone.mka"})
    files.push_back(testing::exact_media(name));
  const std::string picture = testing::lavfi_picture(2, "160x120");
  const std::string tone = testing::lavfi_tone(2);
  const std::string cues = testing::shared_subtitles().string();
  files.insert(
      files.end(),
      {
          // A cover picture, a chapters' data track, languages and a text track.
          testing::tracks_clip(),
          // A quarter turn.
          testing::portrait_clip(),
          // Subtitles between the video and the sound; a title with white space, "und".
          testing::shared_media("probe-tags.mkv",
                                picture + tone + "-i '" + cues + "' -map 0 -map 2 -map 1 " +
                                    testing::h264(25) + "-c:a aac -c:s srt " +
                                    "-metadata:s:s:0 title=' Words ' -metadata:s:a:0 language=und"),
          // Attachments: a font, and one of a kind that has no codec.
          testing::shared_media(
              "probe-attached.mkv",
              picture + "-attach '" + cues + "' -attach '" + cues + "' " + testing::h264(25) +
                  "-metadata:s:t:0 mimetype=application/x-truetype-font "
                  "-metadata:s:t:0 filename=a.ttf -metadata:s:t:1 mimetype=application/x-what "
                  "-metadata:s:t:1 filename=b.bin"),
          // Written to a pipe: no length in its header.
          testing::shared_media("probe-piped.mkv", picture + tone + testing::h264(25) +
                                                       "-c:a aac -f matroska pipe:1 >"),
          testing::shared_media("probe.flv", picture + tone + testing::h264(25) + "-c:a aac"),
          testing::shared_media("probe.mpg", picture + tone + "-c:v mpeg2video -c:a mp2"),
          testing::shared_media("probe.ogv", picture + tone + "-c:v libtheora -c:a libvorbis"),
      });
  Lister lister;
  for (const auto& file : files) {
    ASSERT_FALSE(file.empty());
    const auto own = probe_file(lister.in_process, file.string());
    const auto tool = probe_file(lister.by_ffprobe, file.string());
    ASSERT_TRUE(own.ok() && tool.ok()) << file << ": " << (own.ok() ? tool.error() : own.error());
    // Only the probe in this process tells whether the file hides pictures before its start
    // (none of these does), and how far ahead of its pictures its video is decoded.
    EXPECT_EQ(own->hides_video_start, false) << file.filename();
    EXPECT_EQ(tool->hides_video_start, std::nullopt) << file.filename();
    EXPECT_EQ(tool->video_decode_lead, std::nullopt) << file.filename();
    MediaInfo told = *own;
    told.hides_video_start.reset();
    told.video_decode_lead.reset();
    EXPECT_EQ(told, *tool) << file.filename();
    EXPECT_FALSE(own->streams.empty()) << file.filename();
    for (const auto& s : own->streams)
      EXPECT_GT(s.time_base.den, 0) << file.filename() << " " << s.index;
  }
}

// Each H.264 picture's (reference, IDR, pic_order_cnt_lsb) in decoding order, as FFmpeg's own
// reading of the slice headers (the trace_headers filter) gives them.
std::vector<SliceOrder> traced_orders(const fs::path& file) {
  std::istringstream lines(testing::output_of(
      "ffmpeg -nostdin -v trace -i 'file:" + file.string() +
      "' -map 0:v:0 -c copy -bsf:v trace_headers -f null - 2>&1 | grep trace_headers"));
  std::vector<SliceOrder> orders;
  SliceOrder slice;
  std::uint32_t type = 0;
  bool first = false;
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&] {
      return static_cast<std::uint32_t>(std::stoul(line.substr(line.rfind('=') + 1)));
    };
    if (line.find(" nal_ref_idc ") != std::string::npos) slice.reference = value() != 0;
    if (line.find(" nal_unit_type ") != std::string::npos) type = value();
    if (line.find(" first_mb_in_slice ") != std::string::npos) first = value() == 0;
    if (line.find(" log2_max_pic_order_cnt_lsb_minus4 ") != std::string::npos) {
      slice.poc_cycle = std::uint32_t{1} << (value() + 4);
    }
    if (line.find(" log2_max_frame_num_minus4 ") != std::string::npos) {
      slice.frame_num_cycle = std::uint32_t{1} << (value() + 4);
    }
    if (line.find(" frame_num ") != std::string::npos && first) slice.frame_num = value();
    if (line.find(" pic_order_cnt_lsb ") != std::string::npos && first &&
        (type == 1 || type == 5)) {
      slice.idr = type == 5;
      slice.poc_lsb = value();
      orders.push_back(slice);
    }
  }
  return orders;
}

// Where each HEVC picture stands in the order pictures are shown, as FFmpeg's trace of the
// slice headers of `file` gives it.
std::vector<SliceOrder> traced_hevc_orders(const fs::path& file) {
  std::istringstream lines(testing::output_of(
      "ffmpeg -nostdin -v trace -i 'file:" + file.string() +
      "' -map 0:v:0 -c copy -bsf:v trace_headers -f null - 2>&1 | grep trace_headers"));
  std::vector<SliceOrder> orders;
  std::uint32_t type = 0;
  std::uint32_t temporal_id = 0;
  std::uint32_t cycle = 0;
  bool first = false;
  for (std::string line; std::getline(lines, line);) {
    const auto value = [&] {
      return static_cast<std::uint32_t>(std::stoul(line.substr(line.rfind('=') + 1)));
    };
    const auto has = [&](const char* field) { return line.find(field) != std::string::npos; };
    if (has(" nal_unit_type ")) type = value();
    if (has(" nuh_temporal_id_plus1 ")) temporal_id = value() - 1;
    if (has(" log2_max_pic_order_cnt_lsb_minus4 ")) cycle = std::uint32_t{1} << (value() + 4);
    if (has(" first_slice_segment_in_pic_flag ")) first = value() == 1;
    if (has(" slice_type ") && first && type < 32) {
      const bool leading = type >= 6 && type <= 9;
      const bool sub_layer = type <= 14 && type % 2 == 0;
      orders.push_back(SliceOrder{temporal_id == 0 && !leading && !sub_layer,
                                  type >= 16 && type <= 23 && type != 21, 0, cycle, 0, 0});
    }
    if (has(" slice_pic_order_cnt_lsb ") && first && !orders.empty()) {
      orders.back().poc_lsb = value();
    }
  }
  return orders;
}

// The in-process listing reads where each H.264 and HEVC picture stands in the order pictures
// are shown, from packets with lengths (MP4, Matroska) and with start codes (MPEG-TS), as FFmpeg
// reads it.
TEST(PacketDemux, ReadsTheOrderOfH264PicturesAsFfmpegDoes) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto ts = testing::shared_media(
      "listing-bframes.ts",
      testing::exact_picture() + testing::lavfi_tone(12) + "-c:v libx264 -g 50 -c:a mp2");
  Lister lister;
  EditState state;
  for (const auto& file :
       {testing::exact_media("opengop.mp4"), ts, testing::exact_media("hevc.mkv")}) {
    ASSERT_FALSE(file.empty());
    const auto info = probe_cached(state, lister.by_ffprobe, file.string());
    ASSERT_TRUE(info.ok()) << info.error();
    const auto own = list_video_packets(lister.in_process, *info, 0, info->duration);
    ASSERT_TRUE(own.ok()) << own.error();
    std::vector<SliceOrder> orders;
    for (const auto& p : *own) {
      if (p.order) orders.push_back(*p.order);
    }
    const bool h264 = info->streams.front().codec == "h264";
    // Every picture has its order.
    EXPECT_EQ(orders.size(), own->size()) << file.filename();
    {
      // The listing of a transport stream, as ffprobe's, may begin a packet or two late.
      const auto traced = h264 ? traced_orders(file) : traced_hevc_orders(file);
      ASSERT_LE(orders.size(), traced.size()) << file.filename();
      EXPECT_LE(traced.size() - orders.size(), 2u) << file.filename();
      EXPECT_TRUE(std::equal(orders.begin(), orders.end(),
                             traced.end() - static_cast<std::ptrdiff_t>(orders.size())))
          << file.filename();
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
    const auto own_probe = probe_file(lister.in_process, path.string());
    const auto tool_probe = probe_file(lister.by_ffprobe, path.string());
    ASSERT_FALSE(own_probe.ok() || tool_probe.ok()) << path;
    EXPECT_EQ(own_probe.error(), tool_probe.error()) << path;
  }

  // A set cancel flag stops the listing as "Cancelled.", of the cancelled kind; a spent time
  // limit stops it with the tool's text.
  std::atomic<bool> cancel{true};
  ToolLimits cancelled;
  cancelled.cancel = &cancel;
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const DemuxLibrary& lib = **demux_library();
  const auto stopped = demux_video_packets(lib, *info, 0, 0, info->duration, cancelled);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "Cancelled.");
  EXPECT_EQ(stopped.error_kind(), ErrorKind::Cancelled);
  const auto unprobed = demux_media_info(lib, info->path, cancelled);
  ASSERT_FALSE(unprobed.ok());
  EXPECT_EQ(unprobed.error(), "Cancelled.");
  EXPECT_EQ(unprobed.error_kind(), ErrorKind::Cancelled);
  const auto late = demux_video_packets(lib, *info, 0, 0, info->duration,
                                        ToolLimits(std::chrono::milliseconds(0)));
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "The editing tool took too long and was stopped.");
}

// Where a file's opening reads an index of every packet, where its tracks end is read on the
// probe's opening, from the packets the probe read on, without opening the file again: what a
// reading on an opening of its own gives, for every such file of the tests and a download cut
// off, whose index (at its front) lists more than its data holds.
TEST(PacketDemux, ReadsWhereTracksEndOnTheProbesOpeningAsOnAnOpeningOfItsOwn) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto front = testing::shared_media("track-ends-front.mp4",
                                           testing::exact_picture() + testing::lavfi_tone(12) +
                                               testing::h264(25) + "-c:a aac -movflags +faststart");
  ASSERT_FALSE(front.empty());
  const std::string bytes = testing::read_file(front);
  std::vector<fs::path> files{
      testing::shared_text("track-ends-cutoff.mp4", bytes.substr(0, bytes.size() * 6 / 10))};
  for (const char* name :
       {"bframes.mp4", "editlist.mp4", "editlist-sound-before.mp4", "late-hidden.mp4", "late.mp4",
        "zeroed-offsets.mp4", "opengop.mp4", "refresh.mp4", "hevc-30fps.mp4", "movtext.mp4",
        "pcm.mov", "timecode.mov", "dv.mov", "h263.3gp", "tone.m4a"})
    files.push_back(testing::exact_media(name));
  for (const auto& file : files) {
    ASSERT_FALSE(file.empty());
    SCOPED_TRACE(file.filename().string());
    // Read on an opening of its own: no probe opened the file before.
    const auto own = read_source_track_ends(Lister().on_probes_opening, file.string(), 0);
    ASSERT_TRUE(own.ok()) << own.error();
    Lister lister;
    ASSERT_TRUE(probe_file(lister.on_probes_opening, file.string()).ok());
    const auto before = DemuxInput::openings();
    const auto kept = read_source_track_ends(lister.on_probes_opening, file.string(), 0);
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(DemuxInput::openings() - before, 0u);
    EXPECT_EQ(kept->format, own->format);
    ASSERT_EQ(kept->tracks.size(), own->tracks.size());
    for (std::size_t t = 0; t < own->tracks.size(); ++t) {
      EXPECT_EQ(kept->tracks[t].index, own->tracks[t].index);
      EXPECT_EQ(kept->tracks[t].packets, own->tracks[t].packets) << "track " << t;
      EXPECT_EQ(kept->tracks[t].stated_end, own->tracks[t].stated_end) << "track " << t;
    }
  }
}

// Video that an AVI gives no presentation times shows its pictures one after the other from its
// first: its span, read in this process and by ffprobe alike, lasts as many frames as the
// decoder gives pictures. An Xvid AVI's packets pass over three empty places after the first,
// which no picture fills.
TEST(PacketDemux, MeasuresUntimedVideoByThePicturesItShows) {
  Lister lister;
  for (const char* name : {"xvid-packed.avi", "xvid.avi", "mpeg4.avi", "bframes.avi"}) {
    SCOPED_TRACE(name);
    const auto file = testing::exact_media(name);
    ASSERT_FALSE(file.empty());
    const double pictures = std::atof(
        testing::output_of("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                           "stream=nb_read_frames -of csv=p=0 'file:" +
                           file.string() + "'")
            .c_str());
    ASSERT_GT(pictures, 0);
    for (const EditTools* tools : {&lister.in_process, &lister.by_ffprobe}) {
      SCOPED_TRACE(tools->demux != nullptr ? "in this process" : "by ffprobe");
      const auto spans = read_track_spans(*tools, file.string(), 0);
      ASSERT_TRUE(spans.ok()) << spans.error();
      ASSERT_FALSE(spans->empty());
      const TrackSpan& video = spans->front();
      ASSERT_EQ(video.kind, StreamKind::Video);
      ASSERT_TRUE(video.first.has_value());
      EXPECT_NEAR(*video.first, 0, 0.001);
      EXPECT_NEAR(video.length(), pictures * 0.04, 0.001);
    }
  }
}

// A file whose edit list hides the pictures it starts decoding from (the key frame among them)
// passes the check of a result that holds it whole, by its tracks' lengths, first picture and
// packets, in this process and by ffprobe alike: the hidden pictures are decoded all the same,
// and the stretch's packets are read from the file's first (ffprobe's seek to a second before
// the start landed past the first key frame shown, and its packets were taken for lost).
TEST(PacketDemux, ChecksAFileThatHidesItsKeyFrameAsItIs) {
  Lister lister;
  const auto file = testing::exact_media("editlist.mp4");
  ASSERT_FALSE(file.empty());
  for (const EditTools* tools : {&lister.in_process, &lister.by_ffprobe}) {
    SCOPED_TRACE(tools->demux != nullptr ? "in this process" : "by ffprobe");
    const auto spans = read_track_spans(*tools, file.string(), 0);
    ASSERT_TRUE(spans.ok()) << spans.error();
    double end = 0;
    for (const auto& s : *spans)
      end = std::max(end, s.end);
    const ResultCheck check(*tools, {}, file.string(), 0, *spans, {}, end, false);
    const auto checked = check.check(file, {PlanSegment{0, end, end}});
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
}

// The HEVC picture types (NAL unit types up to 31) of the first pictures of a file's video, as
// the tool's trace of the NAL units it copies gives them.
std::vector<int> picture_types(const fs::path& file) {
  std::istringstream lines(testing::output_of("ffmpeg -nostdin -v trace -i 'file:" + file.string() +
                                              "' -map 0:v:0 -frames:v 8 -c copy -bsf:v "
                                              "trace_headers -f null -"));
  std::vector<int> types;
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find("nal_unit_type: ");
    if (!line.starts_with("[trace_headers") || at == std::string::npos) continue;
    const int type = std::atoi(line.c_str() + at + 15);
    if (type <= kHevcLastPicture) types.push_back(type);
  }
  return types;
}

// The pictures of an MP4 whose index is damaged, read from its index alone: those whose sample
// sizes are zeroed (pictures 100-149, 4 to 6 s), and a late picture whose chunk offset points at
// an early key frame's bytes (149 at 50's, which has more of them), which leaves the video's
// entries out of the order of their places: both claim those bytes. A whole file has none.
TEST(IndexDamage, FindsThePicturesWhoseBytesTheIndexCantGive) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto made = testing::damage_source();
  ASSERT_FALSE(made.empty());
  const std::string source = testing::read_file(made);
  struct Case {
    std::string name;
    std::function<bool(std::string&)> damage;
    std::vector<double> pictures;  // the damaged pictures' times
  };
  std::vector<double> sizes_zeroed;
  for (int i = 100; i < 150; ++i)
    sizes_zeroed.push_back(i * 0.04);
  const std::vector<Case> cases = {
      {"whole.mp4", [](std::string&) { return true; }, {}},
      {"sizes.mp4", [](std::string& bytes) { return testing::zero_sample_sizes(bytes, 100, 150); },
       sizes_zeroed},
      {"late-at-early.mp4",
       [](std::string& bytes) {
         const auto offsets =
             testing::mp4_box(bytes, 0, bytes.size(), "stco", testing::kFirstTrackTables);
         if (!offsets) return false;
         testing::put_u32(bytes, *offsets + 16 + 4 * 149,
                          testing::get_u32(bytes, *offsets + 16 + 4 * 50));
         return true;
       },
       {2.0, 5.96}},
  };
  const auto tools = find_edit_tools();
  ASSERT_TRUE(tools.ok()) << tools.error();
  testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = source;
    ASSERT_TRUE(c.damage(bytes));
    const auto path = dir / c.name;
    testing::write_file(path, bytes);
    const auto info = probe_file(*tools, path.string());
    ASSERT_TRUE(info.ok()) << info.error();
    const auto damaged = damaged_index_entries(*tools, *info);
    ASSERT_TRUE(damaged.ok()) << damaged.error();
    ASSERT_EQ(damaged->pictures.size(), c.pictures.size());
    for (std::size_t i = 0; i < c.pictures.size(); ++i)
      EXPECT_NEAR(damaged->pictures[i], c.pictures[i], 0.001) << i;
    if (c.pictures.empty()) {
      EXPECT_EQ(*damaged, DamagedEntries{});
    }
  }
}

// Pieces cut at x265's key frames as a save cuts them (MOV, and Matroska without checksums): one
// that starts at a CRA picture has it marked as a broken link, BLA_W_LP where RASL pictures
// follow it (a decoder passes over them), else BLA_W_RADL, one byte of the file changed for its
// one slice and nothing else; one that starts at the IDR picture is left as it is. Each decodes
// without an error.
TEST(BrokenLink, MarksTheCraPictureThatStartsAPiece) {
  ASSERT_TRUE(demux_library().ok()) << demux_library().error();
  const auto source = testing::exact_media("hevc-30fps.mp4");
  ASSERT_FALSE(source.empty());
  testing::TempDir dir;
  std::set<int> marks;
  for (const std::string ext : {"mov", "mkv"}) {
    for (const std::string at : {"0", "8", "10", "12"}) {
      SCOPED_TRACE(at + " s into " + ext);
      const auto piece = dir / ("piece-" + at + "." + ext);
      testing::output_of("ffmpeg -nostdin -v error -ss " + at + " -i 'file:" + source.string() +
                         "' -map 0 -c copy " + (ext == "mkv" ? "-write_crc32 0 " : "") +
                         "'file:" + piece.string() + "'");
      const auto before = picture_types(piece);
      ASSERT_GE(before.size(), 2u);
      const std::string unmarked = testing::read_file(piece);
      ASSERT_TRUE(mark_broken_link(**demux_library(), piece).ok());
      int mark = before[0];
      if (before[0] == kHevcCra) {
        const auto shown_after = std::find_if(before.begin() + 1, before.end(), [](int t) {
          return t < kHevcRadlN || t > kHevcRaslR;
        });
        const bool rasl = std::any_of(before.begin() + 1, shown_after,
                                      [](int t) { return t == kHevcRaslN || t == kHevcRaslR; });
        mark = rasl ? kHevcBlaWithLeading : kHevcBlaWithRadl;
      }
      marks.insert(mark);
      const auto after = picture_types(piece);
      ASSERT_EQ(after.size(), before.size());
      EXPECT_EQ(after[0], mark);
      EXPECT_TRUE(std::equal(after.begin() + 1, after.end(), before.begin() + 1));
      const std::string marked = testing::read_file(piece);
      ASSERT_EQ(marked.size(), unmarked.size());
      std::size_t changed = 0;
      for (std::size_t i = 0; i < marked.size(); ++i)
        changed += marked[i] != unmarked[i] ? 1 : 0;
      EXPECT_EQ(changed, before[0] == kHevcCra ? 1u : 0u);
      EXPECT_EQ(
          testing::output_of("ffmpeg -nostdin -v error -i 'file:" + piece.string() + "' -f null -"),
          "");
    }
  }
  // x265 put RASL pictures after some of these CRA pictures and none after others.
  EXPECT_TRUE(marks.contains(kHevcBlaWithLeading) && marks.contains(kHevcBlaWithRadl));
}

}  // namespace
}  // namespace zuvan
