// What a save plans for the tracks of its result, from where the source's tracks begin and end,
// and the comparison of a result's tracks with that plan and with the source's packets.
#include "editor/model/track_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "editor/model/packet_match.h"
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

// A track's span from the packets read of it (in the file's order).
TEST(TrackSpans, ATrackSpansFromItsFirstPacketToWhereItsLastEnds) {
  struct Case {
    const char* name;
    const char* codec;
    std::vector<TimedPacket> packets;
    std::optional<double> stated_end;
    TrackSpan span;
  };
  const auto untimed = [](std::vector<TimedPacket> packets) {
    for (auto& p : packets)
      p.untimed = true;
    return packets;
  };
  const std::vector<TimedPacket> xvid = {
      {0, 0.04, 900}, {0.16, 0.04, 90}, {0.20, 0.04, 80}, {0.24, 0.04, 70}};
  const Case cases[] = {
      {"pictures stored out of order",
       "h264",
       {{0, 0.04, 900}, {0.12, 0.04, 90}, {0.04, 0.04, 80}, {0.08, 0.04, 70}},
       0.16,
       {0, kVideo, 0.0, 0.16, 0.04, 0.16}},
      {"packets without a length last the shortest step",
       "pcm_s16le",
       {{1, 0, 10}, {1.02, 0, 10}, {1.02, 0, 10}, {1.05, 0, 10}},
       std::nullopt,
       {0, kVideo, 1.0, 1.07, 0.02}},
      {"a track without packets", "aac", {}, 8.0, {0, kVideo, std::nullopt, 0, 0, 8.0}},
      // An Xvid AVI's pictures shown one after the other: the 0.12 s its packets pass over
      // after the first hold no picture.
      {"untimed mpeg4 video", "mpeg4", untimed(xvid), 0.28, {0, kVideo, 0.0, 0.16, 0.04, 0.16}},
      {"mpeg4 video with its own times", "mpeg4", xvid, 0.28, {0, kVideo, 0.0, 0.28, 0.04, 0.28}},
  };
  for (const auto& c : cases) {
    FilePackets file{"any", {{0, kVideo, c.codec, c.packets, c.stated_end}}};
    const auto spans = spans_of_packets(file);
    ASSERT_EQ(spans.size(), 1u) << c.name;
    EXPECT_EQ(spans[0].first, c.span.first) << c.name;
    EXPECT_NEAR(spans[0].end, c.span.end, 1e-9) << c.name;
    EXPECT_NEAR(spans[0].longest, c.span.longest, 1e-9) << c.name;
    EXPECT_EQ(spans[0].stated_end.has_value(), c.span.stated_end.has_value()) << c.name;
    if (c.span.stated_end) {
      EXPECT_NEAR(*spans[0].stated_end, *c.span.stated_end, 1e-9) << c.name;
    }
  }
  // Every track in the file's order, with its index and kind.
  const FilePackets both{"any",
                         {{3, kVideo, "h264", {{0.5, 0.04, 9}}, std::nullopt},
                          {5, kSound, "aac", {{0.4, 0.02, 9}}, std::nullopt}}};
  const auto spans = spans_of_packets(both);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(std::pair(spans[0].index, spans[0].kind), std::pair(std::uint64_t{3}, kVideo));
  EXPECT_EQ(std::pair(spans[1].index, spans[1].kind), std::pair(std::uint64_t{5}, kSound));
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

// Packets of `length` seconds from `from` to `to`, their sizes varying as pictures' do.
std::vector<TimedPacket> packets(double from, double to, double length) {
  std::vector<TimedPacket> out;
  for (int n = 0; from + n * length < to - 1e-9; ++n)
    out.push_back({from + n * length, length, 1000 + (n * 37) % 500});
  return out;
}

// The packets of `source` in [from, to) moved to begin at `at`.
std::vector<TimedPacket> copied(const std::vector<TimedPacket>& source, double from, double to,
                                double at) {
  std::vector<TimedPacket> out;
  for (const auto& p : source) {
    if (p.at >= from - 1e-9 && p.at < to - 1e-9)
      out.push_back({p.at - from + at, p.length, p.size});
  }
  return out;
}

TEST(TrackSpans, AResultHoldsTheSourcesPacketsOfEachStretch) {
  // 12 s of pictures of 40 ms and of sound packets of 21.3 ms; two stretches kept, 2-5 s and
  // 8-10 s, laid end to end.
  const double sound = 1024.0 / 48000;
  struct Case {
    const char* name;
    double length;
    std::function<void(std::vector<TimedPacket>&)> change;  // of the copy
    bool sizes;
    bool ok;
  };
  const Case cases[] = {
      {"pictures copied", 0.04, [](auto&) {}, true, true},
      {"sound copied", sound, [](auto&) {}, true, true},
      {"a packet more at an end and one fewer at the other", 0.04,
       [](auto& p) {
         p.insert(p.begin(), {p.front().at - 0.04, 0.04, 10});
         p.pop_back();
       },
       true, true},
      {"times rounded to the millisecond", sound,
       [](auto& p) {
         for (auto& x : p)
           x.at = std::round(x.at * 1000) / 1000;
       },
       true, true},
      {"sizes rewritten where they are not compared", 0.04,
       [](auto& p) {
         for (auto& x : p)
           x.size += 6;
       },
       false, true},
      {"a picture dropped", 0.04, [](auto& p) { p.erase(p.begin() + 40); }, true, false},
      {"a sound packet dropped", sound, [](auto& p) { p.erase(p.begin() + 100); }, true, false},
      {"a sound packet dropped, sizes not compared", sound,
       [](auto& p) { p.erase(p.begin() + 100); }, false, false},
      {"a picture doubled", 0.04, [](auto& p) { p.insert(p.begin() + 40, p[40]); }, true, false},
      {"two pictures swapped", 0.04, [](auto& p) { std::swap(p[40].size, p[41].size); }, true,
       false},
      {"a picture's size changed", 0.04, [](auto& p) { p[60].size += 1; }, true, false},
      {"the stretches in the other order", 0.04,
       [](auto& p) {
         for (auto& x : p)
           x.at += x.at < 3 ? 2 : -3;
       },
       true, false},
      {"a second more of the source", 0.04,
       [](auto& p) {
         const double end = p.back().at + 0.04;
         for (int n = 0; n < 25; ++n)
           p.push_back({end + n * 0.04, 0.04, 1000});
       },
       true, false},
  };
  for (const auto& c : cases) {
    const auto source = packets(0, 12, c.length);
    std::vector<StretchPackets> stretches = {{2, 5, copied(source, 1, 6, 1)},
                                             {8, 10, copied(source, 7, 11, 7)}};
    auto result = copied(source, 2, 5, 0);
    const auto second = copied(source, 8, 10, 3);
    result.insert(result.end(), second.begin(), second.end());
    c.change(result);
    EXPECT_EQ(holds_stretches(result, stretches, c.sizes), c.ok) << c.name;
  }
}

}  // namespace
}  // namespace zuvan
