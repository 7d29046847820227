// What splits, joins, GIFs and clips decide before they run: split points, containers, the
// checks of a clip's options, the engine's options and filter graphs, and the command lines.
#include <gtest/gtest.h>

#include <sstream>

#include <cmath>
#include <limits>

#include "editor/model/clip_encoding.h"
#include "editor/model/join_save.h"
#include "editor/model/output_container.h"
#include "editor/model/split_save.h"
#include "editor/model/track_spans.h"
#include "support/edit_records.h"

namespace zuvan {
namespace {

using testing::stream_info;
using Args = std::vector<std::string>;

// NaN is fed wherever a value must be refused or ignored. As a split step or a duration it gives
// an error, as a split point it is dropped, as a clip start it asks for marks, and as a label
// start it reads as zero.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// Infinity gets the same handling as NaN. An infinite step is "too short", an infinite point is
// dropped, and an infinite clip end asks for marks again.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a probe answer with the MP4 family's format name whatever the path says, 60 s long unless
// told otherwise. Cases that expect another container therefore differ from MP4 only by their path
// or their streams.
MediaInfo media(std::string path, std::vector<StreamInfo> streams, double duration = 60) {
  MediaInfo m;
  m.path = std::move(path);
  m.format = "mov,mp4,m4a,3gp,3g2,mj2";
  m.duration = duration;
  m.streams = std::move(streams);
  return m;
}

// Takes the stream by value and returns the changed copy, so one base stream can be turned
// differently in each case.
StreamInfo rotated(StreamInfo s, std::int32_t rotation_cw) {
  s.rotation_cw = rotation_cw;
  return s;
}

// A PNG video stream flagged as an attached picture. The tests expect it never to count as video:
// it is not mapped in joins, an .m4a with it stays sound only, and a clip check finds no picture.
StreamInfo cover(std::uint64_t index) {
  auto s = stream_info(index, StreamKind::Video, "png");
  s.attached_pic = true;
  return s;
}

// `count` points `step` seconds apart, from `step` on.
std::vector<double> every_second(double step, int count) {
  std::vector<double> points;
  // Counting from 1 keeps a point off 0, where the planner would drop it as lying before 1 s.
  // every_second(10, 499) runs from 10 to 4990.
  for (int i = 1; i <= count; ++i)
    points.push_back(step * i);
  return points;
}

// plan_split_points turns an even step or chosen points into sorted split points, or into one
// error text. Non-finite values and points closer than 1 s to the start, the end or the previous
// kept point are dropped. A point exactly 1 s away is kept.
TEST(SplitPoints, EvenPartsAndChosenPoints) {
  struct Case {
    std::optional<double> every;
    std::vector<double> at;
    double duration;
    std::variant<std::vector<double>, std::string> expected;
  };
  // Parts are at least 10 s, at most 500 of them, with at least one point left after dropping. 500
  // parts means at most 499 points.
  const std::string too_short = "Parts must be at least 10 seconds long.";
  const std::string too_many = "That would make more than 500 parts.";
  const std::string none = "Add at least one split point inside the video.";
  // Worked limits: a 5000 s file split every 10 s gives points 10 to 4990 (500 parts), and 5001 s
  // would need 501 parts. In {1, 2, 2.999, 3}, 2.999 lies 0.999 s after 2 and goes, while 3 lies
  // exactly 1 s after 2 and stays.
  const Case cases[] = {
      {10, {}, 25, std::vector<double>{10, 20}},
      // 20 lies less than 1 s before the end.
      {10, {}, 20.5, std::vector<double>{10}},
      {25, {}, 60, std::vector<double>{25, 50}},
      {9.99, {}, 60, too_short},
      {kNan, {}, 60, too_short},
      {kInf, {}, 60, too_short},
      // 501 parts asked for; 500 are allowed (499 points).
      {10, {}, 5001, too_many},
      {10, {}, 5000, every_second(10, 499)},
      {std::nullopt, every_second(1, 500), 600, too_many},
      {std::nullopt, every_second(1, 499), 600, every_second(1, 499)},
      // Longer than the video: one part, no point.
      {100, {}, 60, none},
      {10, {}, kNan, none},
      {10, {}, -5, none},
      // Sorted, then 0.5 (before 1 s) and 5.5 (within 1 s of 5) are dropped.
      {std::nullopt, {30, 5.5, 0.5, 5}, 60, std::vector<double>{5, 30}},
      {std::nullopt, {kNan, 20, kInf, -kInf, 59.5, 59}, 60, std::vector<double>{20, 59}},
      {std::nullopt, {1, 2, 2.999, 3}, 60, std::vector<double>{1, 2, 3}},
      {std::nullopt, {}, 60, none},
      {std::nullopt, {0.5, 59.5}, 60, none},
  };
  // Only the split fields are set; everything else keeps ExportRequest's defaults.
  for (const auto& c : cases) {
    ExportRequest request;
    request.kind = ExportKind::Split;
    request.split_every = c.every;
    request.split_at = c.at;
    const auto points = plan_split_points(request, c.duration);
    // value_or(-1) marks the cases with chosen points in the failure message, since they have no
    // step.
    const std::string name =
        "every " + std::to_string(c.every.value_or(-1)) + " of " + std::to_string(c.duration);
    if (const auto* text = std::get_if<std::string>(&c.expected)) {
      ASSERT_FALSE(points) << name;
      EXPECT_EQ(points.error(), *text) << name;
    } else {
      ASSERT_TRUE(points) << name << ": " << points.error();
      EXPECT_EQ(*points, std::get<std::vector<double>>(c.expected)) << name;
    }
  }
}

// Key frames every 2 s, handed out as the packets of each window asked.
PacketSource keys_every_two_seconds(std::vector<std::pair<double, double>>& asked) {
  // Records each window asked for, so the test can check how many listings a plan would run and
  // over what times.
  return [&asked](double from, double to) -> Result<SharedPackets> {
    asked.emplace_back(from, to);
    std::vector<VideoPacket> out;
    // Starts at the even second at or before `from`, like a listing that begins at the key frame
    // before the window. Asked for 20.1 to 55.1, it hands out key frames 20, 22, …, 54, each with
    // presentation and decoding time equal.
    for (double k = std::floor(from / 2) * 2; k <= to && k < 60; k += 2)
      out.push_back({k, k, true});
    return SharedPackets(std::move(out));
  };
}

// plan_split_parts moves each point forward to the first key frame at or after it and lists
// packets through the given source. Each PlanSegment is {start, end, wanted}; a part's start and
// wanted time are both the key frame.
TEST(SplitParts, BeginAtTheFirstKeyFrameFromEachPoint) {
  const auto mp4 = media("/v/a.mp4", {stream_info(0, StreamKind::Video, "h264")});
  using Windows = std::vector<std::pair<double, double>>;
  struct Case {
    std::vector<double> points;
    std::vector<PlanSegment> parts;
    Windows asked;
  };
  // Traces: 25.1 asks 20.1 to 55.1, and the first key frame from it is 26. Points 20 and 40.5
  // would ask 15–50 and 35.5–70.5, which span more than 60 s, so 0–60 is listed once. At 58.5 the
  // window 53.5–60 holds key frames only up to 58, so 0–60 is asked as well and no boundary is
  // made.
  const Case cases[] = {
      // One point is listed from 5 s before it (a seek may land late) to 30 s after.
      {{25.1}, {{0, 26, 0}, {26, 60, 26}}, {{20.1, 55.1}}},
      // Windows that would read more than the file: the whole file, once.
      {{20, 40.5}, {{0, 20, 0}, {20, 42, 20}, {42, 60, 42}}, {{0, 60}}},
      // Two points that find the same key frame make one boundary.
      {{3.1, 3.9}, {{0, 4, 0}, {4, 60, 4}}, {{0, 60}}},
      // After the last key frame there is none to split at.
      {{58.5}, {{0, 60, 0}}, {{53.5, 60}, {0, 60}}},
  };
  // A fresh `asked` per case, so each case's windows are compared alone.
  for (const auto& c : cases) {
    Windows asked;
    const auto plan = plan_split_parts(mp4, c.points, keys_every_two_seconds(asked));
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->segments, c.parts) << c.points.front();
    EXPECT_EQ(asked, c.asked) << c.points.front();
    EXPECT_DOUBLE_EQ(plan->output_duration, 60);
    EXPECT_TRUE(plan->cuts.empty());
  }
  // Sound is split at the points themselves, without asking for key frames.
  Windows asked;
  // With no video stream the points 5.5 and 30 become boundaries as they stand, and the packet
  // source is never called.
  const auto sound = plan_split_parts(media("/v/a.mp3", {stream_info(0, StreamKind::Audio, "mp3")}),
                                      {5.5, 30}, keys_every_two_seconds(asked));
  ASSERT_TRUE(sound.ok());
  EXPECT_EQ(sound->segments, (std::vector<PlanSegment>{{0, 5.5, 0}, {5.5, 30, 5.5}, {30, 60, 30}}));
  EXPECT_TRUE(asked.empty());
}

// A split's plan says every reason in its place, what reading the source found first.
TEST(SplitParts, NotesSayWhatReadingTheSourceFoundFirst) {
  // The source's stated length (75 s) is longer than the 60 s the probe found. That is what makes
  // the early-end note come first in every plan below.
  SourceFindings found;
  found.stated_length = 75;
  const std::string early = early_end_note(60, 75);
  struct Case {
    MediaInfo source;
    std::vector<double> points;
    std::vector<std::string> notes;
  };
  // After the early-end note come the notes in the order of the points that caused them. 3.1 and
  // 3.9 share key frame 4, and 58.5 has no later key frame. An MP3 gets the packet-cut note its
  // codec is given.
  const Case cases[] = {
      {media("/v/a.mp4", {stream_info(0, StreamKind::Video, "h264")}),
       {3.1, 3.9, 58.5},
       {early, shared_key_frame_note(), no_later_key_frame_note(58.5)}},
      {media("/v/a.mp3", {stream_info(0, StreamKind::Audio, "mp3")}),
       {5.5},
       {early, *packet_cut_note("mp3")}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<double, double>> asked;
    const auto plan = plan_split_parts(c.source, c.points, keys_every_two_seconds(asked), found);
    ASSERT_TRUE(plan.ok()) << c.source.path << ": " << plan.error();
    EXPECT_EQ(plan->notes, c.notes) << c.source.path;
  }
}

// split_part_args writes one part's copy command. The offset is the seek time minus the part's
// start (20.05 − 20 = 0.05, or 0 − 5 = −5 for sound), and -t is end minus start (42 − 20 = 22).
TEST(SplitParts, EachPartIsCopiedAsACutOfItsStretch) {
  const auto h264 = stream_info(0, StreamKind::Video, "h264");
  const auto aac = stream_info(1, StreamKind::Audio, "aac");
  const auto mp4 = media("/v/a.mp4", {h264, aac});
  SplitSave save;
  // The -i argument comes from save.source, not from the MediaInfo path. That is why the sound and
  // FLAC parts below still read file:/v/a.mp4.
  save.source = "file:/v/a.mp4";
  save.points = {20, 40.5};
  save.container = choose_output_container(mp4, ExportFormat::Same);
  ExportRequest request;
  save.selection = select_tracks(request, mp4.streams, save.container.family);
  // An MP4 part keeps the source's metadata, drops chapters, moves its index to the front and sets
  // -copypriorss:a 0. It also disables avoid_negative_ts, so the offset set before the input is
  // kept.
  EXPECT_EQ(split_part_args(save, mp4, {20, 20.05, 42, {}}, "file:/w/part-1.mp4"),
            (Args{"-itsoffset",
                  "0.050000",
                  "-ss",
                  "20.050",
                  "-i",
                  "file:/v/a.mp4",
                  "-map",
                  "0:0",
                  "-map",
                  "0:1",
                  "-c",
                  "copy",
                  "-map_chapters",
                  "-1",
                  "-map_metadata",
                  "0",
                  "-movflags",
                  "+faststart",
                  "-f",
                  "mp4",
                  "-copypriorss:a",
                  "0",
                  "-t",
                  "22.000000",
                  "-avoid_negative_ts",
                  "disabled",
                  "file:/w/part-1.mp4"}));

  // M2TS parts get their packet size; the time line starts at 0 in any case.
  const auto m2ts = media("/v/a.m2ts", {h264, aac});
  // The same streams under an .m2ts path choose the M2TS container. That alone switches the muxer
  // to mpegts and avoid_negative_ts to make_zero.
  save.container = choose_output_container(m2ts, ExportFormat::Same);
  ASSERT_TRUE(save.container.m2ts);
  save.selection = select_tracks(request, m2ts.streams, save.container.family);
  // Only the last nine words are compared, since the maps and copy options match the MP4 case.
  const auto args = split_part_args(save, m2ts, {0, 0.05, 20, {}}, "P");
  EXPECT_EQ(Args(args.end() - 9, args.end()),
            (Args{"-mpegts_m2ts_mode", "1", "-f", "mpegts", "-t", "20.000000", "-avoid_negative_ts",
                  "make_zero", "P"}));

  // Sound alone: every sound stream, nothing else, opened up to 5 s early.
  const auto sounds = media("/v/a.mka", {aac, stream_info(2, StreamKind::Audio, "aac")});
  // Two sound streams and no picture make a sound-only split. Its part maps the streams by their
  // own indices, 1 and 2, and gets the .mka container.
  save.sound_only = sound_only_split(sounds);
  ASSERT_TRUE(save.sound_only);
  save.container = choose_output_container(sounds, ExportFormat::Same);
  EXPECT_EQ(save.container.ext, "mka");
  save.selection = select_tracks(request, sounds.streams, save.container.family);
  // A seek time of 0 with a part start of 5 gives an offset of −5.000000. The first fourteen words
  // are checked, up to the dropped chapters.
  const auto sound_args = split_part_args(save, sounds, {5, 0, 60, {}}, "P");
  EXPECT_EQ(Args(sound_args.begin(), sound_args.begin() + 14),
            (Args{"-itsoffset", "-5.000000", "-ss", "0.000", "-i", "file:/v/a.mp4", "-map", "0:1",
                  "-map", "0:2", "-c", "copy", "-map_chapters", "-1"}));
  // FLAC parts are encoded again.
  const auto flac = media("/v/a.flac", {stream_info(0, StreamKind::Audio, "flac")});
  // For FLAC the codec word that follows the maps is flac, where the other containers have copy.
  save.container = choose_output_container(flac, ExportFormat::Same);
  save.selection = select_tracks(request, flac.streams, save.container.family);
  const auto flac_args = split_part_args(save, flac, {5, 0, 60, {}}, "P");
  EXPECT_EQ(Args(flac_args.begin() + 6, flac_args.begin() + 10),
            (Args{"-map", "0:0", "-c", "flac"}));
  // A cover picture is no picture to split.
  EXPECT_TRUE(sound_only_split(media("/v/a.m4a", {cover(0), aac})));
  EXPECT_FALSE(sound_only_split(media("/v/a.mp4", {h264})));
  EXPECT_FALSE(sound_only_split(media("/v/a.srt", {stream_info(0, StreamKind::Subtitle, "srt")})));
}

// A command line written as its words, one space apart.
Args words(const std::string& line) {
  // Splits on whitespace, so no expected word in these tests may itself hold a space.
  Args args;
  std::istringstream in(line);
  for (std::string word; in >> word;)
    args.push_back(word);
  return args;
}

// Parts in one run: each part's inputs stay its own, and what its output takes by input
// number follows them.
TEST(SplitParts, PartsInOneRunTakeFromTheirOwnInputs) {
  // parts_in_one_run joins several parts' command lines into one. Each later part's input numbers
  // are shifted by the inputs before it: after one input, 0:0 becomes 1:0 and -map_metadata 0
  // becomes 1.
  const std::string one_input = "-i S -map 0:0 -map 0:1 -map_chapters -1 -map_metadata 0 -t 20";
  const std::string two_inputs =
      "-t 9 -i S -i S -map 0:0 -map 1:1 -map 1:t? -map -1:s "
      "-map_chapters 0";
  struct Case {
    const char* what;
    std::vector<Args> parts;
    std::optional<Args> one;
  };
  // In -map -1:s the minus negates the map and input 1 becomes 3 after two inputs, while
  // -map_chapters -1 stays -1. A filter graph, or a map with no input number, makes the joining
  // refuse with nullopt.
  const Case cases[] = {
      {"one input a part",
       {words(one_input + " P0"), words(one_input + " P1")},
       words(one_input + " P0 -i S -map 1:0 -map 1:1 -map_chapters -1 -map_metadata 1 -t 20 P1")},
      {"video through an input of its own, streams left out, chapters kept",
       {words(two_inputs + " P0"), words(two_inputs + " P1")},
       words(two_inputs + " P0 -t 9 -i S -i S -map 2:0 -map 3:1 -map 3:t? -map -3:s "
                          "-map_chapters 2 P1")},
      {"a filter graph names its inputs itself",
       {words("-i S -map 0:0 P0"), words("-i S -filter_complex [0:a]volume=0[a] -map [a] P1")},
       std::nullopt},
      {"a map that names no input", {words("-i S -map x:0 P0")}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parts_in_one_run(c.parts), c.one) << c.what;
}

// choose_output_container picks the extension and muxer from the file and the asked format.
TEST(OutputContainer, SplitAndJoinContainers) {
  const auto h264 = stream_info(0, StreamKind::Video, "h264");
  const auto aac = stream_info(1, StreamKind::Audio, "aac");
  const auto mp3 = stream_info(0, StreamKind::Audio, "mp3");
  struct Case {
    MediaInfo info;
    ExportFormat format;
    std::string ext;
    std::string muxer;
  };
  // Two sound streams and no picture leave MP4 for mka/matroska. A cover with AAC keeps m4a on the
  // ipod muxer, and a data-only MP4 stays mp4.
  const Case cases[] = {
      {media("/v/a.mkv", {h264, aac}), ExportFormat::Same, "mkv", "matroska"},
      {media("/v/a.mkv", {h264, aac}), ExportFormat::Mp4, "mp4", "mp4"},
      {media("/v/a.mp3", {mp3}), ExportFormat::Same, "mp3", "mp3"},
      {media("/v/a.mp3", {mp3}), ExportFormat::Mkv, "mkv", "matroska"},
      {media("/v/a.mp4", {aac, stream_info(1, StreamKind::Audio, "ac3")}), ExportFormat::Same,
       "mka", "matroska"},
      // A cover picture does not make a video.
      {media("/v/a.m4a", {cover(0), stream_info(1, StreamKind::Audio, "aac")}), ExportFormat::Same,
       "m4a", "ipod"},
      {media("/v/a.mp4", {stream_info(0, StreamKind::Data, "bin")}), ExportFormat::Same, "mp4",
       "mp4"},
  };
  for (const auto& c : cases) {
    const auto container = choose_output_container(c.info, c.format);
    EXPECT_EQ(container.ext, c.ext) << c.info.path << " " << c.ext;
    EXPECT_EQ(container.muxer, c.muxer) << c.info.path << " " << c.ext;
  }
}

// join_args writes the command that copies the files named in a concat list into the result.
TEST(JoinArgs, StreamsRotationAndMuxer) {
  const auto h264 = stream_info(0, StreamKind::Video, "h264");
  const auto subs = stream_info(1, StreamKind::Subtitle, "mov_text");
  const auto aac = stream_info(2, StreamKind::Audio, "aac");
  const auto first = media("/v/a.mp4", {rotated(h264, 90), subs, aac, cover(3)});
  const auto mp4 = choose_output_container(first, ExportFormat::Same);
  // Only the video (0) and the sound (2) are mapped, so the subtitles (1) and the cover (3) stay
  // out. The stored clockwise 90 is written as rotate=270, that is 360 minus the turn.
  EXPECT_EQ(join_args(first, mp4, "file:/w/join.ffconcat", "file:/w/result.mp4"),
            (Args{"-copyts",
                  "-f",
                  "concat",
                  "-safe",
                  "0",
                  "-i",
                  "file:/w/join.ffconcat",
                  "-map",
                  "0:0",
                  "-map",
                  "0:2",
                  "-metadata:s:v:0",
                  "rotate=270",
                  "-c",
                  "copy",
                  "-map_chapters",
                  "-1",
                  "-movflags",
                  "+faststart",
                  "-f",
                  "mp4",
                  "file:/w/result.mp4"}));
  // The list's own time line is kept where the first file's edit list may hide what comes
  // before its start: pictures, or the sound's priming where it hides no picture; the tool's
  // where the file has no edit list.
  MediaInfo hiding = first;
  // For this MP4, -copyts leads whether the start hides pictures or not. Only the Matroska format
  // name below drops it, so the line starts with the concat -f.
  hiding.hides_video_start = true;
  EXPECT_EQ(join_args(hiding, mp4, "l", "r").front(), "-copyts");
  MediaInfo showing = first;
  showing.hides_video_start = false;
  EXPECT_EQ(join_args(showing, mp4, "l", "r").front(), "-copyts");
  // Format is set by hand, since media() always gives the MP4 family's name.
  auto matroska = media("/v/a.mkv", {h264, aac});
  matroska.format = "matroska,webm";
  EXPECT_EQ(
      join_args(matroska, choose_output_container(matroska, ExportFormat::Same), "l", "r").front(),
      "-f");
  // The note is said whichever file holds subtitles.
  const auto plain = media("/v/b.mp4", {h264, aac});
  EXPECT_EQ(join_subtitle_note({first, plain}),
            "Subtitle tracks aren't joined (only video and sound).");
  EXPECT_EQ(join_subtitle_note({plain, first}),
            "Subtitle tracks aren't joined (only video and sound).");
  EXPECT_EQ(join_subtitle_note({plain, plain}), std::nullopt);

  struct Case {
    std::int32_t rotation;
    ExportFormat format;
    Args rotation_args;  // after the maps
  };
  // 180 stays 180 and 270 becomes 90. No turn writes no metadata, and a Matroska result gets none
  // either.
  const Case cases[] = {
      {180, ExportFormat::Same, {"-metadata:s:v:0", "rotate=180"}},
      {270, ExportFormat::Same, {"-metadata:s:v:0", "rotate=90"}},
      {0, ExportFormat::Same, {}},
      {90, ExportFormat::Mkv, {}},
  };
  for (const auto& c : cases) {
    const auto file = media("/v/b.mp4", {rotated(h264, c.rotation), aac});
    const auto args = join_args(file, choose_output_container(file, c.format), "l", "r");
    const Args head = {"-copyts", "-f",   "concat", "-safe", "0",  "-i",
                       "l",       "-map", "0:0",    "-map",  "0:1"};
    EXPECT_EQ(Args(args.begin(), args.begin() + 11), head) << c.rotation;
    EXPECT_EQ(
        Args(args.begin() + 11, args.begin() + 11 + static_cast<long>(c.rotation_args.size())),
        c.rotation_args)
        << c.rotation;
    // The word right after the maps, or after the rotation pair, must be the codec option.
    EXPECT_EQ(args[11 + c.rotation_args.size()], "-c") << c.rotation;
  }
  // Only the first real video's rotation counts.
  const auto later =
      media("/v/c.mkv", {h264, rotated(stream_info(1, StreamKind::Video, "h264"), 90)});
  const auto later_args = join_args(later, mp4, "l", "r");
  EXPECT_EQ(std::count(later_args.begin(), later_args.end(), "-metadata:s:v:0"), 0);

  // As with split parts, M2TS adds its packet-size mode before the mpegts muxer.
  const auto m2ts = media("/v/a.m2ts", {h264});
  const auto args = join_args(m2ts, choose_output_container(m2ts, ExportFormat::Same), "l", "r");
  EXPECT_EQ(Args(args.end() - 5, args.end()),
            (Args{"-mpegts_m2ts_mode", "1", "-f", "mpegts", "r"}));

  struct Count {
    std::size_t files;
    std::string error;
  };
  // Fewer than 2 files and more than 100 are refused; 2 and 100 pass with no error.
  for (const auto& c : {Count{0, "Choose at least one more video to join."},
                        Count{1, "Choose at least one more video to join."}, Count{2, ""},
                        Count{100, ""}, Count{101, "Up to 100 videos can be joined at once."}}) {
    const Status checked = check_join_count(c.files);
    EXPECT_EQ(checked ? "" : checked.error(), c.error) << c.files;
  }
}

// A file rewrapped before a join holds its video and sound alone, numbered from 0, in the
// result's container with the result's video unit where the container takes one.
TEST(JoinArgs, RewrapsCopyTheTracksAloneIntoTheResultsContainer) {
  // rewrap_args copies one input's video and sound into the join's container before the join.
  // rewrapped_info describes that copy for join_args.
  const auto h264 = stream_info(0, StreamKind::Video, "h264");
  const auto subs = stream_info(1, StreamKind::Subtitle, "subrip");
  const auto aac = stream_info(2, StreamKind::Audio, "aac");
  const auto file = media("/v/b.mkv", {rotated(h264, 90), subs, aac, cover(3)});
  JoinLayout layout;
  layout.container = mp4_container();
  layout.video_timescale = 15360;
  // MP4 takes the layout's video timescale (15360); Matroska, further down, gets no such option.
  EXPECT_EQ(
      rewrap_args(file, layout, 1, "file:/v/b.mkv", "file:/w/input-1.mp4"),
      (Args{"-i", "file:/v/b.mkv", "-map", "0:0", "-map", "0:2", "-c", "copy", "-map_chapters",
            "-1", "-video_track_timescale", "15360", "-f", "mp4", "file:/w/input-1.mp4"}));
  // A file whose decoding times the layout moves earlier has them moved by its own frames.
  layout.earlier_decoding = {0, 2};
  // earlier_decoding is read by the file's position in the join. Position 1 holds 2, so its
  // decoding times move back two frame durations. Position 0 holds 0 and gets no bitstream filter.
  EXPECT_EQ(rewrap_args(file, layout, 1, "in", "out.mp4"),
            (Args{"-i", "in", "-map", "0:0", "-map", "0:2", "-c", "copy", "-map_chapters", "-1",
                  "-bsf:v", "setts=dts=DTS-2*DURATION", "-video_track_timescale", "15360", "-f",
                  "mp4", "out.mp4"}));
  EXPECT_EQ(rewrap_args(file, layout, 0, "in", "out.mp4"),
            (Args{"-i", "in", "-map", "0:0", "-map", "0:2", "-c", "copy", "-map_chapters", "-1",
                  "-video_track_timescale", "15360", "-f", "mp4", "out.mp4"}));
  layout.earlier_decoding.clear();
  layout.container = matroska_container();
  EXPECT_EQ(rewrap_args(file, layout, 1, "in", "out"),
            (Args{"-i", "in", "-map", "0:0", "-map", "0:2", "-c", "copy", "-map_chapters", "-1",
                  "-f", "matroska", "out"}));
  // The join's command line reads the copy's streams, the first one's turn kept.
  const MediaInfo copy = rewrapped_info(file);
  // The copy keeps only video and sound, renumbered 0 and 1 in order. The video's clockwise 90
  // turn is kept, so the join still writes rotate=270.
  ASSERT_EQ(copy.streams.size(), 2u);
  EXPECT_EQ(copy.streams[0].index, 0u);
  EXPECT_EQ(copy.streams[0].rotation_cw, 90);
  EXPECT_EQ(copy.streams[1].index, 1u);
  EXPECT_EQ(copy.streams[1].codec, "aac");
  const auto args = join_args(copy, mp4_container(), "l", "r");
  EXPECT_EQ(Args(args.begin() + 7, args.begin() + 13),
            (Args{"-map", "0:0", "-map", "0:1", "-metadata:s:v:0", "rotate=270"}));
}

// check_clip_options returns the first failing check's text. ClipOptions is {from, to, width, fps,
// sound}.
TEST(ClipOptions, ChecksInOrder) {
  const auto video = media("/v/a.mp4", {stream_info(0, StreamKind::Video, "h264")}, 60);
  const auto unknown_length = media("/v/a.mp4", {stream_info(0, StreamKind::Video, "h264")}, 0);
  const auto sound = media("/v/a.m4a", {cover(0), stream_info(1, StreamKind::Audio, "aac")});
  struct Case {
    ClipOptions clip;
    bool gif;
    const MediaInfo* source;
    std::string error;
  };
  // 10 to 10.1 is refused and 10 to 10.2 accepted; NaN, infinite or reversed marks ask for marks
  // too. A start below 0 is outside. On a 60 s file an end of 60.5 passes but 60.6 does not.
  const std::string mark = "Mark a start and an end for the clip first.";
  const std::string outside = "The clip is outside the video.";
  const std::string size = "Choose a size between 160 and 1920 pixels wide.";
  const std::string fps = "Choose 5 to 30 frames per second.";
  // A duration of 0 reads as unknown, so 5000 to 5010 is not outside. The length caps are 30 s for
  // GIFs and 300 s for clips. The 5 to 30 frames-per-second range is only checked for GIFs: a clip
  // at 2 passes.
  const Case cases[] = {
      {{1, 5, 480, 12, true}, true, &video, ""},
      {{1, 5, 480, 12, true}, true, &sound, "This file has no picture to make a clip from."},
      // The picture check comes first.
      {{kNan, 5, 1, 1, true}, true, &sound, "This file has no picture to make a clip from."},
      {{10, 10.1, 480, 12, true}, true, &video, mark},
      {{10, 10.2, 480, 12, true}, true, &video, ""},
      {{kNan, 5, 480, 12, true}, false, &video, mark},
      {{1, kInf, 480, 12, true}, false, &video, mark},
      {{5, 1, 480, 12, true}, false, &video, mark},
      {{-0.5, 5, 480, 12, true}, false, &video, outside},
      {{50, 60.5, 480, 12, true}, true, &video, ""},
      {{50, 60.6, 480, 12, true}, true, &video, outside},
      {{5000, 5010, 480, 12, true}, true, &unknown_length, ""},
      {{0, 30, 480, 12, true}, true, &unknown_length, ""},
      // 33.1 - 3.1 is a little over 30 in binary.
      {{3.1, 33.1, 480, 12, true}, true, &unknown_length, ""},
      {{0, 30.01, 480, 12, true}, true, &unknown_length, "A GIF can be at most 30 seconds long."},
      {{0, 300, 480, 12, true}, false, &unknown_length, ""},
      {{0, 300.5, 480, 12, true},
       false,
       &unknown_length,
       "A clip can be at most 300 seconds long."},
      {{1, 5, 160, 12, true}, true, &video, ""},
      {{1, 5, 1920, 12, true}, false, &video, ""},
      {{1, 5, 159, 12, true}, true, &video, size},
      {{1, 5, 1921, 12, true}, false, &video, size},
      {{1, 5, 480, 2, true}, false, &video, ""},
      {{1, 5, 480, 2, true}, true, &video, fps},
      {{1, 5, 480, 5, true}, true, &video, ""},
      {{1, 5, 480, 30, true}, true, &video, ""},
      {{1, 5, 480, 31, true}, true, &video, fps},
  };
  // An empty expected text stands for success.
  for (const auto& c : cases) {
    const Status checked = check_clip_options(c.clip, c.gif, *c.source);
    EXPECT_EQ(checked ? "" : checked.error(), c.error)
        << c.clip.from << "-" << c.clip.to << " w" << c.clip.width << " fps" << c.clip.fps
        << (c.gif ? " gif" : " clip");
  }
}

// clip_engine_options returns ordered key and value pairs: common settings first, then the filter
// graph, the muxer and the codecs.
TEST(ClipEncoding, EngineOptionsInOrder) {
  // The output path's percent sign is passed on as it stands. Start and end carry three decimals,
  // 3 becoming 3.000.
  const std::vector<std::pair<std::string, std::string>> common = {
      {"terminal", "no"},
      {"msg-level", "all=no"},
      {"config", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"osc", "no"},
      {"input-default-bindings", "no"},
      {"access-references", "no"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"sid", "no"},
      {"hwdec", "no"},
      {"idle", "no"},
      {"keep-open", "no"},
      {"hr-seek", "yes"},
      {"start", "3.000"},
      {"end", "5.500"},
      {"o", "/w/100%/clip.gif"},
  };
  // A GIF samples at the asked fps (12), scales with lanczos to at most 480 wide and builds a
  // palette per frame. It turns sound off even though sound was asked for.
  const ClipOptions clip{3, 5.5, 480, 12, true};
  const auto gif = clip_engine_options("/w/100%/clip.gif", clip, std::nullopt, 0);
  auto expected = common;
  expected.insert(expected.end(),
                  {{"vf",
                    "lavfi=[fps=12,scale='min(iw,480)':-2:flags=lanczos,split[a][b];[a]palettegen="
                    "stats_mode=single[p];[b][p]paletteuse=new=1:dither=bayer:bayer_scale=5]"},
                   {"of", "gif"},
                   {"ovc", "gif"},
                   {"audio", "no"}});
  EXPECT_EQ(gif, expected);

  // The first profile is x264 into MP4 with AAC, and the last is VP8 into WebM with Opus.
  const auto profiles = encoder_profiles();
  ASSERT_EQ(profiles.front(), (EncoderProfile{"libx264", "mp4", "mp4", "aac"}));
  ASSERT_EQ(profiles.back(), (EncoderProfile{"libvpx", "webm", "webm", "libopus"}));
  struct Case {
    EncoderProfile profile;
    std::uint32_t width;
    bool sound;
    std::string encoder_options;
  };
  // x264 uses a quality setting and VP8 a fixed 1.5 Mbit/s. Other encoders get a bit rate by
  // width: 3 Mbit/s for 481 to 720, 5 for up to 1280 and 8 for 1281.
  const Case cases[] = {
      {profiles.front(), 480, true, "crf=23,preset=veryfast"},
      {profiles.back(), 480, false, "b=1500000,deadline=realtime,cpu-used=8"},
      {{"h264_nvenc", "mp4", "mp4", "aac"}, 481, true, "b=3000000"},
      {{"h264_qsv", "mp4", "mp4", "aac"}, 720, true, "b=3000000"},
      {{"h264_vaapi", "mp4", "mp4", "aac"}, 1280, false, "b=5000000"},
      {{"h264_nvenc", "mp4", "mp4", "aac"}, 1281, true, "b=8000000"},
  };
  for (const auto& c : cases) {
    // The fps of 2 never reaches a clip's graph, which scales with bicubic and converts to
    // yuv420p. Sound adds the profile's sound encoder at 128 kbit/s, otherwise sound is turned
    // off.
    const ClipOptions options{3, 5.5, c.width, 2, c.sound};
    auto want = common;
    want.back().second = "/w/clip.mp4";
    want.insert(want.end(), {{"vf", "lavfi=[scale='min(iw," + std::to_string(c.width) +
                                        ")':-2:flags=bicubic,format=yuv420p]"},
                             {"of", c.profile.muxer},
                             {"ovc", c.profile.video_encoder},
                             {"ovcopts", c.encoder_options}});
    if (c.sound) {
      want.insert(want.end(), {{"oac", c.profile.audio_encoder}, {"oacopts", "b=128000"}});
    } else {
      want.emplace_back("audio", "no");
    }
    EXPECT_EQ(clip_engine_options("/w/clip.mp4", options, c.profile, 0), want)
        << c.profile.video_encoder << " " << c.width;
  }
}

// The engine turns a stored quarter turn after the filter, so the filter scales the stored
// height, which becomes the shown width.
TEST(ClipEncoding, ShownWidthOfTurnedPictures) {
  // clip_filter_graph takes the stored clockwise rotation. A quarter turn, 90 or 270, swaps which
  // stored side is capped, while 0 and 180 leave it as it is.
  const ClipOptions clip{0, 2, 320, 10, false};
  struct Case {
    std::int32_t rotation;
    bool gif;
    std::string graph;
  };
  // For the turned GIF only the scale term changes; the fps and palette steps stay as in the
  // unturned graph.
  const Case cases[] = {
      {0, false, "lavfi=[scale='min(iw,320)':-2:flags=bicubic,format=yuv420p]"},
      {180, false, "lavfi=[scale='min(iw,320)':-2:flags=bicubic,format=yuv420p]"},
      {90, false, "lavfi=[scale=-2:'min(ih,320)':flags=bicubic,format=yuv420p]"},
      {270, false, "lavfi=[scale=-2:'min(ih,320)':flags=bicubic,format=yuv420p]"},
      {90, true,
       "lavfi=[fps=10,scale=-2:'min(ih,320)':flags=lanczos,split[a][b];[a]palettegen=stats_mode="
       "single[p];[b][p]paletteuse=new=1:dither=bayer:bayer_scale=5]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clip_filter_graph(clip, c.gif, c.rotation), c.graph) << c.rotation;
}

// clip_label writes the start as hours-minutes-seconds after the given word.
TEST(ClipEncoding, LabelsByTheStart) {
  struct Case {
    std::string word;
    double from;
    std::string label;
  };
  // Seconds are cut, not rounded: 3725.9 is 1 h 2 min 5 s and 59.999 stays 59. Negative and NaN
  // starts read as zero, and 360000 s gives three hour digits.
  const Case cases[] = {
      {"clip", 3725.9, "clip 01-02-05"},  {"GIF", 0, "GIF 00-00-00"},
      {"GIF", -3, "GIF 00-00-00"},        {"clip", 59.999, "clip 00-00-59"},
      {"clip", 360000, "clip 100-00-00"}, {"clip", kNan, "clip 00-00-00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clip_label(c.word, c.from), c.label) << c.from;
}

}  // namespace
}  // namespace zuvan
