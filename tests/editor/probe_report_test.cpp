// Reading ffprobe's report: which streams count, how each member is read, what missing or
// odd members give, and the made-up record of a raw stream.
#include <gtest/gtest.h>

#include "core/json_writer.h"
#include "editor/model/probe_report.h"

namespace zuvan {
namespace {

// Turns a MediaInfo into its JSON text through write_media_info, so that the tests compare whole
// records as one string and a mismatch shows every member at once.
std::string written(const MediaInfo& info) {
  json::Writer out;
  write_media_info(out, info);
  return out.take();
}

// The written streams of a report holding the given stream elements.
std::string streams_of(const std::string& elements) {
  // The report holds nothing but the stream array, so each case only varies the elements; the path
  // is fixed because the written record starts with it.
  const auto info = read_probe_report(R"({"streams":[)" + elements + "]}", "/v/a.mkv");
  EXPECT_TRUE(info.ok()) << elements;
  // Returning an empty text on failure still lets the caller's EXPECT_EQ fail, after the elements
  // have been printed here.
  if (!info.ok()) return "";
  const std::string text = written(*info);
  // The 10 skips the ten characters of "streams": itself, and the slice ends where the ,"raw"
  // member begins, which the written record puts right after the stream array, leaving just the
  // array's text.
  const auto from = text.find("\"streams\":") + 10;
  return text.substr(from, text.rfind(",\"raw\"") - from);
}

// Builds the written form of one stream with an empty codec, which is what a report without
// codec_name yields; index_and_kind defaults to the first video stream.
std::string stream(const std::string& members,
                   const std::string& index_and_kind = R"("index":0,"kind":"video")") {
  return "{" + index_and_kind + R"(,"codec":"",)" + members + "}";
}

TEST(ProbeReport, ReadsEachStreamMember) {
  struct Case {
    const char* element;
    std::string streams;
  };
  // The written members of a stream that states none of them: missing values are null, both flags
  // false and the rotation 0.
  const std::string none =
      R"("lang":null,"title":null,"channels":null,"sampleRate":null,"width":null,"height":null,)"
      R"("bitRate":null,"hasBFrames":false,"attachedPic":false,"rotationCw":0)";
  // Worked readings: rotation −90 gives rotationCw 90, has_b_frames 2 gives true, bit_rate
  // "5000000" the number 5000000; tags lose surrounding spaces, the non-breaking one and the tab
  // included; "und" and a blank title read as null but "UND" stays (none.substr(12) drops the 12
  // characters of "lang":null,); channels 4294967298 reads 2, its value modulo 2^32, and 44100.9
  // reads 44100, while width 2.0 and height −2 give null; bit_rate "-5" gives 0, sample_rate
  // "1e20" stops at 4294967295, and "abc", "N/A" and "inf" give null.
  const Case cases[] = {
      {R"({"index":0,"codec_type":"video","codec_name":"h264","width":1920,"height":1080,)"
       R"("has_b_frames":2,"bit_rate":"5000000","disposition":{"attached_pic":0},)"
       R"("side_data_list":[{"side_data_type":"Display Matrix","rotation":-90}]})",
       R"([{"index":0,"kind":"video","codec":"h264","lang":null,"title":null,"channels":null,)"
       R"("sampleRate":null,"width":1920,"height":1080,"bitRate":5000000,"hasBFrames":true,)"
       R"("attachedPic":false,"rotationCw":90}])"},
      {R"({"index":3,"codec_type":"audio","codec_name":"aac","channels":2,"sample_rate":"48000",)"
       R"("tags":{"language":" eng ","title":"\u00a0 Main\t"}})",
       R"([{"index":3,"kind":"audio","codec":"aac","lang":"eng","title":"Main","channels":2,)"
       R"("sampleRate":48000,"width":null,"height":null,"bitRate":null,"hasBFrames":false,)"
       R"("attachedPic":false,"rotationCw":0}])"},
      // Streams without a usable index are left out; the others keep their order.
      {R"({"codec_type":"audio"},{"index":-1},{"index":1.5},{"index":"2"},{"index":7},[1])",
       "[" + stream(none, R"("index":7,"kind":"data")") + "]"},
      {R"({"index":0,"codec_type":"video","tags":{"language":"und","title":"   "}})",
       "[" + stream(none) + "]"},
      {R"({"index":0,"codec_type":"video","tags":{"language":"UND"}})",
       "[" + stream(R"("lang":"UND",)" + none.substr(12)) + "]"},
      // Numbers given as texts, fractions, negatives and sizes past 32 bits.
      {R"({"index":0,"codec_type":"video","sample_rate":44100.9,"bit_rate":"N/A",)"
       R"("channels":4294967298,"width":2.0,"height":-2})",
       "[" +
           stream(R"("lang":null,"title":null,"channels":2,"sampleRate":44100,"width":null,)"
                  R"("height":null,"bitRate":null,"hasBFrames":false,"attachedPic":false,)"
                  R"("rotationCw":0)") +
           "]"},
      {R"({"index":0,"codec_type":"video","sample_rate":"abc","bit_rate":"-5"})",
       "[" +
           stream(none.substr(0, none.find("\"bitRate\"")) +
                  R"("bitRate":0,"hasBFrames":false,"attachedPic":false,"rotationCw":0)") +
           "]"},
      {R"({"index":0,"codec_type":"video","sample_rate":"1e20","bit_rate":"inf"})",
       "[" +
           stream(R"("lang":null,"title":null,"channels":null,"sampleRate":4294967295,)"
                  R"("width":null,"height":null,"bitRate":null,"hasBFrames":false,)"
                  R"("attachedPic":false,"rotationCw":0)") +
           "]"},
      // The first finite rotation counts, also when given as text.
      {R"({"index":0,"codec_type":"video","side_data_list":[{"rotation":"x"},{"other":1},)"
       R"({"rotation":"-90"},{"rotation":180}]})",
       "[" + stream(none.substr(0, none.find("\"rotationCw\"")) + R"("rotationCw":90)") + "]"},
      // Only the integer 1 marks a cover picture; only a positive integer marks B-frames.
      {R"({"index":0,"codec_type":"video","disposition":{"attached_pic":1},"has_b_frames":0})",
       "[" +
           stream(none.substr(0, none.find("\"attachedPic\"")) +
                  R"("attachedPic":true,"rotationCw":0)") +
           "]"},
      {R"({"index":0,"codec_type":"video","disposition":{"attached_pic":true},)"
       R"("has_b_frames":"1"})",
       "[" + stream(none) + "]"},
  };
  // Each element is printed on failure, since the expected texts alone do not say which case
  // broke.
  for (const auto& c : cases)
    EXPECT_EQ(streams_of(c.element), c.streams) << c.element;
}

TEST(ProbeReport, KindsComeFromTheExactCodecType) {
  // codec_type is matched exactly: a capitalised name, a number or null all fall back to the data
  // kind, as a missing codec_type does in the stream-member cases.
  const char* kinds[][2] = {{"\"video\"", "video"},
                            {"\"audio\"", "audio"},
                            {"\"subtitle\"", "subtitle"},
                            {"\"attachment\"", "attachment"},
                            {"\"data\"", "data"},
                            {"\"Video\"", "data"},
                            {"5", "data"},
                            {"null", "data"}};
  for (const auto& [type, kind] : kinds) {
    const auto info = read_probe_report(
        std::string(R"({"streams":[{"index":0,"codec_type":)") + type + "}]}", "p");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(stream_kind_name(info->streams.at(0).kind), kind) << type;
  }
}

// The unit of a stream's timestamps, which the join compares; not part of edit_info's answer.
TEST(ProbeReport, TimeBasesAreTwoWholeNumbers) {
  // A time base is read only from a text of two whole numbers split by one slash with a positive
  // denominator; a zero numerator passes, while a zero or negative denominator, a fraction,
  // another separator, an empty part, "N/A" or a bare number leave the default TimeBase{}.
  const std::pair<const char*, TimeBase> cases[] = {
      {R"("1/15360")", {1, 15360}},
      {R"("1001/30000")", {1001, 30000}},
      {R"("0/1")", {0, 1}},
      {R"("1/0")", {}},
      {R"("1/-5")", {}},
      {R"("1/2.5")", {}},
      {R"("1:90000")", {}},
      {R"("/90000")", {}},
      {R"("N/A")", {}},
      {"1000", {}},
  };
  for (const auto& [text, unit] : cases) {
    const auto info = read_probe_report(
        std::string(R"({"streams":[{"index":0,"time_base":)") + text + "}]}", "p");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->streams.at(0).time_base, unit) << text;
  }
  // A stream with no time_base member keeps the default as well.
  EXPECT_EQ(read_probe_report(R"({"streams":[{"index":0}]})", "p")->streams.at(0).time_base,
            TimeBase{});
}

// start and duration are read from text or number; "N/A", "nan" and "inf" leave 0, a format_name
// that is not text leaves "", and a report whose format is not an object, whose streams are not an
// array, or which is itself an array still reads as ok with every member empty.
TEST(ProbeReport, ContainerMembersDefaultToNothing) {
  struct Case {
    const char* report;
    const char* format;
    double start;
    double duration;
  };
  const Case cases[] = {
      {R"({"format":{"format_name":"matroska,webm","start_time":"-0.500000",)"
       R"("duration":"12.5"}})",
       "matroska,webm", -0.5, 12.5},
      {R"({"format":{"format_name":"mov","duration":"N/A"}})", "mov", 0, 0},
      {R"({"format":{"format_name":5,"start_time":"nan","duration":"inf"}})", "", 0, 0},
      {R"({"format":{"duration":60}})", "", 0, 60},
      {R"({"format":[1]})", "", 0, 0},
      {R"({"streams":{}})", "", 0, 0},
      {R"([{"format":{"format_name":"mov"}}])", "", 0, 0},
      {"{}", "", 0, 0},
  };
  for (const auto& c : cases) {
    const auto info = read_probe_report(c.report, "/v/a.mp4");
    ASSERT_TRUE(info.ok()) << c.report;
    EXPECT_EQ(info->path, "/v/a.mp4");
    EXPECT_EQ(info->format, c.format) << c.report;
    EXPECT_EQ(info->start, c.start) << c.report;
    EXPECT_EQ(info->duration, c.duration) << c.report;
    // None of these reports gives a raw record; the raw flag is set by raw_stream_info in
    // RawStreamsGetAMadeUpRecord.
    EXPECT_FALSE(info->raw);
  }
}

TEST(ProbeReport, OnlyTextThatIsNotJsonFails) {
  const auto broken = read_probe_report("{\"format\":", "p");
  ASSERT_FALSE(broken.ok());
  // rfind from position 0 can only match at the very start, so this checks that the error begins
  // with the prefix.
  EXPECT_EQ(broken.error().rfind("could not read the file's details: ", 0), 0u) << broken.error();
  // Bytes that are not UTF-8 are replaced, not refused.
  const auto replaced = read_probe_report("{\"format\":{\"format_name\":\"a\xff\"}}", "p");
  ASSERT_TRUE(replaced.ok());
  // The byte 0xFF becomes U+FFFD, the replacement character, which is EF BF BD in UTF-8.
  EXPECT_EQ(replaced->format, "a\xEF\xBF\xBD");
}

TEST(ProbeReport, RotationTurnsAnticlockwiseDegreesClockwise) {
  // Anticlockwise side-data degrees land on the nearest clockwise quarter turn: −90 gives 90, 90
  // gives 270 (360 − 90), 270 gives 90; at the half-way points 45 gives 270 and −45 gives 90, and
  // 359, one degree short of a full turn, gives 0.
  const double cases[][2] = {{-90, 90},   {90, 270}, {180, 180}, {-180, 180},
                             {45, 270},   {-45, 90}, {0, 0},     {270, 90},
                             {-270, 270}, {359, 0},  {1e12, 0},  {-1e12, 270}};
  for (const auto& [side_data, clockwise] : cases)
    EXPECT_EQ(clockwise_rotation(side_data), clockwise) << side_data;
}

// The made-up record has the kind's name as format and codec, zero start and duration, one video
// stream at index 0 and raw set; a known rate becomes the title with three decimals, so 30000/1001
// reads "29.970 fps", and no rate leaves the title null. The kind alone picks the codec, as the
// Hevc case on an .h264 path shows.
TEST(ProbeReport, RawStreamsGetAMadeUpRecord) {
  struct Case {
    RawKind kind;
    std::optional<FrameRate> rate;
    const char* json;
  };
  const Case cases[] = {
      {RawKind::H264, FrameRate{25, 1},
       R"({"path":"/v/a.h264","format":"h264","start":0.0,"duration":0.0,"streams":[{"index":0,)"
       R"("kind":"video","codec":"h264","lang":null,"title":"25.000 fps","channels":null,)"
       R"("sampleRate":null,"width":null,"height":null,"bitRate":null,"hasBFrames":false,)"
       R"("attachedPic":false,"rotationCw":0}],"raw":true})"},
      {RawKind::Hevc, FrameRate{30000, 1001},
       R"({"path":"/v/a.h264","format":"hevc","start":0.0,"duration":0.0,"streams":[{"index":0,)"
       R"("kind":"video","codec":"hevc","lang":null,"title":"29.970 fps","channels":null,)"
       R"("sampleRate":null,"width":null,"height":null,"bitRate":null,"hasBFrames":false,)"
       R"("attachedPic":false,"rotationCw":0}],"raw":true})"},
      {RawKind::H264, std::nullopt,
       R"({"path":"/v/a.h264","format":"h264","start":0.0,"duration":0.0,"streams":[{"index":0,)"
       R"("kind":"video","codec":"h264","lang":null,"title":null,"channels":null,)"
       R"("sampleRate":null,"width":null,"height":null,"bitRate":null,"hasBFrames":false,)"
       R"("attachedPic":false,"rotationCw":0}],"raw":true})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(written(raw_stream_info("/v/a.h264", c.kind, c.rate)), c.json);
}

// Only the file name's last extension counts, in any letter case; a dot in a directory, an
// extension that is not the last, a name that is only an extension, no dot and an empty extension
// give no kind.
TEST(RawStreamKind, JudgesTheExtensionAlone) {
  const std::pair<const char*, std::optional<RawKind>> cases[] = {
      {"/v/a.h264", RawKind::H264}, {"/v/a.X264", RawKind::H264}, {"a.264", RawKind::H264},
      {"a.AVC", RawKind::H264},     {"a.26l", RawKind::H264},     {"/v/a.hevc", RawKind::Hevc},
      {"a.H265", RawKind::Hevc},    {"a.x265", RawKind::Hevc},    {"a.265", RawKind::Hevc},
      {"a.mp4", std::nullopt},      {"h264", std::nullopt},       {"/v/.h264", std::nullopt},
      {"/v.h264/a", std::nullopt},  {"a.h264.mkv", std::nullopt}, {"a.", std::nullopt},
  };
  for (const auto& [path, kind] : cases)
    EXPECT_EQ(raw_stream_kind(path), kind) << path;
}

}  // namespace
}  // namespace zuvan
