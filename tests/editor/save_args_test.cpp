// What a video or sound save decides before it runs: container, notes, refusals, shape, cut
// times and the command lines of its runs.
#include <gtest/gtest.h>

#include "editor/model/sound_save.h"
#include "editor/model/stream_args.h"
#include "editor/model/video_save.h"
#include "support/edit_records.h"

namespace zuvan {
namespace {

using Args = std::vector<std::string>;

// Joins two argument lists; the left list is taken by value, so a + b leaves both operands
// unchanged.
Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using testing::stream_info;

// Every test source lasts 60 s; the default format string is the one ffprobe gives the MP4 family.
MediaInfo media(std::string path, std::vector<StreamInfo> streams,
                std::string format = "mov,mp4,m4a,3gp,3g2,mj2") {
  MediaInfo m;
  m.path = std::move(path);
  m.format = std::move(format);
  m.duration = 60;
  m.streams = std::move(streams);
  return m;
}

// output_duration sums the kept lengths, and whole holds only for a single segment from 0 to 60;
// for {0, 10} and {20, 60} the output lasts 10 + 40 = 50 s and whole is false.
EditPlan plan(std::vector<PlanSegment> segments, std::vector<TimeRange> mutes = {}) {
  EditPlan p;
  p.segments = std::move(segments);
  p.mutes = std::move(mutes);
  p.duration = 60;
  for (const auto& s : p.segments)
    p.output_duration += s.end - s.start;
  p.whole = p.segments.size() == 1 && p.segments[0].start == 0 && p.segments[0].end == 60;
  return p;
}

ExportRequest request(std::string path, int rotate = 0) {
  ExportRequest r;
  r.path = std::move(path);
  r.rotate = rotate;
  return r;
}

// A video stream at index 0 and a sound stream at index 1, the plainest source these tests use.
const std::vector<StreamInfo> kH264Aac = {stream_info(0, StreamKind::Video, "h264"),
                                          stream_info(1, StreamKind::Audio, "aac")};

TEST(VideoSave, ContainerNotesAndRefusals) {
  const EditPlan whole = plan({{0, 60, 0}});
  const EditPlan cut_with_mute = plan({{0, 10, 0}, {20, 60, 20}}, {{30, 32}});
  // The mute lies wholly in the removed stretch [10, 20]: nothing is re-encoded.
  const EditPlan removed_mute = plan({{0, 10, 0}, {20, 60, 20}}, {{12, 14}});
  // A raw stream carries the raw flag and its codec as format; paired with raw_as_mkv it shows
  // that a raw source gives mp4 even when MKV is asked for.
  auto raw = media("/v/stream.h264", {stream_info(0, StreamKind::Video, "h264")}, "h264");
  raw.raw = true;
  // An explicit MKV request overrides the type of the WebM path.
  auto mkv_request = request("/v/clip.webm");
  mkv_request.format = ExportFormat::Mkv;
  auto raw_as_mkv = request("/v/stream.h264");
  raw_as_mkv.format = ExportFormat::Mkv;
  struct Case {
    const char* what;
    ExportRequest request;
    MediaInfo media;
    EditPlan plan;
    std::string ext;  // or the refusal
    std::vector<std::string> notes;
  };
  const std::string rotation_note = "Rotation is stored in MP4 files, so the result is an MP4.";
  const std::string mkv_note =
      "This file type can't take the re-encoded sound, so the result is an MKV.";
  // The cases go both ways: the turned Matroska source becomes MP4 with a note, but VP9 can't go
  // there and is refused; the sound codecs MP4 can't hold are named together in one refusal; a
  // mute in a kept stretch of a WebM source re-encodes the sound and moves the result to MKV,
  // while a mute only in removed time keeps AAC copied, which WebM refuses; a rotation of 45 is
  // refused before any container check.
  const Case cases[] = {
      {"a rotated Matroska source",
       request("/v/clip.mkv", 90),
       media("/v/clip.mkv", kH264Aac),
       whole,
       "mp4",
       {rotation_note}},
      {"a rotated VP9 source",
       request("/v/clip.mkv", 90),
       media("/v/clip.mkv", {stream_info(0, StreamKind::Video, "vp9")}),
       whole,
       "VP9 can't be stored in MP4 files. Choose MKV instead (rotation then can't be saved).",
       {}},
      {"HEVC and DTS into MP4",
       request("/v/a.mp4"),
       media("/v/a.mp4",
             {stream_info(0, StreamKind::Video, "hevc"), stream_info(1, StreamKind::Audio, "dts"),
              stream_info(2, StreamKind::Audio, "truehd")}),
       whole,
       "DTS and TRUEHD can't be stored in MP4 files. Choose MKV instead.",
       {}},
      {"mutes on a WebM source",
       request("/v/clip.webm"),
       media("/v/clip.webm",
             {stream_info(0, StreamKind::Video, "vp9"), stream_info(1, StreamKind::Audio, "aac")}),
       cut_with_mute,
       "mkv",
       {mkv_note}},
      {"WebM without mutes can't copy AAC",
       request("/v/clip.webm"),
       media("/v/clip.webm",
             {stream_info(0, StreamKind::Video, "vp9"), stream_info(1, StreamKind::Audio, "aac")}),
       removed_mute,
       "AAC can't be stored in WEBM files. Choose MKV instead.",
       {}},
      {"PCM sound stays in a MOV file",
       request("/v/a.mov"),
       media("/v/a.mov", {stream_info(0, StreamKind::Video, "h264"),
                          stream_info(1, StreamKind::Audio, "pcm_s16be")}),
       removed_mute,
       "mov",
       {}},
      {"a raw stream is always MP4", raw_as_mkv, raw, whole, "mp4", {}},
      {"MKV asked for", mkv_request, media("/v/clip.webm", kH264Aac), whole, "mkv", {}},
      {"the request's checks first",
       request("/v/a.mp4", 45),
       media("/v/a.mp4", kH264Aac),
       whole,
       "Rotation must be 0, 90, 180 or 270 degrees.",
       {}},
  };
  // Each case prepares the save from the request, the source and the plan alone.
  for (const auto& c : cases) {
    const auto save = prepare_video_save(c.request, c.media, c.plan);
    // The extension and the refusal share one expected string, so a case that should fail but
    // succeeds still shows as a mismatch.
    EXPECT_EQ(save.ok() ? save->container.ext : save.error(), c.ext) << c.what;
    if (save.ok()) {
      // Notes are compared only for saves that went through.
      EXPECT_EQ(save->notes, c.notes) << c.what;
    }
  }
}

TEST(VideoSave, ShapeFollowsWhatLandsInTheResult) {
  // m, raw and with_text outlive the case table, which holds references to them.
  const auto m = media("/v/a.mkv", kH264Aac, "matroska,webm");
  auto raw = m;
  raw.raw = true;
  // A mov_text track in a Matroska source; the cases show it changes the shape only when part of
  // the file is cut away.
  auto with_text = m;
  with_text.streams.push_back(stream_info(2, StreamKind::Subtitle, "mov_text"));
  struct Case {
    const char* what;
    const MediaInfo& media;
    EditPlan plan;
    VideoShape shape;
    std::vector<TimeRange> result_mutes;
  };
  // Mutes are moved onto the result's time line: [14, 16] in a segment starting at 12 becomes [2,
  // 4]; a mute outside every kept segment is dropped, and a whole-file save keeps its times as
  // they are. A mute inside the one segment, a text track to convert or more than one segment each
  // lead to Pieces.
  const Case cases[] = {
      {"a raw stream", raw, plan({{0, 60, 0}}), VideoShape::RawConversion, {}},
      {"nothing removed, with a mute",
       m,
       plan({{0, 60, 0}}, {{3, 6}}),
       VideoShape::WholeFile,
       {{3, 6}}},
      {"one kept segment", m, plan({{12, 30, 12.3}}), VideoShape::OneSegment, {}},
      {"one kept segment and a mute in it",
       m,
       plan({{12, 30, 12.3}}, {{14, 16}}),
       VideoShape::Pieces,
       {{2, 4}}},
      {"one kept segment and a mute outside it",
       m,
       plan({{12, 30, 12.3}}, {{40, 50}}),
       VideoShape::OneSegment,
       {}},
      // A converted track could not be held to the stretch: a piece copies it first.
      {"one kept segment with a text track to convert",
       with_text,
       plan({{12, 30, 12.3}}),
       VideoShape::Pieces,
       {}},
      {"the whole file with a text track to convert",
       with_text,
       plan({{0, 60, 0}}),
       VideoShape::WholeFile,
       {}},
      {"three kept segments",
       m,
       plan({{0, 5, 0}, {10, 15, 10}, {20, 25, 20}}),
       VideoShape::Pieces,
       {}},
  };
  for (const auto& c : cases) {
    // Each save asks for the source's own path and so its own file type.
    const auto save = prepare_video_save(request(c.media.path), c.media, c.plan);
    ASSERT_TRUE(save.ok()) << c.what << ": " << save.error();
    // The shape is judged from the source, the plan and the prepared save together.
    EXPECT_EQ(video_shape(c.media, c.plan, *save), c.shape) << c.what;
    EXPECT_EQ(save->result_mutes, c.result_mutes) << c.what;
  }
}

TEST(VideoSave, CutStartTimes) {
  // Only this video is flagged with B-frames; plain has none.
  auto b_frames = stream_info(0, StreamKind::Video, "h264");
  b_frames.has_b_frames = true;
  const auto mkv = media("/v/a.mkv", {b_frames}, "matroska,webm");
  const auto mp4 = media("/v/a.mp4", {b_frames}, "mov,mp4,m4a,3gp,3g2,mj2");
  const auto plain = media("/v/a.mkv", kH264Aac, "matroska,webm");
  // Seeks by presentation time, as MP4's: ffmpeg takes them back for none of its video.
  const auto nut = media("/v/a.nut", {b_frames}, "nut");
  struct Case {
    const MediaInfo& media;
    double start;
    std::optional<double> next;
    const char* seek;
  };
  // Read as offsets from the start 12: without B-frames +0.05 whether or not the next key frame is
  // known; with B-frames +0.02 in MP4 and NUT, and in Matroska +0.15 when the next key frame is
  // known and +0.18 when it is not.
  const Case cases[] = {
      {mkv, 12.0, 12.04, "12.150"},  {mp4, 12.0, 12.04, "12.020"}, {plain, 12.0, {}, "12.050"},
      {plain, 12.0, 14.0, "12.050"}, {mkv, 12.0, {}, "12.180"},    {nut, 12.0, 12.04, "12.020"},
  };
  for (const auto& c : cases) {
    // seconds_arg writes three decimals, so the comparison is on the text ffmpeg receives.
    EXPECT_EQ(seconds_arg(cut_start_time(c.start, c.next, c.media)), c.seek)
        << c.media.format << " " << c.start;
  }
  // 12.0004, under a millisecond past 12, does not count as after it, so the next key frame found
  // is 12.04.
  EXPECT_EQ(next_key_frame({0, 12, 12.0004, 12.04, 14}, 12), 12.04);
  // With no key frame after the time, the answer is empty.
  EXPECT_EQ(next_key_frame({0, 12}, 12), std::nullopt);
}

// MP4-family and Matroska files seek to the key frame asked for; others (MPEG-TS here) and
// sound alone are opened up to 5 s early, and what comes before the stretch is left out.
TEST(VideoSave, WhereEachStretchIsOpened) {
  // Segment 1 starts on the key frame at 12; segment 0 starts at the file's start.
  EditPlan cut = plan({{0, 5, 0}, {12, 30, 12.3}});
  cut.key_frames = {0, 12, 14};
  const auto mp4 = media("/v/a.mp4", kH264Aac);
  const auto ts = media("/v/a.ts", kH264Aac, "mpegts");
  const auto sound = media("/v/a.m4a", {kH264Aac[1]});
  struct Case {
    const MediaInfo& media;
    std::size_t n;
    double seek;
    bool before_key_frame;
  };
  // MPEG-TS segment 1 opens at 12 − 5 = 7 and is marked as opened before its key frame; sound
  // alone also opens at 7 but is not marked; segment 0 can't open earlier than 0.
  const Case cases[] = {
      {mp4, 1, 12.05, false}, {ts, 1, 7, true},     {ts, 0, 0, false},
      {sound, 1, 7, false},   {sound, 0, 0, false},
  };
  for (const auto& c : cases) {
    const CutStretch stretch = cut_stretch(c.media, cut, c.n);
    EXPECT_NEAR(stretch.seek, c.seek, 1e-9) << c.media.format << " " << c.n;
    EXPECT_EQ(stretch.before_key_frame, c.before_key_frame) << c.media.format << " " << c.n;
    // Whatever the seek, the stretch keeps the segment's own start.
    EXPECT_EQ(stretch.start, cut.segments[c.n].start);
  }
  const auto save = prepare_video_save(request("/v/a.ts"), ts, cut);
  ASSERT_TRUE(save.ok()) << save.error();
  // A one-segment save of the TS stretch opened 5 s early.
  const auto args = one_segment_args(*save, request("/v/a.ts"), ts, "file:/v/a.ts",
                                     cut_stretch(ts, cut, 1), {}, "file:/w/r.ts");
  // With the input opened at 7, -itsoffset −5 shifts its times back by those 5 s, so the segment's
  // start at 12 lands on 0.
  EXPECT_EQ(Args(args.begin(), args.begin() + 4),
            (Args{"-itsoffset", "-5.000000", "-ss", "7.000"}));
  // The stretch lasts 30 − 12 = 18 s; the TS cut holds both sound and video with -copypriorss and
  // ends with make_zero, where the MP4 cuts below use disabled.
  EXPECT_EQ(Args(args.end() - 9, args.end()),
            (Args{"-copypriorss:a", "0", "-copypriorss:v", "0", "-t", "18.000000",
                  "-avoid_negative_ts", "make_zero", "file:/w/r.ts"}));
}

TEST(VideoSave, RotationIsMetadataOfMp4Results) {
  auto turned = stream_info(0, StreamKind::Video, "h264");
  turned.rotation_cw = 90;
  // A source whose video already turns 90 degrees clockwise.
  const auto turned_mp4 = media("/v/a.mp4", {turned});
  struct Case {
    const MediaInfo& media;
    int rotate;
    ExportFormat format;
    Args args;
  };
  const auto upright = media("/v/a.mp4", kH264Aac);
  const auto sound = media("/v/a.mp4", {stream_info(0, StreamKind::Audio, "aac")});
  // The written value is the turn that undoes source and request together, (360 − (source +
  // request) mod 360) mod 360: 90 + 0 gives 270 and 90 + 270 gives 0. An upright source asked for
  // 0 gets no argument, and a file of sound alone gets none whatever the request.
  const Case cases[] = {
      {turned_mp4, 0, ExportFormat::Same, {"-metadata:s:v:0", "rotate=270"}},
      {turned_mp4, 270, ExportFormat::Same, {"-metadata:s:v:0", "rotate=0"}},
      {upright, 90, ExportFormat::Same, {"-metadata:s:v:0", "rotate=270"}},
      {upright, 180, ExportFormat::Same, {"-metadata:s:v:0", "rotate=180"}},
      {upright, 0, ExportFormat::Same, {}},
      // The source's own turn makes an MKV request an MP4, which keeps it.
      {turned_mp4, 0, ExportFormat::Mkv, {"-metadata:s:v:0", "rotate=270"}},
      {sound, 90, ExportFormat::Same, {}},
  };
  for (const auto& c : cases) {
    auto r = request(c.media.path, c.rotate);
    r.format = c.format;
    const auto save = prepare_video_save(r, c.media, plan({{0, 60, 0}}));
    ASSERT_TRUE(save.ok()) << save.error();
    EXPECT_EQ(rotation_args(*save, r), c.args) << c.rotate;
  }
}

TEST(VideoSave, CommandLinesOfEachShape) {
  // The source's own text track, which the MP4 result keeps.
  auto subs = stream_info(2, StreamKind::Subtitle, "mov_text");
  const auto m = media("/v/a.mp4", {kH264Aac[0], kH264Aac[1], subs});
  auto r = request("/v/a.mp4", 90);
  // One added subtitle file; its name supplies the language and title seen in tail.
  r.add_subs = {"/s/Movie.en.srt"};
  // The added file's copy in the work folder, which the runs read in its place.
  const std::vector<AddedSubtitle> added = {{0, "file:/w/added-0-0.srt"}};
  const EditPlan one = plan({{12, 30, 12.3}});
  const auto save = prepare_video_save(r, m, one);
  ASSERT_TRUE(save.ok()) << save.error();
  // Only the source's own text track is counted here, not the added one.
  EXPECT_EQ(save->kept_subtitles, 1u);
  // The added track follows the source's as subtitle 1, and rotate=270 undoes the requested 90.
  const Args tail = {"-metadata:s:s:1", "language=eng", "-metadata:s:s:1",   "title=Movie.en",
                     "-metadata:s:v:0", "rotate=270",   "file:/w/result.mp4"};
  // True when args ends with end; the middles of the lists vary between runs, so many checks look
  // only at the ends.
  const auto ends_with = [](const Args& args, const Args& end) {
    return args.size() >= end.size() && Args(args.end() - end.size(), args.end()) == end;
  };
  // The time line starts at the segment's start, 0.02 s before the seek; each stream is held
  // to the 18 s of the stretch. The subtitle track is read from a minute earlier (here the
  // file's start), so that a cue on screen at the start is there to be clipped.
  const Args limits = {"-bsf:s:0",
                       "noise=drop=lt(pts\\,0)*lte(pts+duration\\,0),setts=ts=max(TS\\,0):"
                       "duration=max(0\\,min(PTS+DURATION\\,18.000000/TB)-max(PTS\\,0))",
                       "-copypriorss:a",
                       "0",
                       "-t",
                       "18.000000",
                       "-avoid_negative_ts",
                       "disabled"};
  // A stretch from 12 to 30 opened at 12.02, with no B-frame details.
  const auto cut = one_segment_args(*save, r, m, "file:/v/a.mp4", {12, 12.02, 30, {}}, added,
                                    "file:/w/result.mp4");
  // Input 0 gives video and sound with -itsoffset 0.02, the gap between seek and start; input 1
  // gives the text track with −12, which puts the segment's start at 0; input 2 is the added file,
  // forced to be read as SRT.
  EXPECT_EQ(Args(cut.begin(), cut.begin() + 24),
            (Args{"-itsoffset", "0.020000",      "-ss",        "12.020",
                  "-i",         "file:/v/a.mp4", "-itsoffset", "-12.000000",
                  "-ss",        "0.000",         "-i",         "file:/v/a.mp4",
                  "-f",         "srt",           "-i",         "file:/w/added-0-0.srt",
                  "-map",       "0:0",           "-map",       "0:1",
                  "-map",       "1:2",           "-map",       "2:0"}));
  // The MP4 output options come first, then the limits on each stream, then the subtitle names and
  // the rotation.
  EXPECT_TRUE(ends_with(cut, Args{"-movflags", "+faststart", "-f", "mp4"} + limits + tail));
  // B-frames: the video is read through an input of its own that stops at its last packet,
  // and the pictures stored after the key frame that show before it are dropped.
  const auto b_frames = one_segment_args(*save, r, m, "file:/v/a.mp4", {12, 12.15, 30, {3, 29.9}},
                                         added, "file:/w/result.mp4");
  // Video runs 29.9 − 12 = 17.9 s through input 0 and sound comes from input 1, so the text track
  // and the added file move to inputs 2 and 3 and every map after the first shifts by one.
  EXPECT_EQ(Args(b_frames.begin(), b_frames.begin() + 32),
            (Args{"-itsoffset", "0.150000",      "-ss",        "12.150",
                  "-t",         "17.900000",     "-i",         "file:/v/a.mp4",
                  "-itsoffset", "0.150000",      "-ss",        "12.150",
                  "-i",         "file:/v/a.mp4", "-itsoffset", "-12.000000",
                  "-ss",        "0.000",         "-i",         "file:/v/a.mp4",
                  "-f",         "srt",           "-i",         "file:/w/added-0-0.srt",
                  "-map",       "0:0",           "-map",       "1:1",
                  "-map",       "2:2",           "-map",       "3:0"}));
  // between(n,1,3) drops the video's packets 1 to 3, counted from 0, right after the key frame.
  EXPECT_TRUE(ends_with(
      b_frames, Args{"-f", "mp4", "-bsf:v", "noise=drop=between(n\\,1\\,3)"} + limits + tail));
  // Video and sound alone of a file whose packets all hold their decoding times (MP4) are read
  // through one input as far as the later of their ends, each held to its own end by those
  // times (as the lengths would hold them, to the microsecond), in a cut and in a piece alike;
  // the cuts above, whose stretches do not say so, read the video through an input of its own.
  const auto plain = media("/v/a.mp4", kH264Aac);
  // No subtitles and no rotation, so video and sound alone decide the inputs.
  const auto plain_save = prepare_video_save(request("/v/a.mp4"), plain, one);
  ASSERT_TRUE(plain_save.ok()) << plain_save.error();
  // Builds a test that drops each packet whose decoding time, rounded to microseconds, is at or
  // past the given seconds; the commas are escaped for the filter syntax.
  const auto upto = [](const char* seconds) {
    return "gte(round(dts*tb*1000000)\\," + std::string("round(") + seconds + "*1000000))";
  };
  struct Together {
    const char* what;
    CutStretch stretch;
    Args opening;
    Args drops;  // with what holds the sound to the stretch's start
  };
  // In the first case the video ends at 29.9, 17.9 s after the start, and the sound at 30, so the
  // one input reads 18 s; in the second the stretch starts at the file's start, so no -ss or
  // -itsoffset is written and the input reads up to the video's 10.02.
  const Together together[] = {
      {"the video ends first",
       {12, 12.15, 30, {3, 29.9}, false, true},
       {"-itsoffset", "0.150000", "-ss", "12.150", "-t", "18.000000", "-i", "file:/v/a.mp4"},
       {"-bsf:v", "noise=drop=between(n\\,1\\,3)+" + upto("17.900000"), "-bsf:a",
        "noise=drop=" + upto("18.000000"), "-copypriorss:a", "0"}},
      {"the video ends after the sound, from the file's start",
       {0, 0, 10, {0, 10.02}, false, true},
       {"-t", "10.020000", "-i", "file:/v/a.mp4"},
       {"-bsf:v", "noise=drop=" + upto("10.020000"), "-bsf:a", "noise=drop=" + upto("10.000000")}},
  };
  for (const auto& c : together) {
    // With a single input both maps point at input 0 and every stream is copied.
    const Args after_maps = {"-map", "0:0",           "-map", "0:1",           "-c",
                             "copy", "-map_chapters", "-1",   "-map_metadata", "0"};
    const auto cut = one_segment_args(*plain_save, request("/v/a.mp4"), plain, "file:/v/a.mp4",
                                      c.stretch, {}, "file:/w/result.mp4");
    const Args cut_end = {"-avoid_negative_ts", "disabled", "file:/w/result.mp4"};
    // A cut is an MP4 with fast start; the piece below has the same body, written as MOV without
    // it.
    EXPECT_EQ(cut, (c.opening + after_maps + Args{"-movflags", "+faststart", "-f", "mp4"} +
                    c.drops + cut_end))
        << c.what;
    const auto piece =
        piece_args(*plain_save, plain, "file:/v/a.mp4", c.stretch, {}, "file:/w/piece-1.mov");
    const Args piece_end = {"-avoid_negative_ts", "disabled", "file:/w/piece-1.mov"};
    // The piece ends like the cut, with only its file type and its name changed.
    EXPECT_EQ(piece, (c.opening + after_maps + Args{"-f", "mov"} + c.drops + piece_end)) << c.what;
  }

  // The whole file needs no seek and no time limits: the source and the added file are the only
  // inputs.
  const auto whole = whole_file_args(*save, r, m, "file:/v/a.mp4", added, "file:/w/result.mp4");
  EXPECT_EQ(Args(whole.begin(), whole.begin() + 6),
            (Args{"-i", "file:/v/a.mp4", "-f", "srt", "-i", "file:/w/added-0-0.srt"}));
  EXPECT_TRUE(
      ends_with(whole, Args{"-map_metadata", "0", "-movflags", "+faststart", "-f", "mp4"} + tail));

  // An MP4 source's pieces are MOV files that copy its text track (the added file becomes
  // MP4's own kind there); no rotation, no names and no fast start in the pieces.
  EXPECT_EQ(
      piece_args(*save, m, "file:/v/a.mp4", {80, 80.05, 90, {}}, added, "file:/w/piece-1.mov"),
      (Args{"-itsoffset",
            "0.050000",
            "-ss",
            "80.050",
            "-i",
            "file:/v/a.mp4",
            "-itsoffset",
            "-59.950000",
            "-ss",
            "20.050",
            "-i",
            "file:/v/a.mp4",
            "-f",
            "srt",
            "-i",
            "file:/w/added-0-0.srt",
            "-map",
            "0:0",
            "-map",
            "0:1",
            "-map",
            "1:2",
            "-map",
            "2:0",
            "-c",
            "copy",
            "-c:s:1",
            "mov_text",
            "-map_chapters",
            "-1",
            "-map_metadata",
            "0",
            "-f",
            "mov",
            "-bsf:s:0",
            "noise=drop=lt(pts\\,0)*lte(pts+duration\\,0),setts=ts=max(TS\\,0):duration=max(0\\,"
            "min(PTS+DURATION\\,10.000000/TB)-max(PTS\\,0))",
            "-copypriorss:a",
            "0",
            "-t",
            "10.000000",
            "-avoid_negative_ts",
            "disabled",
            "file:/w/piece-1.mov"}));
  // A Matroska source's pieces convert an MP4 text track to SubRip and hold it as it comes.
  const auto mkv = media("/v/a.mkv", {kH264Aac[0], kH264Aac[1], subs}, "matroska,webm");
  // The same text track in a Matroska source, cut to one segment.
  const auto mkv_save = prepare_video_save(request("/v/a.mkv"), mkv, one);
  ASSERT_TRUE(mkv_save.ok()) << mkv_save.error();
  // In the Matroska piece the text track becomes SubRip and takes -copypriorss:s:0 0, and the
  // piece lasts 30 − 20 = 10 s.
  const auto mkv_piece =
      piece_args(*mkv_save, mkv, "file:/v/a.mkv", {20, 20.05, 30, {}}, {}, "file:/w/piece-1.mkv");
  EXPECT_TRUE(ends_with(
      mkv_piece, Args{"-c:s:0", "srt", "-map_chapters", "-1", "-map_metadata", "0", "-f",
                      "matroska", "-copypriorss:s:0", "0", "-copypriorss:a", "0", "-t", "10.000000",
                      "-avoid_negative_ts", "disabled", "file:/w/piece-1.mkv"}));
  // A Matroska piece of HEVC, whose first picture may be marked in place, holds no checksums.
  const auto hevc =
      media("/v/h.mkv", {stream_info(0, StreamKind::Video, "hevc"), kH264Aac[1]}, "matroska,webm");
  // HEVC video with the same sound.
  const auto hevc_save = prepare_video_save(request("/v/h.mkv"), hevc, one);
  ASSERT_TRUE(hevc_save.ok()) << hevc_save.error();
  // The HEVC piece ends with -write_crc32 0, just before its name.
  EXPECT_TRUE(ends_with(
      piece_args(*hevc_save, hevc, "file:/v/h.mkv", {20, 20.05, 30, {}}, {}, "file:/w/piece-1.mkv"),
      Args{"-avoid_negative_ts", "disabled", "-write_crc32", "0", "file:/w/piece-1.mkv"}));
  // The MOV pieces hold every subtitle track as MP4 does: nothing is converted.
  // The join keeps the pieces' time line (-copyts), on which what a piece hides comes before 0.
  const Args join = Args{"-copyts",     "-f",        "concat",
                         "-safe",       "0",         "-auto_convert",
                         "0",           "-i",        "file:/w/pieces.ffconcat",
                         "-map",        "0:v?",      "-map",
                         "0:a?",        "-map",      "0:s?",
                         "-c",          "copy",      "-c:a:0",
                         "aac",         "-b:a:0",    "192000",
                         "-filter:a:0", "F",         "-map_chapters",
                         "-1",          "-movflags", "+faststart",
                         "-f",          "mp4"} +
                    tail;
  // The sound track 0 is re-encoded as AAC at 192000 through the given filter F, while every other
  // stream is copied from the pieces.
  EXPECT_EQ(pieces_join_args(*save, r, m, "file:/v/a.mp4", added, "file:/w/pieces.ffconcat", "F",
                             "file:/w/result.mp4"),
            join);
  // A join started before its pieces are written reads its list on its standard input, and
  // opens the pieces named in it through the file protocol alone.
  Args on_input = join;
  // Position 8 holds the list's name; the check stops here if the layout moves.
  ASSERT_EQ(on_input[8], "file:/w/pieces.ffconcat");
  on_input[8] = "pipe:0";
  // The whitelist goes right after -copyts, before the concat demuxer's options.
  on_input.insert(on_input.begin() + 1, {"-protocol_whitelist", "file,pipe"});
  // Passing kListOnInput as the list name is what asks for the standard-input form.
  EXPECT_EQ(pieces_join_args(*save, r, m, "file:/v/a.mp4", added, std::string(kListOnInput), "F",
                             "file:/w/result.mp4"),
            on_input);
  // A Matroska result takes the source's attachments (fonts), which no piece holds, from the
  // source itself.
  const auto mkv_join =
      pieces_join_args(*mkv_save, request("/v/a.mkv"), mkv, "file:/v/a.mkv", {},
                       "file:/w/pieces.ffconcat", std::nullopt, "file:/w/result.mkv");
  // The source becomes input 1, and of its streams only the attachments are mapped.
  EXPECT_EQ(Args(mkv_join.begin(), mkv_join.begin() + 21), (Args{"-copyts",
                                                                 "-f",
                                                                 "concat",
                                                                 "-safe",
                                                                 "0",
                                                                 "-auto_convert",
                                                                 "0",
                                                                 "-i",
                                                                 "file:/w/pieces.ffconcat",
                                                                 "-i",
                                                                 "file:/v/a.mkv",
                                                                 "-map",
                                                                 "0:v?",
                                                                 "-map",
                                                                 "0:a?",
                                                                 "-map",
                                                                 "0:s?",
                                                                 "-map",
                                                                 "1:t?",
                                                                 "-c",
                                                                 "copy"}));

  // A raw HEVC stream gets its demuxer and rate forced, its first video stream copied, and its
  // timestamps shifted by setts so they count from the first decoding time.
  EXPECT_EQ(raw_conversion_args(RawKind::Hevc, {30000, 1001}, "file:/v/s.hevc", "file:/w/r.mp4"),
            (Args{"-f", "hevc", "-framerate", "30000/1001", "-i", "file:/v/s.hevc", "-map", "0:v:0",
                  "-c", "copy", "-bsf:v", "setts=ts=TS-STARTDTS", "-movflags", "+faststart", "-f",
                  "mp4", "file:/w/r.mp4"}));
  EXPECT_TRUE(check_subtitles_fit(video_container("/v/a.mkv", ExportFormat::Same), 1).ok());
  // A TS result refuses subtitles only when there is at least one to keep.
  EXPECT_EQ(check_subtitles_fit(video_container("/v/a.ts", ExportFormat::Same), 1).error(),
            "TS files can't hold subtitles. Choose MP4 or MKV.");
  EXPECT_TRUE(check_subtitles_fit(video_container("/v/a.ts", ExportFormat::Same), 0).ok());
}

TEST(SoundSave, TrackAndContainer) {
  auto cover_sound = stream_info(1, StreamKind::Audio, "mp3");
  cover_sound.attached_pic = true;
  // Two sound tracks at 1 and 2, between a video and a subtitle track.
  const std::vector<StreamInfo> streams = {
      stream_info(0, StreamKind::Video, "h264"), stream_info(1, StreamKind::Audio, "aac"),
      stream_info(2, StreamKind::Audio, "mp3"), stream_info(3, StreamKind::Subtitle, "subrip")};
  struct Case {
    std::optional<std::uint64_t> audio_stream;
    const std::vector<StreamInfo>& streams;
    std::string track;  // the index, or the refusal
  };
  const std::vector<StreamInfo> only_cover = {stream_info(0, StreamKind::Video, "h264"),
                                              cover_sound};
  // No request takes the first sound track; a request for another sound track is honoured; an
  // index no stream has falls back to the first sound track; an index that names a subtitle track
  // is refused; a sound track marked as a cover picture does not count as sound.
  const Case cases[] = {
      {{}, streams, "1"},
      {2, streams, "2"},
      {9, streams, "1"},
      {3, streams, "This video has no sound to save."},
      {{}, only_cover, "This video has no sound to save."},
  };
  for (const auto& c : cases) {
    ExportRequest r;
    r.audio_stream = c.audio_stream;
    const auto track = sound_track(r, c.streams);
    EXPECT_EQ(track.ok() ? std::to_string(track->index) : track.error(), c.track);
  }
  // A copied MP3 keeps its own type; with true the result is an M4A written by the ipod muxer in
  // the MP4 family.
  EXPECT_EQ(sound_container(streams[2], false).ext, "mp3");
  EXPECT_EQ(sound_container(streams[2], true),
            (OutputContainer{"m4a", "ipod", false, ContainerFamily::Mp4}));
}

TEST(SoundSave, CommandLines) {
  StreamInfo mp3 = stream_info(0, StreamKind::Audio, "mp3");
  // The source's bit rate is set, yet the M4A re-encode below still asks for 128000.
  mp3.bit_rate = 96000;
  const auto mp3_out = audio_container("mp3");
  const auto m4a = sound_container(mp3, true);
  // A whole copy, a cut from 12 to 40 with a mute at 20 to 22, and a cut from 3.2, too close to
  // the start to open 5 s before it.
  const EditPlan whole = plan({{0, 60, 0}});
  const EditPlan kept = plan({{12, 40, 12}}, {{20, 22}});
  const EditPlan early = plan({{3.2, 40, 3.2}});
  // A whole copy has no seek and no time limit; -vn, -sn and -dn keep the sound alone.
  EXPECT_EQ(sound_run_args(mp3, mp3_out, whole, {}, "file:/v/a.mp3", "file:/w/result.mp3"),
            (Args{"-i", "file:/v/a.mp3", "-map", "0:0", "-c", "copy", "-map_metadata", "0", "-f",
                  "mp3", "-vn", "-sn", "-dn", "file:/w/result.mp3"}));
  // The source is opened 5 s early and those seconds skipped, so the cut is exact; the mute
  // [20, 22] is 8 to 10 on the cut's time line, moved by those 5 s.
  EXPECT_EQ(sound_run_args(mp3, m4a, kept, {{8, 10}}, "file:/v/a.mp3", "file:/w/result.m4a"),
            (Args{"-ss",
                  "7.000",
                  "-i",
                  "file:/v/a.mp3",
                  "-ss",
                  "5.000",
                  "-t",
                  "28.000",
                  "-map",
                  "0:0",
                  "-c",
                  "copy",
                  "-c:a:0",
                  "aac",
                  "-b:a:0",
                  "128000",
                  "-filter:a:0",
                  "volume=enable='between(t,13.000,15.000)':volume=0",
                  "-map_chapters",
                  "-1",
                  "-map_metadata",
                  "0",
                  "-movflags",
                  "+faststart",
                  "-f",
                  "ipod",
                  "-vn",
                  "-sn",
                  "-dn",
                  "-avoid_negative_ts",
                  "make_zero",
                  "file:/w/result.m4a"}));
  const auto from_early =
      sound_run_args(mp3, mp3_out, early, {}, "file:/v/a.mp3", "file:/w/result.mp3");
  // Opening 5 s early would fall before 0, so the input opens at 0 and the output skips 3.2 s,
  // lasting 40 − 3.2 = 36.8 s.
  EXPECT_EQ(Args(from_early.begin(), from_early.begin() + 8),
            (Args{"-ss", "0.000", "-i", "file:/v/a.mp3", "-ss", "3.200", "-t", "36.800"}));
  // A piece opens 5 s early like a cut, is written as Matroska and carries no chapter or metadata
  // options.
  EXPECT_EQ(sound_piece_args(mp3, {12, 40, 12}, "copy", "file:/v/a.mp3", "file:/w/piece-0.mka"),
            (Args{"-ss", "7.000", "-i", "file:/v/a.mp3", "-ss", "5.000", "-t", "28.000", "-map",
                  "0:0", "-c", "copy", "-vn", "-sn", "-avoid_negative_ts", "make_zero", "-f",
                  "matroska", "file:/w/piece-0.mka"}));
  // The join reads the list through the concat demuxer, copies, and re-encodes the sound as AAC at
  // 128000 through filter F for the M4A.
  EXPECT_EQ(sound_join_args(mp3, m4a, "copy", "F", "file:/w/pieces.ffconcat", "file:/w/result.m4a"),
            (Args{"-f",
                  "concat",
                  "-safe",
                  "0",
                  "-i",
                  "file:/w/pieces.ffconcat",
                  "-map",
                  "0:0",
                  "-c",
                  "copy",
                  "-map_chapters",
                  "-1",
                  "-c:a",
                  "aac",
                  "-b:a",
                  "128000",
                  "-filter:a",
                  "F",
                  "-movflags",
                  "+faststart",
                  "-f",
                  "ipod",
                  "file:/w/result.m4a"}));
  // FLAC and PCM saved in their own file types are encoded again (without loss) when they are
  // cut, so that the cut is exact to the sample, and copied whole; re-encoded sound (M4A) and
  // other codecs are copied.
  const StreamInfo flac = stream_info(0, StreamKind::Audio, "flac");
  const auto flac_out = audio_container("flac");
  struct CodecCase {
    StreamInfo track;
    OutputContainer container;
    bool whole;
    std::string codec;
  };
  const CodecCase codec_cases[] = {
      {flac, flac_out, false, "flac"},
      {flac, flac_out, true, "copy"},
      {flac, m4a, false, "copy"},
      {mp3, mp3_out, false, "copy"},
      {stream_info(0, StreamKind::Audio, "pcm_s16le"), audio_container("pcm_s16le"), false,
       "pcm_s16le"},
      {stream_info(0, StreamKind::Audio, "pcm_s24be"), audio_container("pcm_s24be"), false,
       "pcm_s24be"},
      {stream_info(0, StreamKind::Audio, "pcm_s16le"), audio_container("pcm_s16le"), true, "copy"},
      {stream_info(0, StreamKind::Audio, "pcm_s16le"), m4a, false, "copy"},
  };
  for (const auto& c : codec_cases) {
    // whole is the third argument; the answer is either "copy" or the encoder to name.
    EXPECT_EQ(sound_codec(c.track, c.container, c.whole), c.codec)
        << c.track.codec << " into " << c.container.ext << (c.whole ? " whole" : " cut");
  }
  const auto flac_cut =
      sound_run_args(flac, flac_out, early, {}, "file:/v/a.flac", "file:/w/r.flac");
  // The first eight arguments are the two seeks and -t, so positions 8 to 12 hold the map and the
  // codec: a FLAC cut into FLAC encodes FLAC.
  EXPECT_EQ(Args(flac_cut.begin() + 8, flac_cut.begin() + 12), (Args{"-map", "0:0", "-c", "flac"}));
  // With no filter the join writes no sound encoder and no filter, only copy, and an MP3 result
  // has no -movflags.
  EXPECT_EQ(sound_join_args(mp3, mp3_out, "copy", std::nullopt, "L", "R"),
            (Args{"-f", "concat", "-safe", "0", "-i", "L", "-map", "0:0", "-c", "copy",
                  "-map_chapters", "-1", "-f", "mp3", "R"}));
}

}  // namespace
}  // namespace zuvan
