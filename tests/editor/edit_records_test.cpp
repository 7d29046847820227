// Reading the save request in both of its forms, the requests that the page's save dialog
// sends, and the "player://edit" payload.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/numbers.h"
#include "editor/model/edit_event.h"
#include "editor/model/request_reader.h"
#include "support/shared_fixture.h"

namespace zuvan {
namespace {

// Joins the text of each item with commas inside brackets, with no spaces. An empty vector gives
// "[]". For example, {10, 20.5} passed through number gives "[10,20.5]".
template <class T, class F>
std::string list(const std::vector<T>& items, F text) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i ? "," : "") + text(items[i]);
  return out + "]";
}

// The tables expect whole values without a fraction and others as written, for example "600",
// "2.5" and "3.5".
std::string number(double d) {
  return numbers::plain_decimal(d);
}

// Every field of a request on one line, so that a table can say what was read.
std::string summary(const ExportRequest& r) {
  // Track indexes and the audio stream are printed as plain integers.
  const auto index = [](std::uint64_t i) { return numbers::integer(i); };
  // An absent list prints "none" and a present but empty one prints "[]", so the tables can tell a
  // null field from an empty list.
  const auto indexes = [&](const std::optional<std::vector<std::uint64_t>>& l) {
    return l ? list(*l, index) : std::string("none");
  };
  const auto text = [](const std::string& s) { return s; };
  std::ostringstream out;
  out << r.path << " " << export_kind_name(r.kind) << " ops="
      << list(r.ops,
              [](const EditOp& op) {
                // Each op prints as type:from-to, with the times as read. A reversed range such as
                // remove 6-5 is reported unchanged rather than reordered.
                return std::string(edit_op_name(op.type)) + ":" + number(op.from) + "-" +
                       number(op.to);
              })
      << " audio=" << indexes(r.audio) << " subs=" << indexes(r.subs)
      << " addSubs=" << list(r.add_subs, text) << " format=" << export_format_name(r.format)
      << " rotate=" << r.rotate
      << " audioStream=" << (r.audio_stream ? index(*r.audio_stream) : "none")
      << " splitAt=" << list(r.split_at, number)
      << " splitEvery=" << (r.split_every ? number(*r.split_every) : "none")
      << " join=" << list(r.join, text) << " clip=";
  // A clip prints as from-to/width/fps followed by sound or silent, so defaults the reader fills
  // in (fps 12, sound on) show up in the summary.
  if (r.clip) {
    out << number(r.clip->from) << "-" << number(r.clip->to) << "/" << r.clip->width << "/"
        << r.clip->fps << "/" << (r.clip->sound ? "sound" : "silent");
  } else {
    out << "none";
  }
  return out.str();
}

// The summary tail of a request that sets nothing beyond path and kind. The cases append it to
// "path kind".
const std::string kDefaultsAfterKind =
    " ops=[] audio=none subs=none addSubs=[] format=same rotate=0 audioStream=none splitAt=[] "
    "splitEvery=none join=[] clip=none";

// Every case is parsed once and then read in both forms, and the two reads must give the same
// summary. The object form is read by key and the array form by position.
TEST(ExportRequestReader, ReadsBothFormsWithTheirDefaults) {
  struct Case {
    const char* json;
    std::string read;
  };
  // Positions in the array form run path, kind, ops, audio, subs, addSubs, format, rotate,
  // audioStream, splitAt, splitEvery, join, clip. Shorter arrays leave the later fields at their
  // defaults. A kind or format may also come as an object with a single key, as in {"gif":null}.
  const Case cases[] = {
      {R"({"path":"/v/a.mp4","kind":"join"})", "/v/a.mp4 join" + kDefaultsAfterKind},
      {R"(["/v/a.mp4","join"])", "/v/a.mp4 join" + kDefaultsAfterKind},
      {R"({"kind":{"gif":null},"unknown":[1,{"x":2}],"path":"p"})", "p gif" + kDefaultsAfterKind},
      // The tag of an op may come last, and members the op doesn't know are ignored.
      {R"(["p","video",[{"from":1,"to":2.5,"extra":true,"type":"keep"},["mute",3,4],)"
       R"({"type":"remove","to":5,"from":6}]])",
       "p video ops=[keep:1-2.5,mute:3-4,remove:6-5] audio=none subs=none addSubs=[] "
       "format=same rotate=0 audioStream=none splitAt=[] splitEvery=none join=[] clip=none"},
      // Null means none where the field allows it; an empty list is not null.
      {R"({"path":"p","kind":"video","audio":[],"subs":null,"clip":null,"splitEvery":null,)"
       R"("audioStream":null})",
       "p video ops=[] audio=[] subs=none addSubs=[] format=same rotate=0 audioStream=none "
       "splitAt=[] splitEvery=none join=[] clip=none"},
      {R"({"path":"p","kind":"split","splitEvery":600,"splitAt":[10,20.5],"format":{"mkv":null}})",
       "p split ops=[] audio=none subs=none addSubs=[] format=mkv rotate=0 audioStream=none "
       "splitAt=[10,20.5] splitEvery=600 join=[] clip=none"},
      {R"(["p","video",[],[1,2],[3],["/s.srt"],"mp4",270,2,[],null,["/b.mp4","/c.mp4"]])",
       "p video ops=[] audio=[1,2] subs=[3] addSubs=[/s.srt] format=mp4 rotate=270 "
       "audioStream=2 splitAt=[] splitEvery=none join=[/b.mp4,/c.mp4] clip=none"},
      {R"({"path":"p","kind":"clip","clip":{"from":3,"to":5,"width":480}})",
       "p clip ops=[] audio=none subs=none addSubs=[] format=same rotate=0 audioStream=none "
       "splitAt=[] splitEvery=none join=[] clip=3-5/480/12/sound"},
      {R"({"path":"p","kind":"gif","clip":[3.5,5,320,24,false]})",
       "p gif ops=[] audio=none subs=none addSubs=[] format=same rotate=0 audioStream=none "
       "splitAt=[] splitEvery=none join=[] clip=3.5-5/320/24/silent"},
      {R"(["p","audio",[],null,null,[],"same",-90])",
       "p audio ops=[] audio=none subs=none addSubs=[] format=same rotate=-90 "
       "audioStream=none splitAt=[] splitEvery=none join=[] clip=none"},
  };
  // A case whose JSON fails to parse stops the test, since nothing after it could be read.
  for (const auto& c : cases) {
    auto v = json::parse(c.json);
    ASSERT_TRUE(v.ok()) << c.json;
    // The inner loop repeats the same read and comparison for each form, so a field that one form
    // handles differently fails with that case's JSON in the message.
    for (const auto form : {json::Form::Text, json::Form::Argument}) {
      const auto request = read_export_request(*v, form);
      ASSERT_TRUE(request.ok()) << c.json << ": " << request.error();
      EXPECT_EQ(summary(*request), c.read) << c.json;
    }
  }
}

// A request as the page writes it: its thirteen keys in order, none as null.
json::Value request_value(const ExportRequest& r) {
  using json::Value;
  // Times are written as floating values, so a request the page sent as 10 comes back as 10.0. The
  // comparison in same_json accepts that difference.
  const auto numbers = [](const std::vector<double>& list) {
    std::vector<Value> out;
    for (double d : list)
      out.push_back(Value::floating(d));
    return Value::array(std::move(out));
  };
  const auto texts = [](const std::vector<std::string>& list) {
    std::vector<Value> out;
    for (const auto& s : list)
      out.push_back(Value::string(s));
    return Value::array(std::move(out));
  };
  const auto indexes = [](const std::optional<std::vector<std::uint64_t>>& list) {
    // An absent index list becomes a default Value rather than being left out, so the key still
    // appears in its place.
    if (!list) return Value();
    std::vector<Value> out;
    for (std::uint64_t i : *list)
      out.push_back(Value::unsigned_integer(i));
    return Value::array(std::move(out));
  };
  // Each op becomes an object with the keys type, from and to in that order. same_json compares
  // members by position, so this order must match the page's.
  std::vector<Value> ops;
  for (const auto& op : r.ops) {
    ops.push_back(Value::object({{"type", Value::string(std::string(edit_op_name(op.type)))},
                                 {"from", Value::floating(op.from)},
                                 {"to", Value::floating(op.to)}}));
  }
  // clip stays a default Value unless the request carries one, so the key is always written.
  Value clip;
  if (r.clip) {
    clip = Value::object({{"from", Value::floating(r.clip->from)},
                          {"to", Value::floating(r.clip->to)},
                          {"width", Value::unsigned_integer(r.clip->width)},
                          {"fps", Value::unsigned_integer(r.clip->fps)},
                          {"sound", Value::boolean(r.clip->sound)}});
  }
  // The members are listed in the page's order because same_json compares objects pairwise by
  // index. The same keys in another order would not match.
  return Value::object({
      {"path", Value::string(r.path)},
      {"kind", Value::string(std::string(export_kind_name(r.kind)))},
      {"ops", Value::array(std::move(ops))},
      {"audio", indexes(r.audio)},
      {"subs", indexes(r.subs)},
      {"addSubs", texts(r.add_subs)},
      {"format", Value::string(std::string(export_format_name(r.format)))},
      {"rotate", Value::integer(r.rotate)},
      {"audioStream", r.audio_stream ? Value::unsigned_integer(*r.audio_stream) : Value()},
      {"splitAt", numbers(r.split_at)},
      {"splitEvery", r.split_every ? Value::floating(*r.split_every) : Value()},
      {"join", texts(r.join)},
      {"clip", std::move(clip)},
  });
}

// Equal JSON, whether a number is written as an integer or not.
bool same_json(const json::Value& a, const json::Value& b) {
  // Int and Float count as the same kind here, so that integer and fractional spellings of one
  // number compare equal.
  const auto is_number = [](const json::Value& v) {
    return v.kind() == json::Kind::Int || v.kind() == json::Kind::Float;
  };
  // Numbers compare by their double value. For example, an Int 600 and a Float 600.0 are equal.
  if (is_number(a) && is_number(b)) return a.number_as_double() == b.number_as_double();
  // Apart from numbers, values of different kinds are never equal.
  if (a.kind() != b.kind()) return false;
  if (a.kind() == json::Kind::Array) {
    if (a.items().size() != b.items().size()) return false;
    for (std::size_t i = 0; i < a.items().size(); ++i) {
      if (!same_json(a.items()[i], b.items()[i])) return false;
    }
    return true;
  }
  if (a.kind() == json::Kind::Object) {
    // Objects must have the same number of members, with the same key and an equal value at each
    // position.
    if (a.members().size() != b.members().size()) return false;
    for (std::size_t i = 0; i < a.members().size(); ++i) {
      if (a.members()[i].first != b.members()[i].first ||
          !same_json(a.members()[i].second, b.members()[i].second)) {
        return false;
      }
    }
    return true;
  }
  // Strings, booleans and nulls fall back to the value's own equality.
  return a == b;
}

// The page's dialog tests build the same requests from the user's choices: every field the
// page sends is read as it was meant.
TEST(ExportRequestReader, ReadsEveryRequestOfTheSaveDialog) {
  // The fixture is the file the page's dialog tests also use, so both sides check the same
  // requests.
  const auto fixture = testing::shared_fixture("export-requests.json");
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  const auto& cases = fixture->find("cases")->items();
  // An empty case list would let the loop pass without checking anything.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string name = c.find("name")->as_string();
    const json::Value& sent = *c.find("request");
    // Only the argument form is read, since that is the form the page sends.
    const auto request = read_export_request(sent, json::Form::Argument);
    ASSERT_TRUE(request.ok()) << name << ": " << request.error();
    // The request is written back in the page's shape and compared with what was sent. A field
    // that is dropped, renamed or defaulted wrongly shows up as a difference.
    const json::Value read = request_value(*request);
    EXPECT_TRUE(same_json(read, sent))
        << name << ":\n sent " << json::to_json(sent) << "\n read " << json::to_json(read);
  }
}

// Progress is always written with a fraction. A negative value such as -1 is kept, and NaN becomes
// null. "result" appears only in the done cases and "error" only in the failed one.
TEST(EditEventWriter, LeavesOutWhatAnEventDoesNotCarry) {
  struct Case {
    EditEvent event;
    const char* json;
  };
  const Case cases[] = {
      {{EditJobState::Running, ExportKind::Video, 0, std::nullopt, std::nullopt},
       R"({"state":"running","kind":"video","progress":0.0})"},
      {{EditJobState::Running, ExportKind::Join, -1, std::nullopt, std::nullopt},
       R"({"state":"running","kind":"join","progress":-1.0})"},
      {{EditJobState::Running, ExportKind::Gif, std::numeric_limits<double>::quiet_NaN(),
        std::nullopt, std::nullopt},
       R"({"state":"running","kind":"gif","progress":null})"},
      {{EditJobState::Done, ExportKind::Split, 1,
        EditResult{{"/v/a (part 1).mp4", "/v/a (part 2).mp4"}, {"A note."}}, std::nullopt},
       R"({"state":"done","kind":"split","progress":1.0,"result":{"outputs":)"
       R"(["/v/a (part 1).mp4","/v/a (part 2).mp4"],"notes":["A note."]}})"},
      {{EditJobState::Done, ExportKind::Audio, 1, EditResult{}, std::nullopt},
       R"({"state":"done","kind":"audio","progress":1.0,"result":{"outputs":[],"notes":[]}})"},
      {{EditJobState::Failed, ExportKind::Clip, 0, std::nullopt, "The disk is full."},
       R"({"state":"failed","kind":"clip","progress":0.0,"error":"The disk is full."})"},
      {{EditJobState::Cancelled, ExportKind::Audio, 0, std::nullopt, std::nullopt},
       R"({"state":"cancelled","kind":"audio","progress":0.0})"},
  };
  // The comparison is with the exact string, so key order, number spelling and omitted members all
  // matter.
  for (const auto& c : cases)
    EXPECT_EQ(edit_event_json(c.event), c.json);
}

}  // namespace
}  // namespace zuvan
