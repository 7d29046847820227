// The editor's commands as the page sends them, through zuvan-headless.
#include <gtest/gtest.h>

#include "core/json_writer.h"
#include "support/edit_media.h"
#include "support/headless.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// Turns a reply into one string a test can compare whole: "err: " and the error text when the
// reply has an "err" member, otherwise "ok: " and the JSON text of "ok" (so {"ok":null} gives "ok:
// null"), otherwise "no answer". "err" is looked at first, so a reply holding both members reads
// as an error.
std::string answer_text(const json::Value& answer) {
  if (const auto* err = answer.find("err")) return "err: " + err->as_string();
  if (const auto* ok = answer.find("ok")) return "ok: " + json::to_json(*ok);
  return "no answer";
}

// Lists member names in the order members() yields them; the tests compare that list with the
// page's field order, so a reordered record fails even when every field is present.
std::vector<std::string> keys(const json::Value& object) {
  std::vector<std::string> out;
  for (const auto& [k, v] : object.members())
    out.push_back(k);
  return out;
}

// Each malformed argument goes through the headless program, and the answer must match to the
// character: the argument and command named, then the field path in backticks, then the reader's
// own message.
TEST(EditCommands, ReaderErrorsReachThePageAsTheBridgeWritesThem) {
  // Shared start of every reader error for edit_export's request; the failing field follows in
  // backticks when the fault is inside the request.
  const std::string request = "err: invalid args `request` for command `edit_export`: ";
  const std::string ops = "err: invalid args `ops` for command `edit_plan`: ";
  // The accepted kinds in the order the reader's "unknown variant" message lists them; names are
  // matched exactly, so "GIF" lands here while "gif" would not.
  const std::string kinds =
      "unknown variant `GIF`, expected one of `video`, `audio`, `split`, `join`, `gif`, `clip`";
  struct Case {
    std::string command;
    std::string args;
    std::string answer;
  };
  // Only the first case is well formed: it gets past the reader and fails at the file lookup,
  // which shows the rest are refused before any path is looked at. In the array form elements are
  // read in order, so the eight-element array fails on its bad rotate value before its short
  // length is reported, while a fourteenth element is refused only after thirteen valid ones.
  const Case cases[] = {
      // The request as an object.
      {"edit_export", R"({"request":{"path":"/v/a.mp4","kind":"join"}})",
       "err: File not found: /v/a.mp4"},
      {"edit_export", R"({"request":{}})", request + "missing field `path`"},
      {"edit_export", R"({"request":{"kind":"video"}})", request + "missing field `path`"},
      {"edit_export", R"({"request":{"path":"/v/a.mp4"}})", request + "missing field `kind`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[],"ops":[]}})",
       request + "duplicate field `ops`"},
      {"edit_export", R"({"request":{"path":null,"kind":"video"}})",
       request + "`path`: invalid type: null, expected a string"},
      // Keys are visited in byte order, whatever order the page wrote them in.
      {"edit_export", R"({"request":{"path":1,"kind":"GIF"}})", request + "`kind`: " + kinds},
      {"edit_export", R"({"request":{"path":"/a","kind":{"gif":1}}})",
       request + "`kind`: invalid type: integer `1`, expected unit"},
      {"edit_export", R"({"request":{"path":"/a","kind":{}}})",
       request + "`kind`: invalid value: map, expected map with a single key"},
      {"edit_export", R"({"request":{"path":"/a","kind":{"gif":null,"clip":null}}})",
       request + "`kind`: invalid value: map, expected map with a single key"},
      {"edit_export", R"({"request":{"path":"/a","kind":3}})",
       request + "`kind`: invalid type: integer `3`, expected string or map"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","format":"avi"}})",
       request + "`format`: unknown variant `avi`, expected one of `same`, `mp4`, `mkv`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":null}})",
       request + "`ops`: invalid type: null, expected a sequence"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","rotate":90.0}})",
       request + "`rotate`: invalid type: floating point `90.0`, expected i32"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","rotate":4294967296}})",
       request + "`rotate`: invalid value: integer `4294967296`, expected i32"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","audio":[0,-1]}})",
       request + "`audio`: invalid value: integer `-1`, expected usize"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","subs":[1.5]}})",
       request + "`subs`: invalid type: floating point `1.5`, expected usize"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","audio":"1"}})",
       request + "`audio`: invalid type: string \"1\", expected a sequence"},
      {"edit_export", R"({"request":{"path":"/a","kind":"audio","audioStream":-2}})",
       request + "`audioStream`: invalid value: integer `-2`, expected usize"},
      {"edit_export", R"({"request":{"path":"/a","kind":"split","splitAt":[5,"6"]}})",
       request + "`splitAt`: invalid type: string \"6\", expected f64"},
      {"edit_export", R"({"request":{"path":"/a","kind":"split","splitEvery":"600"}})",
       request + "`splitEvery`: invalid type: string \"600\", expected f64"},
      {"edit_export", R"({"request":{"path":"/a","kind":"join","join":["/b",1]}})",
       request + "`join`: invalid type: integer `1`, expected a string"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","addSubs":{}}})",
       request + "`addSubs`: invalid type: map, expected a sequence"},
      // The request as an array, and neither.
      {"edit_export", R"({"request":[]})",
       request + "invalid length 0, expected struct ExportRequest with 13 elements"},
      {"edit_export", R"({"request":["/a"]})",
       request + "invalid length 1, expected struct ExportRequest with 13 elements"},
      {"edit_export",
       R"({"request":["/a","join",[],null,null,[],"same",0,null,[],null,[],null,1]})",
       request + "invalid length 14, expected fewer elements in array"},
      {"edit_export", R"({"request":["/a","join",[],null,null,[],"same",0.5]})",
       request + "`rotate`: invalid type: floating point `0.5`, expected i32"},
      {"edit_export", R"({"request":"/v/a.mp4"})",
       request + "invalid type: string \"/v/a.mp4\", expected struct ExportRequest"},
      {"edit_export", R"({"request":null})",
       request + "invalid type: null, expected struct ExportRequest"},
      {"edit_export", R"({})",
       "err: invalid args `request` for command `edit_export`: command edit_export missing "
       "required key request"},
      // Marked stretches, tagged by "type".
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[{"from":1,"to":2}]}})",
       request + "`ops`: missing field `type`"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"video","ops":[{"type":"cut","from":1,"to":2}]}})",
       request + "`ops`: unknown variant `cut`, expected one of `remove`, `keep`, `mute`"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"video","ops":[{"type":"keep","from":1,"type":"keep","to":2}]}})",
       request + "`ops`: duplicate field `type`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[{"type":5}]}})",
       request + "`ops`: invalid type: integer `5`, expected variant identifier"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[{"to":2,"type":"keep"}]}})",
       request + "`ops`: missing field `from`"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"video","ops":[{"type":"mute","from":"1","to":2}]}})",
       request + "`ops`: invalid type: string \"1\", expected f64"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"video","ops":[{"type":"keep","from":1,"to":2,"from":1}]}})",
       request + "`ops`: duplicate field `from`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[[]]}})",
       request + "`ops`: missing field `type`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[["keep",1]]}})",
       request + "`ops`: invalid length 1, expected struct variant EditOp::Keep with 2 elements"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[["mute"]]}})",
       request + "`ops`: invalid length 0, expected struct variant EditOp::Mute with 2 elements"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[["remove",1,2,3]]}})",
       request + "`ops`: invalid length 4, expected fewer elements in array"},
      {"edit_export", R"({"request":{"path":"/a","kind":"video","ops":[3]}})",
       request + "`ops`: invalid type: integer `3`, expected internally tagged enum EditOp"},
      // Clip options.
      {"edit_export", R"({"request":{"path":"/a","kind":"gif","clip":{"from":3,"to":5}}})",
       request + "`clip`: missing field `width`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"gif","clip":{"to":5}}})",
       request + "`clip`: missing field `from`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"clip","clip":[3,5]}})",
       request + "`clip`: invalid length 2, expected struct ClipOptions with 5 elements"},
      {"edit_export", R"({"request":{"path":"/a","kind":"clip","clip":[3,5,480,12,true,1]}})",
       request + "`clip`: invalid length 6, expected fewer elements in array"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"clip","clip":{"from":3,"to":5,"width":-480}}})",
       request + "`clip`: invalid value: integer `-480`, expected u32"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"clip","clip":{"from":3,"to":5,"width":480,"fps":12.5}}})",
       request + "`clip`: invalid type: floating point `12.5`, expected u32"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"clip","clip":{"from":3,"to":5,"width":480,"sound":"yes"}}})",
       request + "`clip`: invalid type: string \"yes\", expected a boolean"},
      {"edit_export",
       R"({"request":{"path":"/a","kind":"clip","clip":{"from":3,"width":4,"to":5,"from":3}}})",
       request + "`clip`: duplicate field `from`"},
      {"edit_export", R"({"request":{"path":"/a","kind":"clip","clip":"3-5"}})",
       request + "`clip`: invalid type: string \"3-5\", expected struct ClipOptions"},
      // The plan's ops are read by the same rules.
      {"edit_plan", R"({"path":"/a","ops":{"type":"keep"},"soundOnly":false})",
       ops + "invalid type: map, expected a sequence"},
      {"edit_plan", R"({"path":"/a","ops":[{"type":"keep","from":1}],"soundOnly":false})",
       ops + "missing field `to`"},
      {"edit_plan", R"({"path":"/a","ops":[]})",
       "err: invalid args `soundOnly` for command `edit_plan`: command edit_plan missing "
       "required key soundOnly"},
  };
  // One headless process serves every case in turn, so a case must not leave it in a state that
  // changes the next answer.
  testing::TempDir home;
  testing::HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  // Each call carries its own id, counted up from 1.
  int id = 1;
  for (const auto& c : cases)
    EXPECT_EQ(answer_text(driver.call(id++, c.command, c.args)), c.answer) << c.args;
  // Closing must give 0 after all the refused calls, so no malformed argument ends the process
  // early.
  EXPECT_EQ(driver.close(), 0);
}

// A value of megabytes (a path no file system takes, a request that is one long string) is
// echoed by its start and its end only. (A line of more than 8 MiB is refused whole.)
TEST(EditCommands, AHugeValueIsNotRepeatedWhole) {
  // 4 << 20 is 4,194,304 bytes of 'a', so the path is 4 MiB plus the 9 bytes of "/" and
  // "/end.mp4": big enough to show the shortening, yet under the 8 MiB line that would be refused
  // whole.
  const std::string huge = "/" + std::string(4 << 20, 'a') + "/end.mp4";
  // Quoted as a JSON string so it can be pasted into each args text as it stands.
  const std::string path = json::to_string_literal(huge);
  struct Case {
    std::string command;
    std::string args;
    std::string starts;  // the answer's start
    std::string ends;    // and its end
  };
  const std::string request = "err: invalid args `request` for command `edit_export`: ";
  // The huge value comes back in four places: in a missing-file message (by itself or inside a
  // request), as the whole request of the wrong type, and as an unknown kind; each answer keeps
  // the value's start and end only.
  const Case cases[] = {
      {"edit_info", R"({"path":)" + path + "}", "err: File not found: /aaa", "aaa/end.mp4"},
      {"edit_export", R"({"request":{"kind":"video","path":)" + path + "}}",
       "err: File not found: /aaa", "aaa/end.mp4"},
      {"edit_export", R"({"request":)" + path + "}", request + "invalid type: string \"/aaa",
       "aaa/end.mp4\", expected struct ExportRequest"},
      {"edit_export", R"({"request":{"path":"/a","kind":)" + path + "}}",
       request + "`kind`: unknown variant `/aaa",
       "`, expected one of `video`, `audio`, `split`, "
       "`join`, `gif`, `clip`"},
  };
  testing::TempDir home;
  testing::HeadlessDriver driver(home);
  int id = 1;
  for (const auto& c : cases) {
    const std::string answer = answer_text(driver.call(id++, c.command, c.args));
    // Under 1000 characters although the value sent was over 4 MiB; only the first 200 characters
    // are printed on failure so the log stays readable.
    EXPECT_LT(answer.size(), 1000u) << c.command << ": " << answer.substr(0, 200);
    EXPECT_TRUE(answer.starts_with(c.starts)) << answer.substr(0, 200);
    // The tail printed on failure is at most 200 characters; the min keeps the substr start from
    // going below 0 when the answer is shorter.
    EXPECT_TRUE(answer.ends_with(c.ends))
        << answer.substr(answer.size() - std::min<std::size_t>(answer.size(), 200));
    EXPECT_NE(answer.find("\u2026"), std::string::npos) << c.command;
  }
  EXPECT_EQ(driver.close(), 0);
}

// The answers of edit_info, edit_plan and edit_join_check must carry the records the page reads,
// with every field in its fixed order.
TEST(EditCommands, AnswersWithThePagesRecords) {
  const auto tracks = testing::tracks_clip();
  ASSERT_FALSE(tracks.empty());
  testing::TempDir home;
  testing::HeadlessDriver driver(home);
  const auto info =
      driver.call(1, "edit_info", R"({"path":)" + json::to_string_literal(tracks.string()) + "}");
  const auto* ok = info.find("ok");
  ASSERT_NE(ok, nullptr) << json::to_json(info);
  // Six top-level fields, in this order.
  EXPECT_EQ(keys(*ok),
            (std::vector<std::string>{"path", "format", "start", "duration", "streams", "raw"}));
  const auto& streams = ok->find("streams")->items();
  ASSERT_EQ(streams.size(), 6u);
  // A stream lists every field even where it has no meaning: the video stream's channels are null
  // rather than left out.
  EXPECT_EQ(keys(streams[0]),
            (std::vector<std::string>{"index", "kind", "codec", "lang", "title", "channels",
                                      "sampleRate", "width", "height", "bitRate", "hasBFrames",
                                      "attachedPic", "rotationCw"}));
  EXPECT_EQ(json::to_json(*streams[1].find("channels")), "2");
  EXPECT_TRUE(streams[0].find("channels")->is_null());
  EXPECT_EQ(json::to_json(*streams[1].find("kind")), R"("audio")");

  // The mute is written with its ends reversed (20 to 14) and comes back as [14, 20]; the keep
  // from 12.3 is moved back to the key frame at 12.0 with 12.3 kept as "wanted", so the output
  // lasts 25 − 12 = 13 s.
  const auto plan = driver.call(
      2, "edit_plan",
      R"({"path":)" + json::to_string_literal(tracks.string()) +
          R"(,"ops":[{"type":"keep","from":12.3,"to":25},{"type":"mute","from":20,"to":14}],"soundOnly":false})");
  EXPECT_EQ(
      answer_text(plan),
      R"(ok: {"segments":[{"start":12.0,"end":25.0,"wanted":12.3}],"mutes":[[14.0,20.0]],)"
      R"("duration":60.0,"outputDuration":13.0,"whole":false,)"
      R"("notes":["The cover picture is left out of the result.",)"
      R"("This file's chapters aren't kept when it is cut.",)"
      R"("The part from 0:12.3 starts at 0:12.0: 0.3 s more is kept (the nearest key frame)."]})");

  // The same two-track file twice can be joined and answers null; the second check shows that a
  // mismatch is still an "ok" answer, its sentence naming both files, not an error.
  const std::string va = json::to_string_literal(testing::join_clip("va").string());
  const std::string vsa = json::to_string_literal(testing::join_clip("vsa").string());
  EXPECT_EQ(answer_text(driver.call(3, "edit_join_check", R"({"paths":[)" + va + "," + va + "]}")),
            "ok: null");
  EXPECT_EQ(
      answer_text(driver.call(4, "edit_join_check", R"({"paths":[)" + va + "," + vsa + "]}")),
      R"(ok: "join-vsa.mkv has its video and sound tracks in a different order than join-va.mkv.")");
  // A name that was not UTF-8 reaches the page with U+FFFD: its look-alike is never probed.
  EXPECT_EQ(answer_text(driver.call(6, "edit_info", R"({"path":"/v/a\ufffd.mkv"})")),
            "err: This file's name isn't valid text, so it can't be edited. Rename the file and "
            "try again.");
  // A path inside the test's home that is never created: the second file's absence is reported
  // with its full path even though the first file is fine.
  const std::string gone = (home / "gone.mkv").string();
  EXPECT_EQ(
      answer_text(driver.call(5, "edit_join_check",
                              R"({"paths":[)" + va + "," + json::to_string_literal(gone) + "]}")),
      "err: File not found: " + gone);
  EXPECT_EQ(driver.close(), 0);
}

// With the tools missing, each of the three queries gives the same reinstall message instead of
// failing on the file itself.
TEST(EditCommands, WithoutTheToolsBesideTheProgramEveryQuerySaysSo) {
  testing::TempDir home;
  // The program alone in a folder of its own, with a raw stream that needs no ffprobe.
  const auto program = home / "zuvan-headless";
  // ZUVAN_HEADLESS is the path of the built program; the copy has nothing beside it, so the tools
  // it looks for beside itself are not found.
  fs::copy_file(ZUVAN_HEADLESS, program);
  const std::string raw = json::to_string_literal(testing::raw_h264_stream().string());
  testing::HeadlessOptions options;
  options.program = program.string();
  // The driver starts the lonely copy rather than the built program.
  testing::HeadlessDriver driver(home, {}, options);
  const std::string missing = "err: Zuvan's editing tools are missing. Please reinstall Zuvan.";
  EXPECT_EQ(answer_text(driver.call(1, "edit_info", R"({"path":)" + raw + "}")), missing);
  EXPECT_EQ(answer_text(driver.call(2, "edit_plan",
                                    R"({"path":)" + raw + R"(,"ops":[],"soundOnly":false})")),
            missing);
  EXPECT_EQ(answer_text(driver.call(3, "edit_join_check", R"({"paths":[)" + raw + "]}")), missing);
  EXPECT_EQ(driver.close(), 0);
}

// Names that ffprobe would read as an option or a protocol when given as they stand.
TEST(EditCommands, NamesLikeOptionsOrProtocolsAreProbedAndPlanned) {
  // A 40 s source whose key frames fall every 10 s, as the plan below shows by moving the start of
  // 12 back to 10.
  const auto source = testing::ten_second_keys_clip();
  ASSERT_FALSE(source.empty());
  testing::TempDir home;
  const auto folder = home / "videos";
  fs::create_directory(folder);
  // "-x.mp4" starts like an option and "a:b.mp4" holds a colon like a protocol prefix; both are
  // real files in the folder.
  for (const char* name : {"-x.mp4", "a:b.mp4"})
    fs::copy_file(source, folder / name);
  testing::HeadlessOptions options;
  // The program runs inside the folder, so the bare relative names resolve there.
  options.cwd = folder.string();
  testing::HeadlessDriver driver(home, {}, options);
  int id = 1;
  for (const char* name : {"-x.mp4", "a:b.mp4"}) {
    const std::string path = json::to_string_literal(name);
    const auto info = driver.call(id++, "edit_info", R"({"path":)" + path + "}");
    ASSERT_NE(info.find("ok"), nullptr) << name << ": " << answer_text(info);
    // The path comes back as the name was given, not as what was passed to ffprobe.
    EXPECT_EQ(info.find("ok")->find("path")->as_string(), name);
    EXPECT_EQ(json::to_json(*info.find("ok")->find("duration")), "40.0");
    // Removing 0 to 12 keeps 12 to 40; the start moves back to the key frame at 10, so 2 s more is
    // kept and the output lasts 40 − 10 = 30 s.
    EXPECT_EQ(answer_text(driver.call(
                  id++, "edit_plan",
                  R"({"path":)" + path +
                      R"(,"ops":[{"type":"remove","from":0,"to":12}],"soundOnly":false})")),
              R"(ok: {"segments":[{"start":10.0,"end":40.0,"wanted":12.0}],"mutes":[],)"
              R"("duration":40.0,"outputDuration":30.0,"whole":false,)"
              R"("notes":["The part from 0:12.0 starts at 0:10.0: 2.0 s more is kept (the nearest )"
              R"(key frame)."]})")
        << name;
  }
  // Both odd names can be probed together for a join, and they match.
  EXPECT_EQ(answer_text(driver.call(id++, "edit_join_check", R"({"paths":["-x.mp4","a:b.mp4"]})")),
            "ok: null");
  EXPECT_EQ(driver.close(), 0);
}

}  // namespace
}  // namespace zuvan
