// The order of H.264 pictures read from their packets: NAL units with lengths (MP4, Matroska)
// or start codes (MPEG-TS), the sequence parameter set from the codec header or the packets.
#include <gtest/gtest.h>

#include "raw/picture_order.h"
#include "support/bitstream.h"

namespace zuvan {

// Prints every SliceOrder field so a failing EXPECT_EQ shows which one differs.
std::ostream& operator<<(std::ostream& out, const SliceOrder& o) {
  return out << "{ref " << o.reference << ", idr " << o.idr << ", " << o.poc_lsb << " of "
             << o.poc_cycle << ", frame " << o.frame_num << " of " << o.frame_num_cycle << "}";
}

namespace {

using testing::annex_b;
using testing::ByteVector;
using testing::concat;
using testing::h264_ordered_slice;
using testing::h264_sps;
using testing::H264SpsFields;
using testing::with_lengths;

// An avcC record with lengths of `size` bytes and the one parameter set `sps`.
ByteVector avc_c(const ByteVector& sps, unsigned size = 4) {
  // The avcC layout: version 1, profile 100, compatibility 0, level 30, then 0xFC over the length
  // size minus one (0xFF for four-byte lengths), 0xE1 for one SPS, and the set's two-byte length,
  // high byte first; no picture parameter set count follows.
  return concat(
      {testing::bytes_of({1, 100, 0, 30, 0xFC | static_cast<int>(size - 1), 0xE1,
                          static_cast<int>(sps.size() >> 8), static_cast<int>(sps.size() & 0xFF)}),
       sps});
}

// With the default set the POC LSB cycle is 64 = 2^6 and the frame number cycle is 16 = 2^4; a
// nonzero second argument to the slice helper gives a reference picture, 0 does not.
TEST(H264OrderReader, ReadsEachPacketsFirstSlice) {
  const ByteVector sps = h264_sps();
  H264SpsFields fields;
  fields.frame_mbs_only = false;
  const ByteVector field_sps = h264_sps(fields);
  H264SpsFields counted;
  counted.pic_order_cnt_type = 2;
  const ByteVector idr = h264_ordered_slice(true, 3, 0);
  const ByteVector p = h264_ordered_slice(false, 2, 44);
  const ByteVector b = h264_ordered_slice(false, 0, 38);
  // An SEI unit ahead of the slice, which the reader must pass over to reach the first slice.
  const ByteVector sei = testing::h264_nal(6, testing::bytes_of({5, 1, 0, 0x80}), 0);
  // Built with the field-capable set, so its header has the field flag, here off: a frame, which
  // still gets an order.
  const ByteVector p_of_fields = h264_ordered_slice(false, 2, 44, 0, fields);
  const ByteVector whole = with_lengths({p});
  // Drops the last byte, so the length prefix claims one byte more than the packet holds.
  const ByteVector cut(whole.begin(), whole.end() - 1);
  struct Case {
    const char* what;
    ByteVector extradata;
    ByteVector packet;
    std::optional<SliceOrder> order;
  };
  // With empty extradata the reader must pick the set up from the packet itself before its slice;
  // a picture order type other than 0 gives no order.
  const Case cases[] = {
      {"an IDR with lengths", avc_c(sps), with_lengths({sei, idr}),
       SliceOrder{true, true, 0, 64, 0, 16}},
      {"a reference", avc_c(sps), with_lengths({p}), SliceOrder{true, false, 44, 64, 0, 16}},
      {"a later frame", avc_c(sps), with_lengths({h264_ordered_slice(false, 2, 44, 9)}),
       SliceOrder{true, false, 44, 64, 9, 16}},
      {"no reference", avc_c(sps), with_lengths({b}), SliceOrder{false, false, 38, 64, 0, 16}},
      {"two-byte lengths", avc_c(sps, 2), with_lengths({sei, p}, 2),
       SliceOrder{true, false, 44, 64, 0, 16}},
      {"parameter sets with start codes", annex_b({sps}), annex_b({sei, p}),
       SliceOrder{true, false, 44, 64, 0, 16}},
      {"the set in the packet", {}, annex_b({sps, idr}), SliceOrder{true, true, 0, 64, 0, 16}},
      {"a frame of a stream that has fields", annex_b({field_sps}), annex_b({p_of_fields}),
       SliceOrder{true, false, 44, 64, 0, 16}},
      // Nothing to go by.
      {"no set", {}, annex_b({p}), std::nullopt},
      {"no slice", avc_c(sps), with_lengths({sei}), std::nullopt},
      {"an order counted otherwise", avc_c(h264_sps(counted)), with_lengths({p}), std::nullopt},
      {"a length past the end", avc_c(sps), cut, std::nullopt},
      {"a slice cut after its type", avc_c(sps),
       with_lengths({ByteVector(p.begin(), p.begin() + 2)}), std::nullopt},
  };
  // A fresh reader for each case, since a reader keeps the set it last saw from one packet to the
  // next.
  for (const auto& c : cases) {
    H264OrderReader reader(c.extradata);
    EXPECT_EQ(reader.packet(c.packet), c.order) << c.what;
  }
}

TEST(H264OrderReader, LeavesOutFieldsAndKeepsTheLastSet) {
  H264SpsFields fields;
  fields.frame_mbs_only = false;
  testing::BitWriter w;
  // first_mb 0, slice type 5, PPS id 0, a 4-bit frame number 0, field_pic_flag set,
  // bottom_field_flag clear, a 6-bit POC LSB of 44, then filler.
  w.ue(0).ue(5).ue(0).bits(0, 4).flag(true).flag(false).bits(44, 6).bits(0xA5, 8);
  const ByteVector field = testing::h264_nal(1, w.finish(), 2);
  H264OrderReader reader(annex_b({h264_sps(fields)}));
  // The field set comes from the codec header; a field picture gives no order.
  EXPECT_EQ(reader.packet(annex_b({field})), std::nullopt);
  // A set that arrives in a packet counts for it and those after it.
  EXPECT_EQ(reader.packet(annex_b({h264_sps(), h264_ordered_slice(false, 2, 12)})),
            (SliceOrder{true, false, 12, 64, 0, 16}));
  // This packet has no set, so the default set from the packet before still applies, and reference
  // indicator 0 gives a non-reference.
  EXPECT_EQ(reader.packet(annex_b({h264_ordered_slice(false, 0, 10)})),
            (SliceOrder{false, false, 10, 64, 0, 16}));
}

// An hvcC record with lengths of four bytes and the parameter sets given, each in an array of
// its own.
ByteVector hvc_c(std::initializer_list<ByteVector> sets) {
  // Apart from version 1, the 0xFC | 3 for four-byte lengths at byte 21 and the array count at
  // byte 22, the 23 header bytes stay zero.
  ByteVector out(23, 0);
  out[0] = 1;
  out[21] = 0xFC | 3;
  out[22] = static_cast<std::uint8_t>(sets.size());
  for (const auto& set : sets) {
    // Each array holds the NAL type taken from the set's first header byte, a two-byte count of 1
    // and the set's two-byte length, then the set itself.
    out.insert(out.end(), {static_cast<std::uint8_t>(set[0] >> 1), 0, 1,
                           static_cast<std::uint8_t>(set.size() >> 8),
                           static_cast<std::uint8_t>(set.size() & 0xFF)});
    out.insert(out.end(), set.begin(), set.end());
  }
  return out;
}

// HEVC orders have a POC cycle of 256 = 2^8 and frame number fields of 0; the second flag marks a
// count that restarts (IDR, BLA), while a CRA's keeps going.
TEST(HevcOrderReader, ReadsEachPicturesCountAndWhetherLaterCountsFollowIt) {
  const ByteVector sps = testing::hevc_sps();
  const ByteVector pps = testing::hevc_pps();
  // Differs from the default set in its arguments; the "extra header bits" case builds its slice
  // with the same values, and the reader must skip those bits to reach the count.
  const ByteVector odd_pps = testing::hevc_pps(3, true, 2);
  struct Case {
    const char* what;
    ByteVector extradata;
    ByteVector packet;
    std::optional<SliceOrder> order;
  };
  const auto order = [](bool reference, bool fresh, unsigned lsb) {
    return SliceOrder{reference, fresh, lsb, 256, 0, 0};
  };
  // An order needs both sets and a picture's first slice; a slice naming a picture parameter set
  // the reader never saw gives nullopt.
  const Case cases[] = {
      {"an IDR", hvc_c({sps, pps}), with_lengths({testing::hevc_ordered_slice(19, 0)}),
       order(true, true, 0)},
      {"a CRA goes on counting", hvc_c({sps, pps}),
       with_lengths({testing::hevc_ordered_slice(21, 200)}), order(true, false, 200)},
      {"a BLA counts afresh", hvc_c({sps, pps}), with_lengths({testing::hevc_ordered_slice(16, 7)}),
       order(true, true, 7)},
      {"a picture referred to", hvc_c({sps, pps}),
       with_lengths({testing::hevc_ordered_slice(1, 44)}), order(true, false, 44)},
      // Not counted from: a picture no other of its layer refers to, a leading picture, one of
      // a higher temporal layer.
      {"a sub-layer non-reference", hvc_c({sps, pps}),
       with_lengths({testing::hevc_ordered_slice(0, 45)}), order(false, false, 45)},
      {"a leading picture", hvc_c({sps, pps}), with_lengths({testing::hevc_ordered_slice(9, 43)}),
       order(false, false, 43)},
      {"a higher layer", hvc_c({sps, pps}), with_lengths({testing::hevc_ordered_slice(1, 46, 1)}),
       order(false, false, 46)},
      // The picture parameter set's extra bits and output flag come before the count.
      {"extra header bits", hvc_c({sps, odd_pps}),
       with_lengths({testing::hevc_ordered_slice(1, 99, 0, 3, true, 2)}), order(true, false, 99)},
      {"sets with start codes", annex_b({sps, pps}), annex_b({testing::hevc_ordered_slice(1, 12)}),
       order(true, false, 12)},
      {"sets in the packet",
       {},
       annex_b({sps, pps, testing::hevc_ordered_slice(1, 12)}),
       order(true, false, 12)},
      // Nothing to go by.
      {"no sets", {}, annex_b({testing::hevc_ordered_slice(1, 12)}), std::nullopt},
      {"another picture parameter set", hvc_c({sps, pps}),
       with_lengths({testing::hevc_ordered_slice(1, 12, 0, 3)}), std::nullopt},
      {"not a picture's first slice", hvc_c({sps, pps}),
       with_lengths({testing::hevc_slice(1, false)}), std::nullopt},
  };
  // A fresh reader for each case, as the sets it holds carry over between packets.
  for (const auto& c : cases) {
    HevcOrderReader reader(c.extradata);
    EXPECT_EQ(reader.packet(c.packet), c.order) << c.what;
  }
}

// nal_units_of splits by length prefixes of the given number of bytes, or by start codes when that
// number is 0.
TEST(NalUnitsOf, SplitsByLengthOrStartCode) {
  const ByteVector a = testing::bytes_of({0x65, 1, 2});
  const ByteVector b = testing::bytes_of({0x41, 3});
  const auto sizes = [](const std::vector<Bytes>& units) {
    std::vector<std::size_t> out;
    for (const auto& u : units)
      out.push_back(u.size());
    return out;
  };
  EXPECT_EQ(sizes(nal_units_of(with_lengths({a, b}), 4)), (std::vector<std::size_t>{3, 2}));
  EXPECT_EQ(sizes(nal_units_of(with_lengths({a, b}, 1), 1)), (std::vector<std::size_t>{3, 2}));
  EXPECT_EQ(sizes(nal_units_of(annex_b({a, b}), 0)), (std::vector<std::size_t>{3, 2}));
  // A length that runs past the data ends the list; so does a lone length.
  const ByteVector both = with_lengths({a, b});
  const ByteVector cut(both.begin(), both.end() - 1);
  // With the last byte gone, b's length claims 2 bytes where 1 is left, so only a, 3 bytes, is
  // listed.
  EXPECT_EQ(sizes(nal_units_of(cut, 4)), (std::vector<std::size_t>{3}));
  // A lone 4-byte length of 9 with nothing after it yields no unit, and empty input yields none.
  EXPECT_EQ(sizes(nal_units_of(testing::bytes_of({0, 0, 0, 9}), 4)), std::vector<std::size_t>{});
  EXPECT_EQ(sizes(nal_units_of({}, 4)), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace zuvan
