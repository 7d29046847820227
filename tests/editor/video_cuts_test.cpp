// Where a copy of video stored out of order can start and end, from packet listings as ffprobe
// gives them for x264's and x265's defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "editor/model/video_cuts.h"

namespace zuvan {
namespace {

using Packets = std::vector<VideoPacket>;

// x264's defaults (B-pyramid) around the key frame at 2 s, 25 fps, in stored order.
const Packets kX264 = {
    {1.56, 1.36, false}, {1.48, 1.40, false}, {1.44, 1.44, false}, {1.52, 1.48, false},
    {1.72, 1.52, false}, {1.64, 1.56, false}, {1.60, 1.60, false}, {1.68, 1.64, false},
    {1.88, 1.68, false}, {1.80, 1.72, false}, {1.76, 1.76, false}, {1.84, 1.80, false},
    {1.96, 1.84, false}, {1.92, 1.88, false}, {2.00, 1.92, true},  {2.16, 1.96, false},
    {2.08, 2.00, false}, {2.04, 2.04, false}, {2.12, 2.08, false}, {2.32, 2.12, false}};

// x265's defaults: the key frame at 2 s is followed by pictures that show before it.
const Packets kX265 = {{1.68, 1.60, false}, {1.84, 1.64, false}, {1.76, 1.68, false},
                       {1.72, 1.72, false}, {1.80, 1.76, false}, {2.00, 1.80, true},
                       {1.92, 1.84, false}, {1.88, 1.88, false}, {1.96, 1.92, false},
                       {2.16, 1.96, false}, {2.08, 2.00, false}, {2.04, 2.04, false},
                       {2.12, 2.08, false}};

// Stored as shown, and Matroska's listing without decoding times.
const Packets kInOrder = {{1.88, 1.88, false}, {1.92, 1.92, false}, {1.96, 1.96, false},
                          {2.00, 2.00, true},  {2.04, 2.04, false}, {2.08, 2.08, false}};
const Packets kNoDecodingTimes = {{1.96, std::nullopt, false},
                                  {1.92, std::nullopt, false},
                                  {2.00, std::nullopt, true},
                                  {2.16, std::nullopt, false}};

TEST(VideoCuts, EndsBeforeTheFirstPictureOfWhatFollows) {
  struct Case {
    const char* what;
    const Packets& packets;
    double end;
    std::optional<double> clean;  // the end
    std::optional<double> until;  // the video's decoding time limit, a quarter of the way on
  };
  const Case cases[] = {
      // The key frame at 2.0 and the picture stored after it (2.16) are left out.
      {"x264 at a key frame", kX264, 2.0, 2.0, 1.89},
      // 1.96 is stored before 1.92; both show before 1.98, so the run ends after 1.92.
      {"x264 inside a group", kX264, 1.98, 1.98, 1.89},
      // 1.80 shows before 1.82 but is stored after 1.88, which shows after it: the stretch
      // ends before the picture at 1.76, the first of that group.
      {"x264 where a later picture is stored earlier", kX264, 1.82, 1.76, 1.65},
      // The pictures stored after the key frame that show before it can't end this stretch.
      {"x265 at an open key frame", kX265, 2.0, 1.88, 1.77},
      {"stored as shown", kInOrder, 2.0, 2.0, 1.97},
      {"stored as shown, between pictures", kInOrder, 1.99, 1.99, 1.97},
      {"no decoding times", kNoDecodingTimes, 2.0, 2.0, std::nullopt},
      {"nothing listed after the end", kInOrder, 3.0, std::nullopt, std::nullopt},
      {"nothing listed before the end", kInOrder, 1.0, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto clean = CleanEnds(c.packets).clean_end(c.end);
    ASSERT_EQ(clean.has_value(), c.clean.has_value()) << c.what;
    if (!clean) continue;
    EXPECT_NEAR(clean->end, *c.clean, 1e-9) << c.what;
    ASSERT_EQ(clean->video_until.has_value(), c.until.has_value()) << c.what;
    if (c.until) {
      EXPECT_NEAR(*clean->video_until, *c.until, 1e-9) << c.what;
    }
  }
}

TEST(VideoCuts, CountsThePicturesAfterAKeyFrameThatShowBeforeIt) {
  EXPECT_EQ(leading_packets(kX265, 2.0), 3u);
  EXPECT_EQ(leading_packets(kX265, 2.0003), 3u);
  EXPECT_EQ(leading_packets(kX264, 2.0), 0u);
  EXPECT_EQ(leading_packets(kInOrder, 2.0), 0u);
  // A key frame the listing does not hold.
  EXPECT_EQ(leading_packets(kX265, 4.0), 0u);
  EXPECT_EQ(leading_packets(kX265, 1.92), 0u);
}

// x264 with open GOPs at 25 fps in stored order, 1.56 to 2.72 s, with each picture's order as
// its slice header counts it (twice the frame number, in six bits) and whether it is a
// reference; the key frame at 2 s is no IDR.
Packets open_gop_packets() {
  struct Picture {
    double pts;
    double dts;
    bool reference;
    std::uint32_t poc_lsb;
  };
  const Picture pictures[] = {
      {1.56, 1.36, true, 14},  {1.48, 1.40, true, 10},  {1.44, 1.44, false, 8},
      {1.52, 1.48, false, 12}, {1.72, 1.52, true, 22},  {1.64, 1.56, true, 18},
      {1.60, 1.60, false, 16}, {1.68, 1.64, false, 20}, {1.88, 1.68, true, 30},
      {1.80, 1.72, true, 26},  {1.76, 1.76, false, 24}, {1.84, 1.80, false, 28},
      {2.00, 1.84, true, 36},  {1.92, 1.88, true, 32},  {1.96, 1.92, false, 34},
      {2.16, 1.96, true, 44},  {2.08, 2.00, true, 40},  {2.04, 2.04, false, 38},
      {2.12, 2.08, false, 42}, {2.32, 2.12, true, 52},  {2.24, 2.16, true, 48},
      {2.20, 2.20, false, 46}, {2.28, 2.24, false, 50}, {2.40, 2.28, true, 56},
      {2.36, 2.32, false, 54}, {2.56, 2.36, true, 0},   {2.48, 2.40, true, 60},
      {2.44, 2.44, false, 58}, {2.52, 2.48, false, 62}, {2.72, 2.52, true, 8},
  };
  Packets packets;
  std::uint32_t frame_num = 0;  // counts the reference pictures before, in 4 bits
  for (const auto& p : pictures) {
    packets.push_back({p.pts, p.dts, p.pts == 2.00,
                       SliceOrder{p.reference, false, p.poc_lsb, 64, frame_num, 16}});
    if (p.reference) frame_num = (frame_num + 1) % 16;
  }
  return packets;
}

// A stretch that a join goes on from with an H.264 key frame that is no IDR ends where the key
// frame's order count comes after every picture of the stretch: a decoder counts it from the
// stretch's last reference picture, and a count that falls back drops pictures or shows them
// out of place. (Checked against FFmpeg's decoder: of 540 joins of x264's open GOPs, exactly
// those with a rising count showed every picture once and in order.) Where the key frame's
// frame_num leaves a gap after the stretch, the copies the decoder fills it with must come
// before the key frame too.
TEST(VideoCuts, EndsAJoinWhereTheNextKeyFramesOrderRises) {
  const Packets packets = open_gop_packets();
  Packets unordered = packets;
  unordered[5].order.reset();
  const Packets from_2_12(packets.begin() + 19, packets.end());
  struct Case {
    const char* what;
    const Packets& packets;
    double end;
    std::uint32_t next_poc_lsb;  // the key frame's
    std::optional<double> ordered;
    std::optional<std::uint32_t> next_frame_num = std::nullopt;  // none: no gap counted
  };
  const Case cases[] = {
      // Counted from the reference at 2.40 (56), 44 lies 12 before; from 2.24 (48, ending at
      // 2.36) 4 before; from 2.08 (40, ending at 2.16) only as far as the last picture, 2.16
      // (44); from 1.92 (32, ending at 2.04) 12 after, past the last picture 2.00 (36).
      {"falls back", packets, 2.44, 44, 2.04},
      // 60 lies after everything up to 2.44: the clean end stays.
      {"rises", packets, 2.44, 60, 2.44},
      // Ties are no rise: ending at 2.44, 56 only equals the count of the reference and last
      // picture 2.40; ending at 2.36, it lies 8 after the reference 2.24 (48), past 2.32 (52).
      {"equal to the last shown", packets, 2.44, 56, 2.36},
      // Listed from 2.12 on, the runs end at 2.44 (reference 56) and 2.36 (reference 48, 2.32
      // shown last at 52): 44 comes after neither.
      {"no end listed early enough", from_2_12, 2.44, 44, std::nullopt},
      {"a picture without its order", unordered, 2.44, 44, std::nullopt},
      // Ending at 2.44 (last decoded 2.36, frame 13), the key frame's frame 0 leaves a gap of
      // two frames, whose copies of the reference 2.40 count 2 and 4 after it: 60, 4 after,
      // is no rise past them. Ending at 2.36 (last decoded 2.28, frame 12; reference 2.24, 48)
      // the three copies count up to 6 after it, and 60 lies 12 after.
      {"past the copies of a gap", packets, 2.44, 60, 2.36, 0},
      {"no gap", packets, 2.44, 60, 2.44, 14},
  };
  for (const auto& c : cases) {
    const CleanEnds ends(c.packets);
    const auto end = ends.ordered_end(
        c.end, SliceOrder{true, false, c.next_poc_lsb, 64, c.next_frame_num.value_or(0),
                          c.next_frame_num ? 16u : 0u});
    ASSERT_EQ(end.has_value(), c.ordered.has_value()) << c.what;
    if (end) {
      EXPECT_NEAR(end->end, *c.ordered, 1e-9) << c.what;
      // The video stops before the first packet after the run, as clean_end's.
      EXPECT_EQ(end->video_until, ends.clean_end(end->end)->video_until) << c.what;
    }
  }
}

// What every clean end must be, checked over generated listings.
namespace properties {

// How many packets a copy that ends at `end` takes: those shown before it, when they are the
// packets stored first and some packet follows them; none otherwise.
std::optional<std::size_t> kept_before(const Packets& packets, double end) {
  std::size_t kept = 0;
  while (kept < packets.size() && packets[kept].pts < end)
    ++kept;
  const bool rest_later =
      std::all_of(packets.begin() + static_cast<std::ptrdiff_t>(kept), packets.end(),
                  [&](const VideoPacket& p) { return p.pts >= end; });
  if (kept == 0 || kept == packets.size() || !rest_later) return std::nullopt;
  return kept;
}

// Whether the first `kept` packets can end a stretch that should end at `end`: each of their
// pictures shows before it and before every picture stored after them.
bool ends_cleanly(const Packets& packets, std::size_t kept, double end) {
  double shown = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < kept; ++i)
    shown = std::max(shown, packets[i].pts);
  return shown < end - 0.0005 &&
         std::all_of(packets.begin() + static_cast<std::ptrdiff_t>(kept), packets.end(),
                     [&](const VideoPacket& p) { return p.pts > shown; });
}

// How far one order count lies after another, of which only the lowest bits are known.
std::int64_t order_after(std::uint32_t later, std::uint32_t earlier, std::uint32_t cycle) {
  const std::int64_t c = cycle;
  const std::int64_t m = ((std::int64_t{later} - earlier) % c + c) % c;
  return m > c / 2 ? m - c : m;
}

// Whether the key frame `next`, decoded after the first `kept` packets, shows after all of
// them: counted from their last reference picture, it comes after their last picture shown and
// after the two counts that each frame_num missing between them adds.
bool joins_in_order(const Packets& packets, std::size_t kept, const SliceOrder& next) {
  const SliceOrder* reference = nullptr;
  const VideoPacket* last_shown = &packets.front();
  for (std::size_t i = 0; i < kept; ++i) {
    const auto& order = packets[i].order;
    if (!order || order->poc_cycle != next.poc_cycle) return false;
    if (order->reference) reference = &*order;
    if (packets[i].pts > last_shown->pts) last_shown = &packets[i];
  }
  if (reference == nullptr) return false;
  const std::int64_t next_after = order_after(next.poc_lsb, reference->poc_lsb, next.poc_cycle);
  const std::uint32_t cycle = next.frame_num_cycle;
  const std::uint32_t last = packets[kept - 1].order->frame_num;
  const std::uint32_t missing =
      next.frame_num == last ? 0 : (next.frame_num + cycle - last - 1) % cycle;
  return next_after > order_after(last_shown->order->poc_lsb, reference->poc_lsb, next.poc_cycle) &&
         (missing == 0 || next_after > 2 * std::int64_t{missing});
}

}  // namespace properties

// Checked for each end of listings of groups of up to six pictures, each group stored in a
// shuffled order, with order counts (some missing, some of another cycle): a clean end keeps
// exactly the packets stored first, as many as can end cleanly before the end asked with some
// packet listed after them, and its video stops between the last of them and the next; a
// join's end is the latest of those ends after which the key frame shows after every picture
// kept.
TEST(VideoCuts, EveryEndKeepsTheLongestRunOfPacketsThatEndsCleanly) {
  std::mt19937 random(67);
  for (int round = 0; round < 300; ++round) {
    Packets packets;
    int picture = 0;
    const int groups = 1 + static_cast<int>(random() % 8);
    for (int g = 0; g < groups; ++g) {
      std::vector<int> group(1 + random() % 6);
      for (int& n : group)
        n = picture++;
      std::shuffle(group.begin() + 1, group.end(), random);
      for (int n : group) {
        VideoPacket p{n * 0.04, std::nullopt, n == group.front()};
        if (random() % 20 != 0) {
          p.order = SliceOrder{random() % 3 != 0,
                               false,
                               static_cast<std::uint32_t>(2 * n % 64),
                               random() % 30 == 0 ? 32u : 64u,
                               static_cast<std::uint32_t>(n % 16),
                               16};
        }
        packets.push_back(p);
      }
    }
    double dts = -0.08;
    for (auto& p : packets) {
      p.dts = dts;
      dts += 0.04;
    }
    const CleanEnds ends(packets);
    for (int e = 0; e <= picture + 1; ++e) {
      const double end = e * 0.04 + (random() % 2 == 0 ? 0 : 0.01);
      const SliceOrder next{true,
                            false,
                            static_cast<std::uint32_t>(random() % 64),
                            64,
                            static_cast<std::uint32_t>(random() % 16),
                            16};
      // The runs that can end the stretch, the longest last, and those a join can end; none
      // where the whole listing shows before the end, which then tells nothing of what follows.
      std::vector<std::size_t> runs;
      std::vector<std::size_t> joinable;
      for (std::size_t kept = 1; kept <= packets.size(); ++kept) {
        if (!properties::ends_cleanly(packets, kept, end)) continue;
        runs.push_back(kept);
        if (properties::joins_in_order(packets, kept, next)) joinable.push_back(kept);
      }
      if (!runs.empty() && runs.back() == packets.size()) {
        runs.clear();
        joinable.clear();
      }
      const std::string at = std::to_string(round) + " at " + std::to_string(end);
      const auto check = [&](const std::optional<CleanEnd>& clean,
                             const std::vector<std::size_t>& candidates, const char* what) {
        ASSERT_EQ(clean.has_value(), !candidates.empty()) << what << " " << at;
        if (!clean) return;
        EXPECT_LE(clean->end, end) << what << " " << at;
        const auto kept = properties::kept_before(packets, clean->end);
        ASSERT_TRUE(kept.has_value()) << what << " " << at;
        EXPECT_EQ(*kept, candidates.back()) << what << " " << at;
        ASSERT_TRUE(clean->video_until.has_value()) << what << " " << at;
        EXPECT_GT(*clean->video_until, *packets[*kept - 1].dts) << what << " " << at;
        EXPECT_LT(*clean->video_until, *packets[*kept].dts) << what << " " << at;
      };
      check(ends.clean_end(end), runs, "clean end");
      check(ends.ordered_end(end, next), joinable, "join's end");
    }
  }
}

}  // namespace
}  // namespace zuvan
