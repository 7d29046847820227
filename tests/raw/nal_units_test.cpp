// The byte-level pieces of raw streams: naming, start codes, emulation prevention, bits.
#include <gtest/gtest.h>

#include "raw/bit_reader.h"
#include "raw/nal_units.h"
#include "raw/raw_kind.h"
#include "support/bitstream.h"

namespace zuvan {
namespace {

using testing::bytes_of;
using testing::ByteVector;

TEST(RawStreamKind, ByExtensionOfTheFileName) {
  struct Case {
    const char* path;
    std::optional<RawKind> kind;
  };
  const Case cases[] = {
      {"/v/a.h264", RawKind::H264},
      {"/v/a.H264", RawKind::H264},
      {"a.26L", RawKind::H264},
      {"/v/clip.AVC", RawKind::H264},
      {"/v/x.x264", RawKind::H264},
      {"/v/x.264", RawKind::H264},
      {"/v/a.HEVC", RawKind::Hevc},
      {"/v/a.265", RawKind::Hevc},
      {"/v/a.x265", RawKind::Hevc},
      {"/v/a.h265", RawKind::Hevc},
      {"/v/b.c.hevc", RawKind::Hevc},
      // The folder's name does not count.
      {"/v/dir.h264/movie", std::nullopt},
      {"/v/.h264", std::nullopt},
      {"/v/a.h264.", std::nullopt},
      {"/v/a.h264.mkv", std::nullopt},
      {"/v/a.ts", std::nullopt},
      {"/v/h264", std::nullopt},
      {"/v/a.h264/", std::nullopt},
      {"/", std::nullopt},
      {"/v/..", std::nullopt},
      {"", std::nullopt},
      {"/v/a.h\xff"
       "264",
       std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raw_stream_kind(c.path), c.kind) << c.path;
}

TEST(FindStartCode, FirstCodeAtOrAfterTheSearchPosition) {
  struct Case {
    ByteVector bytes;
    std::size_t from;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      // A four-byte code is found at its second byte.
      {bytes_of({0, 0, 0, 1}), 0, 1},
      // A code whose 01 is the last byte.
      {bytes_of({7, 7, 0, 0, 1}), 0, 2},
      {bytes_of({0, 0, 1, 5, 0, 0, 1}), 1, 4},
      {bytes_of({0, 0, 1, 5, 0, 0, 1}), 4, 4},
      {bytes_of({0, 0, 1, 5, 0, 0, 1}), 5, std::nullopt},
      // 01 bytes without two zeros before them.
      {bytes_of({1, 0, 1, 1, 0, 2, 0, 0, 2, 0, 1}), 0, std::nullopt},
      {bytes_of({0, 0}), 0, std::nullopt},
      {bytes_of({}), 0, std::nullopt},
      {bytes_of({0, 0, 1}), 3, std::nullopt},
      {bytes_of({0, 0, 1}), 9, std::nullopt},
      {bytes_of({0, 0, 0, 0, 0, 1, 0, 0, 1}), 0, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_start_code(c.bytes, c.from), c.found)
        << "from " << c.from << " in " << c.bytes.size() << " bytes";
  }
}

TEST(FindStartCode, AgreesWithAPlainSearchOverLongData) {
  // Many 01 bytes, zero runs of every length and codes at every distance.
  ByteVector data;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245 + 12345;
    const unsigned r = (seed >> 16) % 8;
    data.push_back(static_cast<std::uint8_t>(r < 4 ? 0 : r < 6 ? 1 : r));
  }
  std::size_t from = 0;
  std::size_t found = 0;
  while (const auto code = find_start_code(data, from)) {
    std::size_t expected = from;
    while (!(data[expected] == 0 && data[expected + 1] == 0 && data[expected + 2] == 1))
      ++expected;
    ASSERT_EQ(*code, expected);
    from = *code + 1;
    ++found;
  }
  for (std::size_t i = from; i + 2 < data.size(); ++i)
    ASSERT_FALSE(data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) << i;
  EXPECT_GT(found, 100u);
}

TEST(StripEmulationPrevention, DropsThe03AfterTwoZerosAndCountsAgain) {
  struct Case {
    ByteVector in;
    ByteVector out;
  };
  const Case cases[] = {
      {bytes_of({0, 0, 3, 0, 0, 3, 1}), bytes_of({0, 0, 0, 0, 1})},
      {bytes_of({0, 0, 0, 3}), bytes_of({0, 0, 0})},
      // The byte after a dropped 03 is kept, even a 03.
      {bytes_of({0, 0, 3, 3}), bytes_of({0, 0, 3})},
      // One zero, then a zero after a dropped byte: only two zeros in a row count.
      {bytes_of({0, 0, 3, 0, 3, 0, 0, 3, 2}), bytes_of({0, 0, 0, 3, 0, 0, 2})},
      {bytes_of({0, 3, 0, 3}), bytes_of({0, 3, 0, 3})},
      {bytes_of({5, 0, 0, 3}), bytes_of({5, 0, 0})},
      {bytes_of({}), bytes_of({})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(strip_emulation_prevention(c.in), c.out);
}

TEST(StripEmulationPrevention, UndoesWhatAnEncoderInserts) {
  ByteVector rbsp;
  for (int i = 0; i < 600; ++i)
    rbsp.push_back(static_cast<std::uint8_t>(i % 7 < 4 ? 0 : i % 5));
  const ByteVector coded = testing::add_emulation_prevention(rbsp);
  ASSERT_GT(coded.size(), rbsp.size());
  EXPECT_EQ(strip_emulation_prevention(coded), rbsp);
}

TEST(BitReader, ReadsFieldsMostSignificantBitFirst) {
  testing::BitWriter w;
  w.bits(5, 3).ue(0).ue(1).ue(2).ue(254).se(-3).se(3).se(0).bits(0x123456789abcdef0, 64);
  w.ue(4294967294);  // the largest value with 31 leading zeros
  const ByteVector bytes = w.finish();
  BitReader r(bytes);
  EXPECT_EQ(r.read_bits(3), 5u);
  EXPECT_EQ(r.read_ue(), 0u);
  EXPECT_EQ(r.read_ue(), 1u);
  EXPECT_EQ(r.read_ue(), 2u);
  EXPECT_EQ(r.read_ue(), 254u);
  EXPECT_EQ(r.read_se(), -3);
  EXPECT_EQ(r.read_se(), 3);
  EXPECT_EQ(r.read_se(), 0);
  EXPECT_EQ(r.read_bits(64), 0x123456789abcdef0u);
  EXPECT_EQ(r.read_ue(), 4294967294u);
  EXPECT_EQ(r.read_flag(), true);  // the trailing one bit
  EXPECT_EQ(r.read_bits(0), 0u);
}

TEST(BitReader, ReadsPastTheEndFailAndConsumeNothing) {
  const ByteVector bytes = bytes_of({0xF0, 0x00});
  BitReader r(bytes);
  EXPECT_EQ(r.read_bits(17), std::nullopt);
  EXPECT_EQ(r.position(), 0u);
  EXPECT_FALSE(r.skip_bits(17));
  EXPECT_EQ(r.read_bits(65), std::nullopt);
  EXPECT_TRUE(r.skip_bits(4));
  // Zeros up to the end: the exp-Golomb code never finds its one bit.
  EXPECT_EQ(r.read_ue(), std::nullopt);
  EXPECT_FALSE(r.skip_ue());
  EXPECT_EQ(r.position(), 4u);
  EXPECT_EQ(r.read_bits(12), 0u);
  EXPECT_EQ(r.read_flag(), std::nullopt);
  EXPECT_TRUE(r.skip_bits(0));

  // A code with one leading zero whose value bit is missing.
  const ByteVector cut = bytes_of({0x01});
  BitReader short_code(cut);
  EXPECT_TRUE(short_code.skip_bits(6));
  EXPECT_EQ(short_code.read_ue(), std::nullopt);
  EXPECT_EQ(short_code.position(), 6u);
}

TEST(BitReader, AnExpGolombCodeWith32LeadingZerosFails) {
  testing::BitWriter w;
  w.bits(0, 32).bits(1, 1).bits(0, 32);
  const ByteVector bytes = w.finish();
  BitReader r(bytes);
  EXPECT_EQ(r.read_ue(), std::nullopt);
  EXPECT_EQ(r.position(), 0u);
}

}  // namespace
}  // namespace zuvan
