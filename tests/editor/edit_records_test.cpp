// Reading the save request in both of its forms, and the "player://edit" payload.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "editor/model/edit_event.h"
#include "editor/model/request_reader.h"

namespace zuvan {
namespace {

template <class T, class F>
std::string list(const std::vector<T>& items, F text) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i ? "," : "") + text(items[i]);
  return out + "]";
}

std::string number(double d) {
  return numbers::plain_decimal(d);
}

// Every field of a request on one line, so that a table can say what was read.
std::string summary(const ExportRequest& r) {
  const auto index = [](std::uint64_t i) { return numbers::integer(i); };
  const auto indexes = [&](const std::optional<std::vector<std::uint64_t>>& l) {
    return l ? list(*l, index) : std::string("none");
  };
  const auto text = [](const std::string& s) { return s; };
  std::ostringstream out;
  out << r.path << " " << export_kind_name(r.kind) << " ops="
      << list(r.ops,
              [](const EditOp& op) {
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
  if (r.clip) {
    out << number(r.clip->from) << "-" << number(r.clip->to) << "/" << r.clip->width << "/"
        << r.clip->fps << "/" << (r.clip->sound ? "sound" : "silent");
  } else {
    out << "none";
  }
  return out.str();
}

const std::string kDefaultsAfterKind =
    " ops=[] audio=none subs=none addSubs=[] format=same rotate=0 audioStream=none splitAt=[] "
    "splitEvery=none join=[] clip=none";

TEST(ExportRequestReader, ReadsBothFormsWithTheirDefaults) {
  struct Case {
    const char* json;
    std::string read;
  };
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
  for (const auto& c : cases) {
    auto v = json::parse(c.json);
    ASSERT_TRUE(v.ok()) << c.json;
    for (const auto form : {json::Form::Text, json::Form::Argument}) {
      const auto request = read_export_request(*v, form);
      ASSERT_TRUE(request.ok()) << c.json << ": " << request.error();
      EXPECT_EQ(summary(*request), c.read) << c.json;
    }
  }
}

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
  for (const auto& c : cases)
    EXPECT_EQ(edit_event_json(c.event), c.json);
}

}  // namespace
}  // namespace zuvan
