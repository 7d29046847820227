// What a save plans for the tracks of its result, from where the source's tracks begin and end,
// and the comparison of a result's tracks with that plan.
#include "editor/model/track_spans.h"

#include <gtest/gtest.h>

#include "editor/model/tool_failure.h"

namespace zuvan {
namespace {

constexpr StreamKind kVideo = StreamKind::Video;
constexpr StreamKind kSound = StreamKind::Audio;

// A 20 s source whose sound ends at 14 s (its index says so too), with 40 ms pictures and
// 21 ms sound packets.
std::vector<TrackSpan> source() {
  return {{0, kVideo, 0.0, 20.0, 0.04, 20.0}, {1, kSound, 0.0, 14.0, 0.021, 14.0}};
}

const std::vector<KeptStream> kBoth = {{0, std::nullopt}, {1, std::nullopt}};

TEST(TrackSpans, ATrackHoldsWhatTheStretchesHoldOfItsData) {
  struct Case {
    const char* name;
    std::vector<PlanSegment> segments;
    std::vector<PlannedTrack> planned;
  };
  const Case cases[] = {
      {"before the sound ends", {{3, 7, 3}}, {{kVideo, 4}, {kSound, 4}}},
      {"across its end", {{12, 16, 12}}, {{kVideo, 4}, {kSound, 2}}},
      {"after it", {{15, 19, 15}}, {{kVideo, 4}, {kSound, 0}}},
      {"two stretches", {{1, 3, 1}, {13, 18, 13}}, {{kVideo, 7}, {kSound, 3}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(planned_tracks(source(), kBoth, c.segments, 20), c.planned) << c.name;
  }
  // A track the source declares but whose packets can't be read at all is planned whole: a
  // result without it is not the save asked for.
  const std::vector<TrackSpan> unreadable = {{0, kVideo, std::nullopt, 0, 0, 8.0},
                                             {1, kSound, 0.0, 8.0, 0.021, 8.0}};
  EXPECT_EQ(planned_tracks(unreadable, kBoth, {{0, 8, 0}}, 8),
            (std::vector<PlannedTrack>{{kVideo, 8}, {kSound, 8}}));
  // Only the kept tracks, in the kept order.
  EXPECT_EQ(planned_tracks(source(), {{1, std::nullopt}}, {{3, 7, 3}}, 20),
            (std::vector<PlannedTrack>{{kSound, 4}}));
}

// A download cut off at 4.88 s of the 8 s its index gives.
std::vector<TrackSpan> cut_off() {
  return {{0, kVideo, 0.0, 4.88, 0.04, 8.0}, {1, kSound, 0.0, 4.84, 0.021, 8.0}};
}

TEST(TrackSpans, ASourceCutOffIsPlannedToWhereItsDataEnds) {
  EXPECT_EQ(early_data_end(source()), std::nullopt);
  EXPECT_EQ(early_data_end(cut_off()), 4.88);
  EXPECT_EQ(early_end_note(4.88, 8),
            "This file's data ends at 4.88 s of the 8.00 s it says it lasts (it may be an "
            "unfinished download), so the plan ends there.");
  // A plan that ends where the data does holds what is there; one made as if the file were
  // whole holds what its index says, which the result can't meet.
  const auto there = planned_tracks(cut_off(), kBoth, {{3, 4.88, 3}}, 4.88);
  ASSERT_EQ(there.size(), 2u);
  EXPECT_NEAR(there[0].length, 1.88, 1e-9);
  EXPECT_NEAR(there[1].length, 1.84, 1e-9);
  const auto whole = planned_tracks(cut_off(), kBoth, {{3, 7, 3}}, 8);
  ASSERT_EQ(whole.size(), 2u);
  EXPECT_NEAR(whole[0].length, 4, 1e-9);
  EXPECT_NEAR(whole[1].length, 4, 1e-9);
}

TrackSpan held(StreamKind kind, double length, double packet) {
  return {0, kind, 0.0, length, packet};
}

TEST(TrackSpans, AResultIsComparedWithItsPlanTrackByTrack) {
  const std::vector<PlannedTrack> both = {{kVideo, 4}, {kSound, 4}};
  struct Case {
    const char* name;
    std::vector<PlannedTrack> planned;
    std::vector<TrackSpan> result;
    std::size_t stretches;
    bool ok;
  };
  const Case cases[] = {
      {"as planned", both, {held(kVideo, 4, 0.04), held(kSound, 4.02, 0.021)}, 1, true},
      {"a frame at each end", both, {held(kVideo, 3.92, 0.04), held(kSound, 4, 0.021)}, 1, true},
      {"shorter", both, {held(kVideo, 1.84, 0.04), held(kSound, 1.84, 0.021)}, 1, false},
      {"the sound left out", both, {held(kVideo, 4, 0.04)}, 1, false},
      {"the picture left out", both, {held(kSound, 4, 0.021)}, 1, false},
      {"no sound to hold", {{kVideo, 4}, {kSound, 0}}, {held(kVideo, 4, 0.04)}, 1, true},
      {"three stretches, each a frame off", {{kVideo, 6}}, {held(kVideo, 5.76, 0.04)}, 3, true},
      {"one stretch, six frames off", {{kVideo, 6}}, {held(kVideo, 5.76, 0.04)}, 1, false},
  };
  for (const auto& c : cases) {
    const Status checked = check_against_plan(c.planned, c.result, c.stretches);
    EXPECT_EQ(checked.ok(), c.ok) << c.name;
    if (!checked.ok()) {
      EXPECT_EQ(checked.error(), damaged_file_error()) << c.name;
    }
  }
}

}  // namespace
}  // namespace zuvan
