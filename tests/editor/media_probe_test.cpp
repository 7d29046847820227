// Probing and planning with the real ffprobe on media made with ffmpeg's lavfi sources.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "editor/model/join_check.h"
#include "editor/run/demux_library.h"
#include "editor/run/edit_queries.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/media_probe.h"
#include "support/edit_media.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

TEST(MediaProbe, ReadsEveryKindOfStreamOfARealFile) {
  const auto path = testing::tracks_clip();
  ASSERT_FALSE(path.empty());
  EditState state;
  const auto info = edit_info(state, path.string());
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->path, path.string());
  EXPECT_EQ(info->format, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_NEAR(info->duration, 60, 0.1);
  EXPECT_EQ(info->start, 0);
  EXPECT_FALSE(info->raw);
  ASSERT_EQ(info->streams.size(), 6u);
  const auto& v = info->streams[0];
  EXPECT_EQ(stream_kind_name(v.kind), "video");
  EXPECT_EQ(v.codec, "h264");
  EXPECT_EQ(v.width, 640u);
  EXPECT_EQ(v.height, 360u);
  EXPECT_FALSE(v.attached_pic);
  EXPECT_TRUE(v.bit_rate.has_value());
  const auto& english = info->streams[1];
  EXPECT_EQ(stream_kind_name(english.kind), "audio");
  EXPECT_EQ(english.codec, "aac");
  EXPECT_EQ(english.lang, "eng");
  EXPECT_EQ(english.channels, 2u);
  EXPECT_EQ(english.sample_rate, 48000u);
  EXPECT_EQ(english.width, std::nullopt);
  const auto& french = info->streams[2];
  EXPECT_EQ(french.lang, "fra");
  EXPECT_EQ(french.channels, 1u);
  EXPECT_EQ(french.sample_rate, 44100u);
  EXPECT_EQ(stream_kind_name(info->streams[3].kind), "subtitle");
  EXPECT_EQ(info->streams[3].codec, "mov_text");
  EXPECT_EQ(stream_kind_name(info->streams[4].kind), "data");  // the chapters' text track
  const auto& picture = info->streams[5];
  EXPECT_EQ(stream_kind_name(picture.kind), "video");
  EXPECT_TRUE(picture.attached_pic);
  EXPECT_EQ(picture.width, 200u);
  for (std::size_t i = 0; i < info->streams.size(); ++i)
    EXPECT_EQ(info->streams[i].index, i);
  EXPECT_EQ(real_video_stream(*info), &info->streams[0]);
}

TEST(MediaProbe, PlansCutsOnTheKeyFramesOfARealFile) {
  const auto tracks = testing::tracks_clip().string();
  const auto tens = testing::ten_second_keys_clip().string();
  ASSERT_FALSE(tracks.empty());
  ASSERT_FALSE(tens.empty());
  EditState state;
  struct Case {
    std::string path;
    std::vector<EditOp> ops;
    bool sound_only;
    std::vector<PlanSegment> segments;
  };
  const Case cases[] = {
      // Key frames every 2 s: the start moves back to 12.
      {tracks, {{EditOpType::Keep, 12.3, 25}}, false, {{12, 25, 12.3}}},
      // Key frames at 0, 10, 20 and 30 s: back for the first part, forward for the next.
      {tens,
       {{EditOpType::Keep, 12, 25}, {EditOpType::Keep, 27, 40}},
       false,
       {{10, 25, 12}, {30, 40, 27}}},
      {tens, {{EditOpType::Keep, 12, 25}}, true, {{12, 25, 12}}},
  };
  for (const auto& c : cases) {
    const auto plan = edit_plan(state, c.path, c.ops, c.sound_only);
    ASSERT_TRUE(plan.ok()) << plan.error();
    ASSERT_EQ(plan->segments.size(), c.segments.size()) << c.path;
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
      EXPECT_NEAR(plan->segments[i].start, c.segments[i].start, 1e-6) << c.path;
      EXPECT_NEAR(plan->segments[i].end, c.segments[i].end, 1e-6) << c.path;
      EXPECT_EQ(plan->segments[i].wanted, c.segments[i].wanted) << c.path;
    }
  }
  const auto nothing = edit_plan(state, tracks, {{EditOpType::Remove, 0, 60}}, false);
  ASSERT_FALSE(nothing.ok());
  EXPECT_EQ(nothing.error(), "Nothing would be left: every part is marked for removal.");
}

TEST(MediaProbe, SoundOnlyFilesAndRawStreams) {
  const auto sound = testing::sound_only_clip().string();
  const auto raw = testing::raw_h264_stream().string();
  ASSERT_FALSE(sound.empty());
  ASSERT_FALSE(raw.empty());
  EditState state;

  const auto plan = edit_plan(state, sound, {{EditOpType::Remove, 2.5, 4}}, false);
  ASSERT_TRUE(plan.ok()) << plan.error();
  ASSERT_EQ(plan->segments.size(), 2u);
  EXPECT_EQ(plan->segments[1].start, 4);  // no video: cut exactly where asked
  EXPECT_TRUE(plan->key_frames.empty());

  const auto info = edit_info(state, raw);
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_TRUE(info->raw);
  EXPECT_EQ(info->format, "h264");
  EXPECT_EQ(info->duration, 0);
  ASSERT_EQ(info->streams.size(), 1u);
  EXPECT_EQ(info->streams[0].codec, "h264");
  const auto refused = edit_plan(state, raw, {}, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Raw video streams can only be converted to MP4.");
}

TEST(MediaProbe, RefusesWhatIsNotAPlainFileWithAUsableName) {
  testing::TempDir dir;
  fs::create_directory(dir / "folder.mp4");
  testing::write_file(dir / "broken.mp4", "not a video");
  const std::string pipe = (dir / "pipe.mp4").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string socket = (dir / "socket.mp4").string();
  const testing::ListeningSocket listening(socket);
  ASSERT_TRUE(listening.ok());
  const testing::Pipe stdin_like;
  ASSERT_TRUE(stdin_like.ok());
  EditState state;
  const std::string folder = (dir / "folder.mp4").string();
  const std::string missing = (dir / "gone.mp4").string();
  const auto not_regular = [](const std::string& path) {
    return "This is not a regular file, so it can't be opened: " + path;
  };
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {folder, "This is a folder, not a media file: " + folder},
      {missing, "File not found: " + missing},
      {(dir / "a\nb.mp4").string(), "This file name can't be used for editing."},
      {(dir / "a\xEF\xBF\xBD.mp4").string(),
       "This file's name isn't valid text, so it can't be edited. Rename the file and try "
       "again."},
      {(dir / "broken.mp4").string(),
       "This file couldn't be read for editing (it may be damaged)."},
      // They are there, but they are no files: reading them would block or never end.
      {pipe, not_regular(pipe)},
      {socket, not_regular(socket)},
      {"/dev/zero", not_regular("/dev/zero")},
      {stdin_like.path(), not_regular(stdin_like.path())},
  };
  for (const auto& c : cases) {
    const auto info = edit_info(state, c.path);
    ASSERT_FALSE(info.ok()) << c.path;
    EXPECT_EQ(info.error(), c.error);
  }
  EXPECT_EQ(state.probes.with([](const auto& probes) { return probes.size(); }), 0u);
}

// A damaged MP4 whose video track lost its chunk offsets: its header still reads, but a seek in
// the track fails, and the demuxing library says so with a bare -1 that reads as EPERM's words.
TEST(MediaProbe, PlanningInADamagedFileSaysThatItMayBeDamaged) {
  testing::TempDir dir;
  std::string bytes = testing::read_file(testing::ten_second_keys_clip());
  const auto moov = bytes.rfind("moov");  // the index comes after the pictures
  ASSERT_NE(moov, std::string::npos);
  const auto offsets = bytes.find("stco", moov);  // the first track's, the video's
  ASSERT_NE(offsets, std::string::npos);
  bytes.replace(offsets, 4, "xxxx");
  const auto damaged = dir / "damaged.mp4";
  testing::write_file(damaged, bytes);
  EditState state;
  ASSERT_TRUE(edit_info(state, damaged.string()).ok());
  const auto plan = edit_plan(state, damaged.string(), {{EditOpType::Remove, 12, 15}}, false);
  ASSERT_FALSE(plan.ok());
  EXPECT_EQ(plan.error(), "This file couldn't be read for editing (it may be damaged).");
}

// ffprobe behind a script that counts its runs; packet listings run it too, so that each
// listing is counted.
struct CountingTools {
  testing::TempDir dir;
  EditTools tools;

  CountingTools() {
    const auto real = find_edit_tools();
    EXPECT_TRUE(real.ok());
    tools.ffmpeg = real->ffmpeg;
    tools.ffprobe = dir / "ffprobe";
    std::ofstream(tools.ffprobe) << "#!/bin/sh\necho run >> '" << (dir / "runs").string()
                                 << "'\nexec '" << real->ffprobe.string() << "' \"$@\"\n";
    fs::permissions(tools.ffprobe, fs::perms::owner_all);
  }
  std::size_t runs() const {
    const std::string text = testing::read_file(dir / "runs");
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }
};

TEST(MediaProbe, TheCacheAnswersAnUnchangedFileOnce) {
  testing::TempDir media;
  const auto a = media / "a.mkv";
  const auto b = media / "b.mkv";
  fs::copy_file(testing::join_clip("va"), a);
  fs::copy_file(testing::join_clip("va"), b);
  CountingTools counting;
  EditState state;
  const auto probe = [&](const fs::path& p) {
    const auto info = probe_cached(state, counting.tools, p.string());
    EXPECT_TRUE(info.ok()) << info.error();
    return info.ok() ? info->path : std::string();
  };
  EXPECT_EQ(probe(a), a.string());
  EXPECT_EQ(probe(a), a.string());
  EXPECT_EQ(counting.runs(), 1u);
  // A new last-write time is a new version of the file.
  const timespec times[2] = {{0, UTIME_OMIT}, {1000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  probe(a);
  EXPECT_EQ(counting.runs(), 2u);
  // Each file keeps its own answer: a second one leaves the first answered.
  probe(b);
  probe(a);
  probe(b);
  EXPECT_EQ(counting.runs(), 3u);
  // A failed probe leaves the answers as they were.
  EXPECT_FALSE(probe_cached(state, counting.tools, (media / "gone.mkv").string()).ok());
  probe(a);
  EXPECT_EQ(counting.runs(), 3u);
  // The same name for another file (one renamed over it) is probed again.
  fs::rename(b, a);
  probe(a);
  EXPECT_EQ(counting.runs(), 4u);
}

// The plan of a save lists no packets that the page's plan of the same marks listed, while the
// file stays as it was.
TEST(MediaProbe, APlanListsTheStretchesOfAnUnchangedFileOnce) {
  testing::TempDir media;
  const auto a = media / "a.mkv";
  fs::copy_file(testing::join_clip("va"), a);
  CountingTools counting;
  EditState state;
  const auto info = probe_cached(state, counting.tools, a.string());
  ASSERT_TRUE(info.ok()) << info.error();
  const std::vector<EditOp> ops{{EditOpType::Remove, 0.5, 1.0}};
  const auto plan = [&] {
    const auto p = plan_cuts(state, counting.tools, *info, ops, false);
    EXPECT_TRUE(p.ok()) << p.error();
    return p.ok() ? p->output_duration : -1.0;
  };
  const double first = plan();
  const std::size_t listed = counting.runs();
  ASSERT_GT(listed, 1u);
  EXPECT_EQ(plan(), first);
  EXPECT_EQ(counting.runs(), listed);
  // Other marks list their own stretches.
  ASSERT_TRUE(plan_cuts(state, counting.tools, *info, {{EditOpType::Keep, 0.2, 1.5}}, false).ok());
  EXPECT_GT(counting.runs(), listed);
  // A file written again is listed again.
  const std::size_t before = counting.runs();
  const timespec times[2] = {{0, UTIME_OMIT}, {1000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  EXPECT_EQ(plan(), first);
  EXPECT_GT(counting.runs(), before);
}

// The windows listed ahead, side by side, answer as their own listings would, without running
// ffprobe again; any other stretch is listed when asked, and a listing that fails fails them.
TEST(MediaProbe, WindowsListedAheadAnswerAsTheirOwnListings) {
  CountingTools counting;
  EditState state;
  const auto info = probe_cached(state, counting.tools, testing::join_clip("va").string());
  ASSERT_TRUE(info.ok()) << info.error();
  const std::vector<TimeRange> windows{{0, 0.6}, {0.4, 1.2}, {1.0, info->duration}};
  const auto packets = list_ahead(counting.tools, *info, windows);
  ASSERT_TRUE(packets.ok()) << packets.error();
  const std::size_t listed = counting.runs();
  EXPECT_EQ(listed, 1 + windows.size());
  for (const auto& w : windows) {
    const auto ahead = (*packets)(w.start, w.end);
    const auto own = list_video_packets(counting.tools, *info, w.start, w.end);
    ASSERT_TRUE(ahead.ok() && own.ok());
    EXPECT_FALSE(own->empty()) << w.start;
    EXPECT_EQ(*ahead, *own) << w.start;
  }
  EXPECT_EQ(counting.runs(), listed + windows.size());  // only the own listings ran
  const auto other = (*packets)(0.2, 0.8);
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_EQ(*other, *list_video_packets(counting.tools, *info, 0.2, 0.8));

  MediaInfo gone = *info;
  gone.path = (counting.dir / "gone.mkv").string();
  EXPECT_FALSE(list_ahead(counting.tools, gone, windows).ok());
}

// A join's inputs are probed together; the answers keep the files' order, and a failure is
// that of the first file in that order that failed.
TEST(MediaProbe, JoinInputsKeepTheirOrderAndTheFirstFailureCounts) {
  testing::TempDir media;
  CountingTools counting;
  EditState state;
  const std::string va = testing::join_clip("va").string();
  const std::string missing = (media / "gone.mkv").string();
  const std::string folder = media.path().string();
  const auto inputs = probe_join_inputs(state, counting.tools, {va, missing, folder});
  ASSERT_FALSE(inputs.ok());
  EXPECT_EQ(inputs.error(), "File not found: " + missing);
  const auto other = probe_join_inputs(state, counting.tools, {va, folder, missing});
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), "This is a folder, not a media file: " + folder);

  std::vector<std::string> paths;
  for (const char* variant : {"v", "mpeg4", "big", "mono", "vsa", "va"})
    paths.push_back(testing::join_clip(variant).string());
  const auto all = probe_join_inputs(state, counting.tools, paths);
  ASSERT_TRUE(all.ok()) << all.error();
  ASSERT_EQ(all->size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i)
    EXPECT_EQ((*all)[i].path, paths[i]);
  // Each file once: "va" was probed by the first walks.
  EXPECT_EQ(counting.runs(), paths.size());
}

TEST(MediaProbe, JoinCheckOfRealFilesNamesEachKindOfDifference) {
  EditState state;
  const auto clip = [](const char* variant) { return testing::join_clip(variant).string(); };
  struct Case {
    std::string other;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {clip("va"), std::nullopt},
      {clip("v"), "join-v.mkv has a different number of video and sound tracks than join-va.mkv."},
      {clip("mpeg4"), "join-mpeg4.mkv uses mpeg4 but join-va.mkv uses h264."},
      {clip("big"), "join-big.mkv has a different picture size than join-va.mkv."},
      {clip("mono"), "join-mono.mkv has different sound settings than join-va.mkv."},
      {clip("vsa"),
       "join-vsa.mkv has its video and sound tracks in a different order than join-va.mkv."},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.other.empty());
    const auto reason = edit_join_check(state, {clip("va"), c.other});
    ASSERT_TRUE(reason.ok()) << reason.error();
    EXPECT_EQ(*reason, c.reason) << c.other;
  }
}

TEST(EditTools, BothToolsMustBeFilesBesideTheProgram) {
  const auto real = find_edit_tools();
  ASSERT_TRUE(real.ok()) << real.error();
  const std::string missing = "Zuvan's editing tools are missing. Please reinstall Zuvan.";
  testing::TempDir dir;
  const auto tools = dir / "cut-tool";
  fs::create_directory(tools);
  const auto lookup = [&] {
    const auto found = find_edit_tools_in(dir.path(), demux_library());
    return found.ok() ? std::string() : found.error();
  };
  fs::create_symlink(real->ffprobe, tools / "ffprobe");
  EXPECT_EQ(lookup(), missing);  // ffmpeg is missing
  fs::create_directory(tools / "ffmpeg");
  EXPECT_EQ(lookup(), missing);  // a folder is no tool
  fs::remove(tools / "ffmpeg");
  fs::create_symlink(dir / "nowhere", tools / "ffmpeg");
  EXPECT_EQ(lookup(), missing);  // nor a link to nothing
  fs::remove(tools / "ffmpeg");
  fs::create_symlink(real->ffmpeg, tools / "ffmpeg");
  EXPECT_EQ(lookup(), "");
}

// FFmpeg's demuxing library is loaded only by the file names of its headers' major versions.
// Where the system holds another major version of any of its three libraries, the library does
// not load, the tools hold none, and ffprobe answers the probes and the packet listings with
// the answers the library gives.
TEST(EditTools, ALibraryOfAnotherMajorVersionLeavesProbesAndListingsToFfprobe) {
  const DemuxMajors ours;
  const auto other = [](int major) { return major + 100; };
  const struct {
    DemuxMajors majors;
    std::string file;
  } cases[] = {
      {{other(ours.util), ours.codec, ours.format},
       "libavutil.so." + std::to_string(other(ours.util))},
      {{ours.util, other(ours.codec), ours.format},
       "libavcodec.so." + std::to_string(other(ours.codec))},
      {{ours.util, ours.codec, other(ours.format)},
       "libavformat.so." + std::to_string(other(ours.format))},
  };

  // The program's folder: ffmpeg, and ffprobe behind a script that counts its runs.
  const auto real = find_edit_tools();
  ASSERT_TRUE(real.ok()) << real.error();
  CountingTools counting;
  const auto folder = counting.dir / "program";
  fs::create_directories(folder / "cut-tool");
  fs::create_symlink(real->ffmpeg, folder / "cut-tool" / "ffmpeg");
  fs::copy_file(counting.tools.ffprobe, folder / "cut-tool" / "ffprobe");

  const auto media = testing::join_clip("va").string();
  const auto with_library = find_edit_tools_in(folder, demux_library());
  ASSERT_TRUE(with_library.ok()) << with_library.error();
  ASSERT_NE(with_library->demux, nullptr);
  const auto own = probe_file(*with_library, media);
  ASSERT_TRUE(own.ok()) << own.error();
  const auto own_packets = list_video_packets(*with_library, *own, 0, own->duration);
  ASSERT_TRUE(own_packets.ok()) << own_packets.error();
  ASSERT_FALSE(own_packets->empty());
  EXPECT_EQ(counting.runs(), 0u);

  for (const auto& c : cases) {
    const auto loaded = load_demux_library(c.majors);
    ASSERT_FALSE(loaded.ok()) << c.file;
    EXPECT_EQ(loaded.error().rfind("could not load " + c.file + ": ", 0), 0u) << loaded.error();
    const auto tools =
        find_edit_tools_in(folder, Result<const DemuxLibrary*>(error(loaded.error())));
    ASSERT_TRUE(tools.ok()) << tools.error();
    EXPECT_EQ(tools->demux, nullptr) << c.file;

    const std::size_t before = counting.runs();
    const auto probed = probe_file(*tools, media);
    ASSERT_TRUE(probed.ok()) << probed.error();
    MediaInfo told = *own;
    told.hides_video_start.reset();  // only the probe in this process tells these
    told.video_decode_lead.reset();
    EXPECT_EQ(*probed, told) << c.file;
    EXPECT_EQ(counting.runs(), before + 1) << c.file;
    const auto listed = list_video_packets(*tools, *probed, 0, probed->duration);
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<VideoPacket> times = *own_packets;
    for (auto& p : times)
      p.order.reset();  // the picture order is the in-process listing's own
    EXPECT_EQ(*listed, times) << c.file;
    EXPECT_EQ(counting.runs(), before + 2) << c.file;
  }
  // The library of the headers' own versions loads.
  EXPECT_TRUE(load_demux_library(ours).ok());
}

}  // namespace
}  // namespace zuvan
