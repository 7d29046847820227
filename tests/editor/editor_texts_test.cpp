// The editor's sentences for the user: a failed tool run, a request's checks, a file name
// the editor can't use.
#include <gtest/gtest.h>

#include "editor/model/edit_path.h"
#include "editor/model/request_check.h"
#include "editor/model/tool_failure.h"

namespace zuvan {
namespace {

TEST(ToolFailure, KnownCausesComeFirstThenTheLastLine) {
  struct Case {
    const char* output;
    const char* message;
  };
  const Case cases[] = {
      {"[mp4 @ 0x1] Could not find tag for codec pcm_s16be in stream #1\n",
       "One of the tracks can't be stored in this file type. Try saving as MKV."},
      {"codec not currently supported in container",
       "One of the tracks can't be stored in this file type. Try saving as MKV."},
      {"av_interleaved_write_frame(): No space left on device\nError writing trailer",
       "The disk is full."},
      {"/mnt/out.mp4: Permission denied", "Zuvan isn't allowed to write there."},
      {"/v/a.mp4: Invalid data found when processing input",
       "This file couldn't be read for editing (it may be damaged)."},
      // A damaged file's bare -1 from the demuxing library is EPERM's text, never a
      // permission fault: a seek into a broken track, a concat list whose piece can't be
      // entered.
      {"file:/v/a.mp4: Operation not permitted",
       "This file couldn't be read for editing (it may be damaged)."},
      {"Could not seek to position 5000000: Operation not permitted\n"
       "Could not read packets in interval id:0 start:5 end:+2",
       "This file couldn't be read for editing (it may be damaged)."},
      {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x1] stream 0, missing mandatory atoms, broken header\n"
       "file:/v/.zuvan-edit-1-0/pieces.ffconcat: Operation not permitted",
       "This file couldn't be read for editing (it may be damaged)."},
      // A file that ends before its own index says it does (an MP4 whose index was cut short).
      {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x1] stream 1, offset 0x30: partial file\n"
       "file:/v/a.mp4: End of file",
       "This file couldn't be read for editing (it may be damaged)."},
      // The table's order decides when several causes are named.
      {"Permission denied\nNo space left", "The disk is full."},
      {"", "The editing tool stopped unexpectedly."},
      {"\n  \r\n\t\n", "The editing tool stopped unexpectedly."},
      {"first line\r\n  Second Line  \r\n\n", "The editing tool stopped: Second Line"},
      {"only\xff line", "The editing tool stopped: only\xEF\xBF\xBD line"},
      // Phrases are found in any letter case.
      {"PERMISSION DENIED", "Zuvan isn't allowed to write there."},
      // The tools' "file:" before a media path is not shown; one inside a name stays.
      {"file:/v/a.mp4: No such file or directory",
       "The editing tool stopped: /v/a.mp4: No such file or directory"},
      {"Error opening output file file:/v/it's.mp4.",
       "The editing tool stopped: Error opening output file /v/it's.mp4."},
      {"file:/v/a-file:/x.mp4: Not a directory",
       "The editing tool stopped: /v/a-file:/x.mp4: Not a directory"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(describe_tool_failure(c.output), c.message) << c.output;
  // A line of megabytes (a path the system refused) is repeated by its start and end.
  const std::string huge = "/" + std::string(1 << 20, 'a') + ": File name too long";
  const std::string message = describe_tool_failure(huge);
  EXPECT_LE(message.size(), 600u);
  EXPECT_TRUE(message.starts_with("The editing tool stopped: /aaa")) << message.substr(0, 100);
  EXPECT_TRUE(message.ends_with("aaa: File name too long")) << message;
}

// The lines in which the tool refuses a decoder that a join's list kept from probing a piece,
// read in order: they and the tool's notes that they came again are dropped, nothing else.
TEST(ToolFailure, DropsOnlyTheRefusedProbesLines) {
  struct Line {
    const char* line;
    bool dropped;
  };
  const Line lines[] = {
      {"[h264 @ 0x55787c21e5c0] Codec (h264) not on whitelist 'none'", true},
      {"    Last message repeated 1 times", true},
      {"[aac @ 0x5578d0540100] Codec (aac) not on whitelist 'none'\r", true},
      {"    Last message repeated 3 times", true},
      {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x1] moov atom not found", false},
      // A note of a real line's repeats stays with it.
      {"    Last message repeated 2 times", false},
      {"Last message repeated 2 times", false},
      // Another list's refusals are real faults.
      {"[h264 @ 0x1] Codec (h264) not on whitelist 'aac'", false},
      {"[file @ 0x1] Protocol 'http' not on whitelist 'file,pipe'!", false},
      {"/v/Codec (h264) not on whitelist 'none': No such file or directory", false},
      {"", false},
  };
  RefusedDecoderLines refused;
  for (const auto& l : lines)
    EXPECT_EQ(refused.drop(l.line), l.dropped) << l.line;
}

TEST(RequestCheck, ChecksTimesTracksRotationAndAddedFiles) {
  StreamInfo video;
  video.index = 0;
  StreamInfo sound;
  sound.index = 1;
  sound.kind = StreamKind::Audio;
  const std::vector<StreamInfo> streams = {video, sound};
  const double inf = std::numeric_limits<double>::infinity();
  const auto request = [](auto change) {
    ExportRequest r;
    r.path = "/v/a.mp4";
    change(r);
    return r;
  };
  struct Case {
    const char* what;
    ExportRequest request;
    const char* error;  // empty: passes
  };
  const Case cases[] = {
      {"a plain request", request([](ExportRequest&) {}), ""},
      {"tracks of any kind that the file has", request([](ExportRequest& r) {
         r.audio = std::vector<std::uint64_t>{1, 0};
         r.subs = std::vector<std::uint64_t>{};
         r.rotate = 270;
       }),
       ""},
      {"a time that is not finite, before the tracks are looked at", request([&](ExportRequest& r) {
         r.ops = {{EditOpType::Remove, 1, 2}, {EditOpType::Mute, inf, 3}};
         r.audio = std::vector<std::uint64_t>{9};
       }),
       "A marked part has an invalid time."},
      {"an audio track the file lacks",
       request([](ExportRequest& r) { r.audio = std::vector<std::uint64_t>{2}; }),
       "A chosen track isn't in this file."},
      {"a subtitle track the file lacks", request([](ExportRequest& r) {
         r.subs = std::vector<std::uint64_t>{1, 5};
       }),
       "A chosen track isn't in this file."},
      {"a quarter turn backwards", request([](ExportRequest& r) { r.rotate = -90; }),
       "Rotation must be 0, 90, 180 or 270 degrees."},
      {"ten added files", request([](ExportRequest& r) { r.add_subs.assign(10, "/s.srt"); }), ""},
      {"eleven added files", request([](ExportRequest& r) { r.add_subs.assign(11, "/s.srt"); }),
       "Up to 10 subtitle files can be added at once."},
  };
  for (const auto& c : cases) {
    const Status s = check_export_request(c.request, streams);
    EXPECT_EQ(s.ok() ? "" : s.error(), c.error) << c.what;
  }
}

TEST(EditName, RefusesNamesTheToolsCantBeGivenIntact) {
  const std::string line_break = "This file name can't be used for editing.";
  const std::string not_text =
      "This file's name isn't valid text, so it can't be edited. Rename the file and try again.";
  const std::pair<std::string, std::string> cases[] = {
      {"/v/a.mp4", ""},
      {"-x.mp4", ""},
      {"a:b.mp4", ""},
      {"/v/été 100%.mkv", ""},
      {"/v/a\nb.mp4", line_break},
      {"/v/a\rb.mp4", line_break},
      {std::string("/v/a\0b.mp4", 10), line_break},
      {"/v/a\xff.mp4", not_text},
      // What the page holds for a name that was not UTF-8: never edit the look-alike.
      {"/v/a\xEF\xBF\xBD.mp4", not_text},
  };
  for (const auto& [path, message] : cases) {
    const Status s = check_edit_name(path);
    EXPECT_EQ(s.ok() ? "" : s.error(), message) << path;
  }
}

}  // namespace
}  // namespace zuvan
