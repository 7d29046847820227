// The key-point index: the rules for both codecs on made-up streams, the pass over the file
// in reads, publishing, stopping, and what the page and the editor learn from the index.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "raw/raw_index_build.h"
#include "raw/raw_indexer.h"
#include "raw/raw_info.h"
#include "support/bitstream.h"
#include "support/temp_dir.h"

namespace zuvan {

// Two key points are equal when both frame and byte offset match. EXPECT_EQ on vectors of key
// points relies on this, and the printer below gives readable failure output.
bool operator==(const KeyPoint& a, const KeyPoint& b) {
  return a.frame == b.frame && a.offset == b.offset;
}
std::ostream& operator<<(std::ostream& out, const KeyPoint& k) {
  return out << "{frame " << k.frame << ", offset " << k.offset << "}";
}

namespace {

using testing::annex_b;
using testing::annex_b_offsets;
using testing::ByteVector;
using testing::h264_nal;
using testing::h264_slice;
using testing::hevc_nal;
using testing::hevc_slice;
using testing::Picture;

// The index of a stream written to a file, built the way the player builds it.
RawIndexData index_stream(RawKind kind, const ByteVector& bytes) {
  // Each call writes the bytes to a fresh temporary folder, so cases never share a file.
  testing::TempDir dir;
  testing::write_file(dir / "stream", testing::as_string(bytes));
  RawIndex index;
  // This progress callback always answers true, so the build is never superseded and any result
  // other than Complete is a failure here.
  const auto end = build_raw_index(dir / "stream", kind, index, [] { return true; });
  EXPECT_TRUE(end.ok() && *end == RawIndexEnd::Complete);
  // The data is copied out under index.mutex, the same lock the progress callback in the
  // publishing test takes to read the index.
  std::lock_guard lock(index.mutex);
  return index.data;
}

// H.264 units. Slice types: 0 P, 1 B, 2 I (plus 5 for "all slices of the picture alike").
const ByteVector kAud = h264_nal(9, {0xF0});
const ByteVector kSps = testing::h264_sps();
const ByteVector kPps = h264_nal(8, {0xCE, 0x38, 0x80});
const ByteVector kSei = h264_nal(6, {0x05, 0x01, 0x55, 0x80});
ByteVector idr() {
  return h264_slice(5, 7);
}
ByteVector i_slice(unsigned frame_num = 0) {
  return h264_slice(1, 7, frame_num);
}
ByteVector p_slice(unsigned frame_num = 0) {
  return h264_slice(1, 5, frame_num);
}
ByteVector b_slice(unsigned frame_num = 0) {
  return h264_slice(1, 6, frame_num);
}

TEST(RawIndexH264, KeyPointsAtAccessUnitsWithAParameterSetAndAnIntraPicture) {
  const std::vector<ByteVector> units = {kAud, kSps, kPps, idr(),     p_slice(), p_slice(),
                                         kAud, kSps, kPps, i_slice(), p_slice()};
  const auto at = annex_b_offsets(units);
  const RawIndexData index = index_stream(RawKind::H264, annex_b(units));
  // Units 0-5 are frames 0-2 (IDR, P, P) and units 6-10 are frames 3-4. Each key point carries the
  // offset of its access unit's delimiter, not of the intra slice. The P slices share the default
  // frame_num yet still count as separate frames, giving 5.
  EXPECT_EQ(index.keypoints, (std::vector<KeyPoint>{{0, at[0]}, {3, at[6]}}));
  EXPECT_EQ(index.total_frames, 5u);
  EXPECT_TRUE(index.complete);
}

// key_units and key_frames are read pairwise by index, so key_frames needs at least as many
// entries as key_units.
struct KeyPointCase {
  const char* what;
  std::vector<ByteVector> units;
  std::vector<std::size_t> key_units;  // the units whose offsets the key points carry
  std::vector<std::uint64_t> key_frames;
  std::uint64_t frames;
};

void expect_key_points(RawKind kind, const KeyPointCase& c) {
  const auto at = annex_b_offsets(c.units);
  std::vector<KeyPoint> expected;
  // Expected key points are built from the offsets annex_b_offsets gives each unit, so a row names
  // units by index rather than by byte position.
  for (std::size_t i = 0; i < c.key_units.size(); ++i)
    expected.push_back(KeyPoint{c.key_frames[i], at[c.key_units[i]]});
  const RawIndexData index = index_stream(kind, annex_b(c.units));
  EXPECT_EQ(index.keypoints, expected) << c.what;
  EXPECT_EQ(index.total_frames, c.frames) << c.what;
}

TEST(RawIndexH264, WhatMakesOrSpoilsAKeyPoint) {
  using Case = KeyPointCase;
  // Units 0-11 are SPS, PPS, the IDR as frame 0 and P slices as frames 1-9.
  std::vector<ByteVector> gop_then_open;  // ten frames, then an open GOP starting at frame 10
  for (const auto& u : {kSps, kPps, idr()})
    gop_then_open.push_back(u);
  for (int i = 1; i < 10; ++i)
    gop_then_open.push_back(p_slice(i));
  std::vector<ByteVector> open_then_b = gop_then_open;
  for (const auto& u : {kSps, kPps, i_slice(10), b_slice(11), b_slice(11), p_slice(11)})
    open_then_b.push_back(u);

  const Case cases[] = {
      {"an intra picture without a parameter set in its unit",
       {kSps, kPps, idr(), p_slice(1), kPps, i_slice(2), p_slice(3)},
       {0},
       {0},
       4},
      {"a parameter set without a delimiter: the unit starts at the SEI before it",
       {kSei, kSps, kPps, idr(), p_slice(1)},
       {0},
       {0},
       2},
      {"open GOP: the B pictures after a non-IDR key move it", open_then_b, {0, 12}, {0, 12}, 14},
      {"B pictures after an IDR change nothing",
       {kSps, kPps, idr(), b_slice(1), b_slice(1), p_slice(1)},
       {0},
       {0},
       4},
      {"a P picture closes the key point for later B pictures",
       {kSps, kPps, i_slice(), p_slice(1), b_slice(2)},
       {0},
       {0},
       3},
      {"a further slice of a picture is not counted",
       {kSps, kPps, idr(), h264_slice(5, 7, 0, Picture::Frame, 40), p_slice(1),
        h264_slice(1, 5, 1, Picture::Frame, 40)},
       {0},
       {0},
       2},
      {"a slice header cut short is not counted",
       {kSps, kPps, idr(), h264_nal(1, {0x00}), p_slice(1)},
       {0},
       {0},
       2},
      {"units too short to read and other types change nothing",
       {kSps, kPps, idr(), ByteVector{0x41}, h264_nal(12, {0xFF, 0xFF}), h264_nal(2, {0x80}),
        p_slice(1)},
       {0},
       {0},
       2},
      {"slices before any parameter set count as frames",
       {p_slice(), kSps, kPps, idr()},
       {1},
       {1},
       2},
  };
  for (const auto& c : cases)
    expect_key_points(RawKind::H264, c);
}

// With frame_mbs_only off, slices may be fields. A log2_max_frame_num_minus4 of 2 makes frame_num
// 6 bits wide, which the last case relies on.
TEST(RawIndexH264, APairOfFieldsIsOneFrame) {
  testing::H264SpsFields fields;
  fields.frame_mbs_only = false;
  fields.log2_max_frame_num_minus4 = 2;
  const ByteVector sps = testing::h264_sps(fields);
  const auto slice = [&](int type, unsigned frame_num, Picture picture) {
    return h264_slice(type, type == 5 ? 7 : 5, frame_num, picture, 0, fields);
  };
  struct Case {
    const char* what;
    std::vector<ByteVector> pictures;
    std::uint64_t frames;
  };
  // Two fields make one frame only when they follow each other, are of opposite parity and carry
  // the same frame_num. For "pairs, a frame, pairs" that gives T0+B0, F1, T2+B2 and B3+T3: four
  // frames.
  const Case cases[] = {
      {"top and bottom with one frame_num",
       {slice(5, 0, Picture::Top), slice(1, 0, Picture::Bottom)},
       1},
      {"bottom first", {slice(5, 0, Picture::Bottom), slice(1, 0, Picture::Top)}, 1},
      {"two top fields", {slice(5, 0, Picture::Top), slice(1, 0, Picture::Top)}, 2},
      {"another frame_num", {slice(5, 0, Picture::Top), slice(1, 1, Picture::Bottom)}, 2},
      {"pairs, a frame, pairs",
       {slice(5, 0, Picture::Top), slice(1, 0, Picture::Bottom), slice(1, 1, Picture::Frame),
        slice(1, 2, Picture::Top), slice(1, 2, Picture::Bottom), slice(1, 3, Picture::Bottom),
        slice(1, 3, Picture::Top)},
       4},
      {"a frame between two fields breaks the pair",
       {slice(5, 0, Picture::Top), slice(1, 0, Picture::Frame), slice(1, 0, Picture::Bottom)},
       3},
      // The width of frame_num is 6 bits here; 70 is written as 6 (its low bits).
      {"frame_num compared at its width",
       {slice(5, 6, Picture::Top), slice(1, 70, Picture::Bottom)},
       1},
  };
  for (const auto& c : cases) {
    std::vector<ByteVector> units = {sps, kPps};
    units.insert(units.end(), c.pictures.begin(), c.pictures.end());
    const RawIndexData index = index_stream(RawKind::H264, annex_b(units));
    EXPECT_EQ(index.total_frames, c.frames) << c.what;
    // Every case opens with SPS and PPS before its first (IDR) picture, so exactly one key point
    // is expected however the fields pair.
    EXPECT_EQ(index.keypoints.size(), 1u) << c.what;
  }
}

// HEVC units.
const ByteVector kVps = hevc_nal(32, {0x0C, 0x01, 0xFF, 0xFF});
const ByteVector kHevcSps = testing::hevc_sps();
const ByteVector kHevcPps = hevc_nal(34, {0xC1, 0x73, 0xD0, 0x89});
// These are H.265 NAL unit types. kRasl - 1, used below, is 8, the other RASL type.
constexpr int kTrail = 1, kRadl = 7, kRasl = 9, kIdr = 19, kCra = 21, kBla = 16;

TEST(RawIndexHevc, RandomAccessPicturesAndTheirLeadingPictures) {
  // Units 0-22 hold the first key point at unit 0 and frames 0-19.
  std::vector<ByteVector> twenty = {kVps, kHevcSps, kHevcPps, hevc_slice(kIdr)};
  for (int i = 1; i < 20; ++i)
    twenty.push_back(hevc_slice(kTrail));
  const auto then = [&](std::initializer_list<ByteVector> more) {
    std::vector<ByteVector> units = twenty;
    units.insert(units.end(), more);
    return units;
  };
  using Case = KeyPointCase;
  // In the first row the CRA is decoded as frame 20. The three RASL pictures after it, including
  // the one after the RADL, move its key point to frame 23, while the offset stays at unit 23, the
  // VPS. In the third row an SPS alone in front of a BLA is enough, and the non-first segments
  // (false) neither count nor close, so two RASL pictures give frame 22. In the last row the SPS
  // at unit 26 gives the offset, and the IDR is frame 20.
  const Case cases[] = {
      {"RASL pictures move a CRA key point, RADL ones keep it open",
       then({kVps, kHevcSps, kHevcPps, hevc_slice(kCra), hevc_slice(kRasl), hevc_slice(kRasl),
             hevc_slice(kRadl), hevc_slice(kRasl - 1), hevc_slice(kTrail)}),
       {0, 23},
       {0, 23},
       26},
      {"a trailing picture right after the CRA closes it",
       then({kVps, kHevcSps, kHevcPps, hevc_slice(kCra), hevc_slice(kTrail), hevc_slice(kRasl)}),
       {0, 23},
       {0, 20},
       23},
      {"further slice segments count neither as frames nor as closing pictures",
       then({kHevcSps, hevc_slice(kBla), hevc_slice(kBla, false), hevc_slice(kRasl),
             hevc_slice(kTrail, false), hevc_slice(kRasl)}),
       {0, 23},
       {0, 22},
       23},
      {"a random-access picture without a parameter set",
       then({kHevcPps, hevc_slice(kCra), hevc_slice(kRasl)}),
       {0},
       {0},
       22},
      {"units too short and other types change nothing",
       then({ByteVector{0x02, 0x01}, hevc_nal(40, {0x80}), hevc_nal(38, {0xFF}), kHevcSps,
             hevc_nal(39, {0x05}), hevc_slice(kIdr)}),
       {0, 26},
       {0, 20},
       21},
  };
  for (const auto& c : cases)
    expect_key_points(RawKind::Hevc, c);
}

// A file of filler bytes (no zeros) with start codes placed at given offsets; each unit's
// first payload byte is a NAL header.
struct Placed {
  std::uint64_t code;  // where the start code begins
  int length;          // 3 or 4
};
// The 0x55 filler has no zero bytes, so the only start codes in the file are the placed ones.
ByteVector place_units(std::size_t size, const std::vector<Placed>& units) {
  ByteVector bytes(size, 0x55);
  for (const auto& u : units) {
    std::size_t at = u.code;
    // A four-byte code writes its extra leading zero first, so its three-byte part begins one byte
    // later.
    if (u.length == 4) bytes[at++] = 0;
    bytes[at] = 0;
    bytes[at + 1] = 0;
    bytes[at + 2] = 1;
    // A code that ends the file gets no header byte instead of a write past the buffer.
    if (at + 3 < size) bytes[at + 3] = 0x65;
  }
  return bytes;
}

// Records what the unit callback was handed: the reported offset and the payload size.
struct Unit {
  std::uint64_t offset;
  std::size_t size;
  bool operator==(const Unit&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Unit& u) {
  return out << "{" << u.offset << ", " << u.size << "}";
}

TEST(ScanNalUnits, UnitsAcrossReadsAreCarriedOrCutToTheirHead) {
  // Reads of 1000 bytes: 0-999, 1000-1999, 2000-2999, 3000-3999, 4000-4199, then the end.
  const ByteVector bytes = place_units(4200, {{0, 4},       // ends inside its read
                                              {104, 3},     // runs 1996 bytes past its read
                                              {2100, 4},    // ends inside its read
                                              {2899, 4},    // 100 bytes before a read's end
                                              {3500, 3},    // runs past its read
                                              {3998, 3}});  // its 01 in the next read
  testing::TempDir dir;
  testing::write_file(dir / "s", testing::as_string(bytes));
  auto file = InputFile::open(dir / "s");
  ASSERT_TRUE(file.ok());
  std::vector<Unit> units;
  std::vector<std::uint64_t> behind;
  const auto end = scan_nal_units(
      *file,
      [&](std::uint64_t offset, Bytes payload) {
        // Each payload begins right after its start code, so its first byte is the header
        // place_units wrote.
        EXPECT_EQ(payload[0], 0x65) << offset;
        units.push_back({offset, payload.size()});
      },
      [&](std::uint64_t b) {
        behind.push_back(b);
        return true;
      },
      1000);
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(*end, ScanEnd::Finished);
  // The unit at 0 runs from payload byte 4 to the code at 104, which is 100 bytes. Units running
  // past their read are handed over cut to kRawNalHeadMax bytes. Bytes 2104 to 2900 make 796,
  // taking in byte 2899. The next unit then starts at 2900 and runs from 2903 to 3500, which is
  // 597 bytes. The last runs from 4001 to 4200, which is 199 bytes.
  EXPECT_EQ(units, (std::vector<Unit>{
                       {0, 100},
                       {104, kRawNalHeadMax},
                       {2100, 796},  // up to the next code, with that code's leading zero
                       {2900, 597},  // carried: the offset of its three-byte code
                       {3500, kRawNalHeadMax},
                       {3998, 199},  // carried into the last read and handed over at the end
                   }));
  // There is one value per read. 936, 1936 and 3936 lie 64 bytes before their read's end, while
  // 2900 and 3998 are the starts of the units carried across those reads.
  EXPECT_EQ(behind, (std::vector<std::uint64_t>{936, 1936, 2900, 3936, 3998}));
}

TEST(ScanNalUnits, StopsWhenProgressSaysSo) {
  const ByteVector bytes = place_units(4200, {{0, 4}, {104, 3}, {2100, 4}, {2899, 4}});
  testing::TempDir dir;
  testing::write_file(dir / "s", testing::as_string(bytes));
  auto file = InputFile::open(dir / "s");
  ASSERT_TRUE(file.ok());
  std::vector<std::uint64_t> offsets;
  int passes = 0;
  const auto end = scan_nal_units(
      *file, [&](std::uint64_t offset, Bytes) { offsets.push_back(offset); },
      [&](std::uint64_t) { return ++passes < 2; }, 1000);
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(*end, ScanEnd::Stopped);
  EXPECT_EQ(passes, 2);
  // Only units whose codes lie in the first two reads are handed over, and the one at 2100 is
  // never reached.
  EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0, 104}));
}

// An H.264 stream of `gops` groups of 25 frames of about 40 KB each.
ByteVector big_h264_stream(int gops) {
  // The 0xA5 filler holds no zero bytes, so it adds no start codes inside the slices.
  ByteVector slice_body(40000, 0xA5);
  std::vector<ByteVector> units;
  // Each group is SPS, PPS, an IDR and 24 P slices. So 40 groups make 1000 frames and 40 key
  // points, at frames 0, 25, …, 975.
  for (int g = 0; g < gops; ++g) {
    units.push_back(kSps);
    units.push_back(kPps);
    for (int f = 0; f < 25; ++f) {
      ByteVector slice = f == 0 ? idr() : p_slice(f);
      slice.insert(slice.end(), slice_body.begin(), slice_body.end());
      units.push_back(std::move(slice));
    }
  }
  return annex_b(units);
}

TEST(BuildRawIndex, PublishesProgressWhileReadingAndCompletesAtTheEnd) {
  testing::TempDir dir;
  const ByteVector bytes = big_h264_stream(40);  // 40 MB
  testing::write_file(dir / "big.h264", testing::as_string(bytes));
  RawIndex index;
  // The rate is set before building, and the last check shows the build leaves it as set.
  index.data.fps = FrameRate{50, 1};
  std::vector<RawIndexData> seen;  // each state of the index the reader saw change
  const auto end = build_raw_index(dir / "big.h264", RawKind::H264, index, [&] {
    std::lock_guard lock(index.mutex);
    // Only states with a new frame count are recorded, so seen holds one entry per change.
    if (seen.empty() || seen.back().total_frames != index.data.total_frames) {
      seen.push_back(index.data);
    }
    return true;
  });
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_EQ(*end, RawIndexEnd::Complete);

  // Before the end: some of the stream, never complete, every key point already final.
  ASSERT_GE(seen.size(), 2u);
  // seen[1] is the second distinct state: frames are counted, but it was taken before the end.
  const RawIndexData& partial = seen[1];
  EXPECT_FALSE(partial.complete);
  EXPECT_GT(partial.total_frames, 0u);
  EXPECT_LT(partial.total_frames, 1000u);
  std::lock_guard lock(index.mutex);
  // Key points published mid-build must be a prefix of the final list, entry for entry, so none is
  // revised later.
  ASSERT_LE(partial.keypoints.size(), index.data.keypoints.size());
  for (std::size_t i = 0; i < partial.keypoints.size(); ++i)
    EXPECT_EQ(partial.keypoints[i], index.data.keypoints[i]);

  EXPECT_TRUE(index.data.complete);
  EXPECT_EQ(index.data.total_frames, 1000u);
  ASSERT_EQ(index.data.keypoints.size(), 40u);
  // 39 groups of 25 frames precede the last IDR: 39 × 25 = 975.
  EXPECT_EQ(index.data.keypoints[39].frame, 975u);
  EXPECT_EQ(index.data.fps->num, 50u);  // left as its creator set it
}

// How the file at the stream's path stands to the one its complete index was built from: a
// file that only grew keeps its key points; anything else about it that changed does not.
TEST(BuildRawIndex, TheFileChangeSinceTheIndexWasComplete) {
  testing::TempDir dir;
  const auto path = dir / "stream.h264";
  const std::string bytes = testing::as_string(annex_b({kAud, kSps, kPps, idr(), p_slice(1)}));
  struct Case {
    const char* change;
    std::function<void()> apply;
    RawFileChange found;
  };
  const Case cases[] = {
      {"none", [] {}, RawFileChange::None},
      {"appended to", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << bytes; },
       RawFileChange::Grown},
      {"cut short", [&] { std::filesystem::resize_file(path, bytes.size() / 2); },
       RawFileChange::Other},
      {"written to, as long as before",
       [&] {
         // Moving the modification time back one hour changes the file's time without changing its
         // size.
         std::filesystem::last_write_time(
             path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
       },
       RawFileChange::Other},
      {"another file renamed over it",
       [&] {
         testing::write_file(dir / "other.h264", bytes + bytes);
         std::filesystem::rename(dir / "other.h264", path);
       },
       RawFileChange::Other},
      // Nothing to index again.
      {"deleted", [&] { std::filesystem::remove(path); }, RawFileChange::None},
  };
  for (const auto& c : cases) {
    // Each case rewrites the same bytes and builds a fresh index, so one case's change never
    // carries into the next.
    testing::write_file(path, bytes);
    RawIndex index;
    // An index that was never built reports no change.
    ASSERT_EQ(raw_file_change(index, path.string()), RawFileChange::None) << "not yet built";
    ASSERT_TRUE(build_raw_index(path, RawKind::H264, index, [] { return true; }).ok());
    c.apply();
    EXPECT_EQ(raw_file_change(index, path.string()), c.found) << c.change;
  }
}

TEST(BuildRawIndex, ASupersededBuildEndsAndLeavesTheIndexAlone) {
  testing::TempDir dir;
  testing::write_file(dir / "big.h264", testing::as_string(big_h264_stream(40)));
  RawIndex index;
  std::atomic<int> asked = 0;
  // The stream stops being the open one at the check after the tenth read; the first
  // publication came after the ninth.
  const auto current = [&] { return ++asked <= 9; };
  const auto end = build_raw_index(dir / "big.h264", RawKind::H264, index, current);
  ASSERT_TRUE(end.ok());
  EXPECT_EQ(*end, RawIndexEnd::Superseded);
  // Exactly 10 calls: the build asks no more after the callback answers false.
  EXPECT_EQ(asked, 10);
  std::lock_guard lock(index.mutex);
  // The partial state stays as last published: not complete, and with only part of the 1000
  // frames.
  EXPECT_FALSE(index.data.complete);
  EXPECT_GT(index.data.total_frames, 0u);
  EXPECT_LT(index.data.total_frames, 1000u);
}

TEST(BuildRawIndex, AFileThatCannotBeReadIsAnErrorOnlyWhileCurrent) {
  testing::TempDir dir;
  RawIndex index;
  const auto missing =
      build_raw_index(dir / "gone.h264", RawKind::H264, index, [] { return true; });
  ASSERT_FALSE(missing.ok());
  // The operating system's error text is passed through as the result's error.
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  // A folder as the path is refused for not being a regular file.
  const auto folder = build_raw_index(dir.path(), RawKind::H264, index, [] { return true; });
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), "not a regular file");
  // When the stream is no longer current, the same missing file ends as Superseded instead of an
  // error.
  const auto stale = build_raw_index(dir / "gone.h264", RawKind::H264, index, [] { return false; });
  ASSERT_TRUE(stale.ok());
  EXPECT_EQ(*stale, RawIndexEnd::Superseded);
  std::lock_guard lock(index.mutex);
  EXPECT_FALSE(index.data.complete);
}

TEST(RawInfo, SummaryAndDurationOfAnIndex) {
  struct Case {
    const char* what;
    std::optional<FrameRate> fps;
    std::uint64_t frames;
    std::size_t keypoints;
    bool complete;
    const char* json;
    std::optional<double> duration;
  };
  // 1000 frames at 25 fps last 40 s, and 40 s over 4 key points gives 10.0. The interval is null
  // with one key point or while indexing, and the duration is absent while indexing. Without a
  // rate, 25 is used: 50 / 25 = 2 s, and over 2 key points that is 1.0. For 30000/1001, 300 × 1001
  // / 30000 = 10.01 s, and over 3 key points that is 3.3366….
  const Case cases[] = {
      {"complete", FrameRate{25, 1}, 1000, 4, true,
       R"({"fps":25.0,"keypoints":4,"keypointInterval":10.0,"complete":true})", 40.0},
      {"one key point", FrameRate{25, 1}, 2500, 1, true,
       R"({"fps":25.0,"keypoints":1,"keypointInterval":null,"complete":true})", 100.0},
      {"still indexing", FrameRate{25, 1}, 2500, 4, false,
       R"({"fps":25.0,"keypoints":4,"keypointInterval":null,"complete":false})", std::nullopt},
      {"no rate: 25", std::nullopt, 50, 2, true,
       R"({"fps":25.0,"keypoints":2,"keypointInterval":1.0,"complete":true})", 2.0},
      {"30000/1001", FrameRate{30000, 1001}, 300, 3, true,
       R"({"fps":29.97002997002997,"keypoints":3,"keypointInterval":3.3366666666666664,"complete":true})",
       10.01},
  };
  for (const auto& c : cases) {
    RawIndex index;
    index.data.fps = c.fps;
    index.data.total_frames = c.frames;
    // Only the count of key points matters here, so default-constructed ones fill the list.
    index.data.keypoints.resize(c.keypoints);
    index.data.complete = c.complete;
    json::Writer out;
    write_raw_info(out, raw_info(index));
    EXPECT_EQ(out.text(), c.json) << c.what;
    EXPECT_EQ(raw_duration(index), c.duration) << c.what;
  }
}

}  // namespace
}  // namespace zuvan
