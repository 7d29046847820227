// Planning a cut: the shared table of range cases, merging, key-frame snapping, and the whole
// plan with a key-frame source that records what it was asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "editor/model/edit_plan.h"
#include "editor/model/request_reader.h"
#include "editor/model/track_spans.h"
#include "support/shared_fixture.h"

namespace zuvan {
namespace {

std::vector<TimeRange> ranges_from(const json::Value& list) {
  std::vector<TimeRange> out;
  for (const auto& pair : list.items())
    out.push_back({pair.items().at(0).number_as_double(), pair.items().at(1).number_as_double()});
  return out;
}

std::string text(const std::vector<TimeRange>& ranges) {
  std::string out;
  for (const auto& r : ranges)
    out += "[" + std::to_string(r.start) + ", " + std::to_string(r.end) + "] ";
  return out;
}

bool same(const std::vector<TimeRange>& a, const std::vector<TimeRange>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::abs(a[i].start - b[i].start) > 1e-9 || std::abs(a[i].end - b[i].end) > 1e-9) {
      return false;
    }
  }
  return true;
}

// The page's editor runs the same table: both halves must agree on the first stage.
TEST(EditPlan, SharedRangeCasesGiveTheirKeptAndMutedStretches) {
  const auto fixture = testing::shared_fixture("edit-ranges.json");
  ASSERT_TRUE(fixture.ok()) << fixture.error();
  const auto& cases = fixture->find("cases")->items();
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const std::string name = c.find("name")->as_string();
    const double duration = c.find("duration")->number_as_double();
    const auto ops = read_edit_ops(*c.find("ops"), json::Form::Text);
    ASSERT_TRUE(ops.ok()) << name << ": " << ops.error();
    const auto kept = kept_parts(*ops, duration);
    const auto muted = muted_parts(*ops, duration);
    EXPECT_TRUE(same(kept, ranges_from(*c.find("kept")))) << name << ": " << text(kept);
    EXPECT_TRUE(same(muted, ranges_from(*c.find("muted")))) << name << ": " << text(muted);
  }
}

TEST(EditPlan, MergeRangesJoinsTouchingRangesInStartOrder) {
  struct Case {
    std::vector<TimeRange> in;
    std::vector<TimeRange> merged;
  };
  const Case cases[] = {
      {{}, {}},
      {{{30, 40}, {10, 20}}, {{10, 20}, {30, 40}}},
      {{{10, 20}, {20.0004, 30}}, {{10, 30}}},
      {{{10, 20}, {20.001, 30}}, {{10, 20}, {20.001, 30}}},
      {{{10, 50}, {20, 30}}, {{10, 50}}},
      {{{5, 6}, {1, 9}, {8, 12}}, {{1, 12}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(merge_ranges(c.in), c.merged) << text(c.in);
}

TEST(EditPlan, SnappingMovesEachStartToAKeyFrame) {
  struct Case {
    const char* what;
    std::vector<TimeRange> parts;
    std::vector<double> keys;
    std::vector<PlanSegment> segments;
  };
  const Case cases[] = {
      {"the first part moves back, a later one forward",
       {{12, 25}, {27, 40}},
       {0, 10, 20, 30},
       {{10, 25, 12}, {30, 40, 27}}},
      {"a part at the start needs no key frame", {{0.0004, 8}}, {}, {{0, 8, 0.0004}}},
      {"no key frame before the first part: it starts at 0", {{5, 8}}, {6}, {{0, 8, 5}}},
      {"a key frame within half a millisecond after the start counts",
       {{9.9997, 20}},
       {0, 10},
       {{10, 20, 9.9997}}},
      {"no key frame inside a later part: back, after the previous segment",
       {{0, 10}, {25, 30}},
       {0, 12, 21, 29.95},
       {{0, 10, 0}, {21, 30, 25}}},
      {"no key frame either way: the later part is dropped",
       {{0, 10}, {25, 30}},
       {0, 10.0004},
       {{0, 10, 0}}},
      {"a dropped part leaves the next one to move back",
       {{10, 10.05}, {12, 20}},
       {10},
       {{10, 20, 12}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(snap_to_key_frames(c.parts, c.keys), c.segments) << c.what;
}

// A file of 60 s with a real video stream, key frames every 2 s.
MediaInfo video_file(double duration = 60) {
  MediaInfo info;
  info.path = "/v/a.mp4";
  info.duration = duration;
  StreamInfo cover;
  cover.kind = StreamKind::Video;
  cover.attached_pic = true;
  StreamInfo video;
  video.index = 1;
  video.kind = StreamKind::Video;
  info.streams = {cover, video};
  return info;
}

// Key frames at `keys`, handed out as the packets of each window asked; every window is
// recorded.
struct Keys {
  explicit Keys(std::vector<double> at, std::optional<std::string> fails = std::nullopt)
      : keys(std::move(at)), failure(std::move(fails)) {}

  std::vector<double> keys;
  std::optional<std::string> failure;
  std::vector<TimeRange> asked;

  PacketSource source() {
    return [this](double from, double to) -> Result<SharedPackets> {
      asked.push_back({from, to});
      if (failure) return error(*failure);
      std::vector<VideoPacket> out;
      for (double k : keys) {
        if (k >= from && k <= to) out.push_back({k, k, true});
      }
      return SharedPackets(std::move(out));
    };
  }
};

std::vector<double> every(double step, double until) {
  std::vector<double> keys;
  for (double k = 0; k < until; k += step)
    keys.push_back(k);
  return keys;
}

std::string plan_json(const EditPlan& plan) {
  json::Writer out;
  write_edit_plan(out, plan);
  return out.take();
}

// The plan says where it moved a start to a key frame, in the editor's time texts (as the page
// writes its times): by 0.05 s or more, with the long form for a file of an hour or more.
TEST(EditPlan, SaysEachStartItMovedToAKeyFrame) {
  struct Time {
    double seconds;
    bool long_form;
    const char* text;
  };
  const Time times[] = {
      {75.25, false, "1:15.3"},      {59.96, false, "1:00.0"},   {3599.96, false, "1:00:00.0"},
      {3725.04, false, "1:02:05.0"}, {75.25, true, "0:01:15.3"}, {-4, false, "0:00.0"},
      {NAN, false, "0:00.0"},        {0.04, false, "0:00.0"},    {0.05, false, "0:00.1"},
  };
  for (const auto& t : times)
    EXPECT_EQ(edit_time_text(t.seconds, t.long_form), t.text) << t.seconds;
  EditPlan plan;
  plan.segments = {{0, 5, 0}, {10.5, 20, 12}, {30.04, 40, 30}, {45, 50, 43.75}};
  plan.duration = 60;
  EXPECT_EQ(moved_start_notes(plan),
            (std::vector<std::string>{
                "The part from 0:12.0 starts at 0:10.5: 1.5 s more is kept (the nearest key "
                "frame).",
                "The part from 0:43.8 starts at 0:45.0: 1.3 s more is removed (the nearest key "
                "frame)."}));
  plan.duration = 3600;
  EXPECT_EQ(moved_start_notes(plan).at(0),
            "The part from 0:00:12.0 starts at 0:00:10.5: 1.5 s more is kept (the nearest key "
            "frame).");
  // The plan's own notes say them.
  Keys keys(every(2, 60));
  const auto cut = plan_cuts(video_file(), {{EditOpType::Remove, 10, 12.9}}, false, keys.source());
  ASSERT_TRUE(cut.ok());
  EXPECT_EQ(std::count(cut->notes.begin(), cut->notes.end(),
                       "The part from 0:12.9 starts at 0:14.0: 1.1 s more is removed (the nearest "
                       "key frame)."),
            1);
}

// The plan says what reading the source found in its place among its other sentences: the data
// that ends early first, the damage in what it keeps last (none of what it leaves out).
TEST(EditPlan, NotesSayWhatReadingTheSourceFound) {
  SourceFindings found;
  found.stated_length = 75;
  found.damaged.pictures = {5, 20.5, 50};
  found.damaged.sound = {45};
  found.damaged.missing = {{30, 31}};
  const std::string early = early_end_note(60, 75);
  const std::string cover = "The cover picture is left out of the result.";
  const std::string sound = "1 packet of the kept sound is damaged in the source.";
  struct Case {
    const char* what;
    std::vector<EditOp> ops;
    bool sound_only;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"the whole file",
       {},
       false,
       {early, cover, "3 pictures of the kept video are damaged in the source.", sound,
        "The source's data is missing from 0:30.0 to 0:31.0, in a kept part, so the result has "
        "the same gap."}},
      {"a cut of the missing data",
       {{EditOpType::Remove, 10, 40}},
       false,
       {early, cover, "2 pictures of the kept video are damaged in the source.", sound}},
      {"its sound", {{EditOpType::Remove, 10, 40}}, true, {early, cover, sound}},
  };
  for (const auto& c : cases) {
    Keys keys(every(2, 60));
    const auto plan = plan_cuts(video_file(), c.ops, c.sound_only, keys.source(), found);
    ASSERT_TRUE(plan.ok()) << c.what << ": " << plan.error();
    EXPECT_EQ(plan->notes, c.notes) << c.what;
  }
}

TEST(EditPlan, PlansWholeFilesWithoutAskingForKeyFrames) {
  Keys keys(every(2, 60));
  const auto plan = plan_cuts(video_file(), {}, false, keys.source());
  ASSERT_TRUE(plan.ok());
  EXPECT_EQ(plan_json(*plan),
            R"({"segments":[{"start":0.0,"end":60.0,"wanted":0.0}],"mutes":[],"duration":60.0,)"
            R"("outputDuration":60.0,"whole":true,)"
            R"("notes":["The cover picture is left out of the result."]})");
  // A keep past the end counts as none; a mute alone keeps the whole file.
  const auto muted = plan_cuts(
      video_file(), {{EditOpType::Keep, 70, 80}, {EditOpType::Mute, 50, 40}}, false, keys.source());
  ASSERT_TRUE(muted.ok());
  EXPECT_EQ(plan_json(*muted),
            R"({"segments":[{"start":0.0,"end":60.0,"wanted":0.0}],"mutes":[[40.0,50.0]],)"
            R"("duration":60.0,"outputDuration":60.0,"whole":true,)"
            R"("notes":["The cover picture is left out of the result."]})");
  EXPECT_TRUE(keys.asked.empty());
}

TEST(EditPlan, AsksForKeyFramesOnlyAroundEachCut) {
  Keys keys(every(2, 60));
  const auto plan =
      plan_cuts(video_file(), {{EditOpType::Keep, 12.3, 25}, {EditOpType::Keep, 40.5, 60}}, false,
                keys.source());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(keys.asked, (std::vector<TimeRange>{{0, 25}, {10.5, 60}}));
  EXPECT_EQ(plan->segments, (std::vector<PlanSegment>{{12, 25, 12.3}, {42, 60, 40.5}}));
  EXPECT_DOUBLE_EQ(plan->output_duration, 31);
  EXPECT_FALSE(plan->whole);
  EXPECT_EQ(plan->key_frames.front(), 0);
  EXPECT_EQ(plan->key_frames.back(), 58);
}

TEST(EditPlan, ReadsTheWholeFileWhenAWindowLeavesAPartWithoutAKeyFrame) {
  // Key frames only near the start: the second part's window holds none.
  Keys keys({0, 5, 8});
  const auto plan = plan_cuts(video_file(), {{EditOpType::Keep, 6, 9}, {EditOpType::Keep, 45, 50}},
                              false, keys.source());
  ASSERT_TRUE(plan.ok()) << plan.error();
  EXPECT_EQ(keys.asked, (std::vector<TimeRange>{{0, 9}, {15, 50}, {0, 60}}));
  EXPECT_EQ(plan->segments, (std::vector<PlanSegment>{{5, 9, 6}}));
  EXPECT_EQ(plan->key_frames, (std::vector<double>{0, 5, 8}));
}

TEST(EditPlan, CutsExactlyWhereThereIsNoVideoToCopy) {
  MediaInfo cover_only = video_file();
  cover_only.streams.pop_back();
  const std::vector<EditOp> ops = {{EditOpType::Remove, 0, 12.3}, {EditOpType::Remove, 30, 31}};
  for (const auto& [info, sound_only] :
       {std::pair{video_file(), true}, std::pair{cover_only, false}}) {
    Keys keys(every(2, 60));
    const auto plan = plan_cuts(info, ops, sound_only, keys.source());
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(plan->segments, (std::vector<PlanSegment>{{12.3, 30, 12.3}, {31, 60, 31}}));
    EXPECT_TRUE(plan->key_frames.empty());
    EXPECT_TRUE(keys.asked.empty());
  }
}

// 60 s of pictures at 25 fps stored as x264 stores B-frames: a key frame every 2 s (50
// pictures), then groups whose last picture is stored first (205, 201, 202, 203, 204); the
// group before a key frame ends on its 49th picture. ffprobe lists a window from the key frame
// before it, with decoding times 0.04 s apart.
PacketSource b_frame_packets(std::vector<TimeRange>& asked) {
  return [&asked](double from, double to) -> Result<SharedPackets> {
    asked.push_back({from, to});
    std::vector<VideoPacket> out;
    const auto add = [&](int n) { out.push_back({n * 0.04, std::nullopt, n % 50 == 0}); };
    for (int key = static_cast<int>(std::floor(from / 2)) * 50; key < 1500 && key * 0.04 <= to;
         key += 50) {
      add(key);
      for (int g = key; g < key + 45; g += 5) {
        for (int n : {g + 5, g + 1, g + 2, g + 3, g + 4})
          add(n);
      }
      for (int n : {key + 49, key + 46, key + 47, key + 48})
        add(n);
    }
    double dts = out.empty() ? 0 : out.front().pts - 0.08;
    for (auto& p : out) {
      p.dts = dts;
      dts += 0.04;
    }
    return SharedPackets(std::move(out));
  };
}

TEST(EditPlan, EndsBFrameVideoBeforeThePicturesThatFollow) {
  MediaInfo info = video_file();
  info.streams[1].has_b_frames = true;
  std::vector<TimeRange> asked;
  const auto plan = plan_cuts(info, {{EditOpType::Remove, 2, 5.5}, {EditOpType::Keep, 0, 20.1}},
                              false, b_frame_packets(asked));
  ASSERT_TRUE(plan.ok()) << plan.error();
  // The window of the second start reaches 1 s past its end, and holds both ends.
  EXPECT_EQ(asked, (std::vector<TimeRange>{{0, 21.1}}));
  // 20.2 is stored right after the key frame at 20: the second stretch ends at 20.04.
  EXPECT_EQ(plan->segments.size(), 2u);
  EXPECT_EQ(plan->segments[0], (PlanSegment{0, 2, 0}));
  EXPECT_EQ(plan->segments[1].start, 6);
  EXPECT_NEAR(plan->segments[1].end, 20.04, 1e-9);
  EXPECT_NEAR(plan->output_duration, 16.04, 1e-9);
  ASSERT_EQ(plan->cuts.size(), 2u);
  EXPECT_EQ(plan->cuts[0].leading, 0u);
  ASSERT_TRUE(plan->cuts[0].video_until && plan->cuts[1].video_until);
  // A quarter of the way from the last packet kept to the first one after it.
  EXPECT_NEAR(*plan->cuts[0].video_until, 1.89, 1e-9);
  EXPECT_NEAR(*plan->cuts[1].video_until, 19.93, 1e-9);
  // An end that no window holds is listed around it.
  asked.clear();
  const auto from_start =
      plan_cuts(info, {{EditOpType::Keep, 0, 10.1}}, false, b_frame_packets(asked));
  ASSERT_TRUE(from_start.ok()) << from_start.error();
  EXPECT_EQ(asked, (std::vector<TimeRange>{{9.1, 11.1}}));
  ASSERT_EQ(from_start->segments.size(), 1u);
  EXPECT_NEAR(from_start->segments[0].end, 10.04, 1e-9);
  ASSERT_TRUE(from_start->cuts.at(0).video_until);
  EXPECT_NEAR(*from_start->cuts[0].video_until, 9.93, 1e-9);
  // Without B-frames nothing more is listed and the ends stay where they were asked.
  asked.clear();
  const auto plain =
      plan_cuts(video_file(), {{EditOpType::Remove, 2, 5.5}}, false, b_frame_packets(asked));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(plain->cuts.empty());
  EXPECT_EQ(plain->segments[0].end, 2);
}

TEST(EditPlan, RefusesPlansThatKeepNothing) {
  struct Case {
    std::vector<EditOp> ops;
    std::vector<double> keys;
    std::optional<std::string> source_failure;
    const char* error;
  };
  const Case cases[] = {
      {{{EditOpType::Remove, 0, 60}},
       {},
       {},
       "Nothing would be left: every part is marked for removal."},
      {{{EditOpType::Remove, 60, -1}},
       {},
       {},
       "Nothing would be left: every part is marked for removal."},
      {{{EditOpType::Keep, 10, 10.05}},
       {},
       {},
       "Nothing would be left: every part is marked for removal."},
      // Moved to a key frame just after its start, the one part is under 0.1 s.
      {{{EditOpType::Keep, 30, 30.1003}},
       {30.0004},
       {},
       "The parts left are too short to keep without re-encoding."},
      {{{EditOpType::Keep, 30, 40}},
       {},
       "could not start the editing tool: No such file",
       "could not start the editing tool: No such file"},
  };
  for (const auto& c : cases) {
    Keys keys(c.keys, c.source_failure);
    const auto plan = plan_cuts(video_file(), c.ops, false, keys.source());
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), c.error);
  }
}

}  // namespace
}  // namespace zuvan
