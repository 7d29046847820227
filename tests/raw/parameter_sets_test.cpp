// Frame rates from sequence parameter sets, and the probe of a file's head.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "raw/frame_rate_probe.h"
#include "raw/parameter_sets.h"
#include "support/bitstream.h"
#include "support/temp_dir.h"

namespace zuvan {

// Lets gtest print a FrameRate as "num/den" when an expectation fails; it sits in namespace zuvan
// so argument-dependent lookup finds it for the EXPECT_EQ calls below.
std::ostream& operator<<(std::ostream& out, const FrameRate& r) {
  return out << r.num << "/" << r.den;
}

namespace {

using testing::ByteVector;
using testing::H264SpsFields;
using testing::HevcSpsFields;

// reduce_frame_rate divides both terms by their greatest common divisor and gives nullopt for a
// zero term, a rate below 1 or above 1000, or reduced terms wider than 32 bits; for example
// 60000/2002 shares 2 and becomes 30000/1001, while 2001/2 is 1000.5 and is refused.
TEST(ReduceFrameRate, LowestTermsWithinOneToAThousand) {
  struct Case {
    // The inputs are 64-bit so cases can pass terms that only fit 32 bits once reduced.
    std::uint64_t n, d;
    std::optional<FrameRate> rate;
  };
  // 50·2^32 over 2·2^32 shares 2·2^32 and reduces to 25/1; 8589934591 and 8589934590 are
  // consecutive, so they share nothing and stay 33 bits wide; the consecutive pair
  // 4294967295/4294967294 also shares nothing but fits, so it comes back unchanged.
  const Case cases[] = {
      {50, 2, FrameRate{25, 1}},
      {60000, 2002, FrameRate{30000, 1001}},
      {1, 1, FrameRate{1, 1}},
      {1000, 1, FrameRate{1000, 1}},
      {2000, 2, FrameRate{1000, 1}},
      {0, 1, std::nullopt},
      {1, 0, std::nullopt},
      {1, 2, std::nullopt},
      {2001, 2, std::nullopt},
      // Only the reduced terms must fit 32 bits.
      {50ull << 32, 2ull << 32, FrameRate{25, 1}},
      {8589934591ull, 8589934590ull, std::nullopt},
      {4294967295ull, 4294967294ull, FrameRate{4294967295u, 4294967294u}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(reduce_frame_rate(c.n, c.d), c.rate) << c.n << "/" << c.d;
}

// Builds an SPS NAL unit from the fields and parses its payload, which starts after the one-byte
// H.264 NAL header; a set that parses but carries no usable rate gives nullopt through sps->fps.
std::optional<FrameRate> h264_rate(const H264SpsFields& f) {
  const ByteVector nal = testing::h264_sps(f);
  const auto sps = parse_h264_sps(Bytes(nal).subspan(1));
  if (!sps) return FrameRate{0, 0};  // stands for "the parse failed" in the table below
  return sps->fps;
}

// The rate is time_scale / (2 × num_units_in_tick) in lowest terms: the default 50 and 1 give
// 25/1, and time_scale 48 gives 24/1. The cases that switch on optional syntax check that the
// parser walks past it to reach the timing fields.
TEST(ParseH264Sps, FrameRateFromTheTimingInformation) {
  // Starts from the default fields and applies one edit, so each case states only how it differs.
  const auto with = [](auto change) {
    H264SpsFields f;
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    H264SpsFields sps;
    std::optional<FrameRate> rate;  // {0, 0}: the parse fails
  };
  // No case expects {0, 0}: every set here parses, and the ones without VUI, without timing, with
  // a zero term or with a rate of 0.5 or 1000.5 parse but give no rate.
  const Case cases[] = {
      {"50 / (2 x 1)", with([](auto&) {}), FrameRate{25, 1}},
      {"60000 / (2 x 1001)",
       with([](auto& f) { f.time_scale = 60000, f.num_units_in_tick = 1001; }),
       FrameRate{30000, 1001}},
      {"baseline profile", with([](auto& f) { f.profile_idc = 66; }), FrameRate{25, 1}},
      {"scaling lists, full and cut short",
       with([](auto& f) { f.scaling_lists = true, f.time_scale = 48; }), FrameRate{24, 1}},
      {"picture order type 1", with([](auto& f) { f.pic_order_cnt_type = 1; }), FrameRate{25, 1}},
      {"picture order type 2", with([](auto& f) { f.pic_order_cnt_type = 2; }), FrameRate{25, 1}},
      {"fields", with([](auto& f) { f.frame_mbs_only = false; }), FrameRate{25, 1}},
      {"sample aspect ratio and colour description",
       with([](auto& f) { f.aspect_ratio_255 = true, f.video_signal_type = true; }),
       FrameRate{25, 1}},
      {"no VUI", with([](auto& f) { f.vui = false; }), std::nullopt},
      {"no timing", with([](auto& f) { f.timing = false; }), std::nullopt},
      {"time_scale 0", with([](auto& f) { f.time_scale = 0; }), std::nullopt},
      {"num_units_in_tick 0", with([](auto& f) { f.num_units_in_tick = 0; }), std::nullopt},
      {"0.5 per second", with([](auto& f) { f.time_scale = 1; }), std::nullopt},
      {"1000.5 per second", with([](auto& f) { f.time_scale = 2001; }), std::nullopt},
      {"exactly 1000", with([](auto& f) { f.time_scale = 2000; }), FrameRate{1000, 1}},
      {"exactly 1", with([](auto& f) { f.time_scale = 2; }), FrameRate{1, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h264_rate(c.sps), c.rate) << c.what;
}

// Slice headers are read with these widths and flags, so the parser must report log2_max_frame_num
// as 5 + 4 = 9 and frame_mbs_only as off.
TEST(ParseH264Sps, FieldsTheSliceHeadersNeed) {
  H264SpsFields f;
  f.log2_max_frame_num_minus4 = 5;
  f.frame_mbs_only = false;
  const ByteVector nal = testing::h264_sps(f);
  const auto sps = parse_h264_sps(Bytes(nal).subspan(1));
  ASSERT_TRUE(sps);
  EXPECT_EQ(sps->log2_max_frame_num, 9u);
  EXPECT_FALSE(sps->frame_mbs_only);
  EXPECT_FALSE(sps->separate_colour_plane);
  EXPECT_EQ(sps->pic_order_cnt_type, 0u);
  // With picture order type 0 the default fields carry a POC LSB width, read back as 6.
  EXPECT_EQ(sps->log2_max_poc_lsb, 6u);
  EXPECT_EQ(sps->fps, (FrameRate{25, 1}));
  f.pic_order_cnt_type = 1;
  const ByteVector type_1 = testing::h264_sps(f);
  const auto counted = parse_h264_sps(Bytes(type_1).subspan(1));
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->pic_order_cnt_type, 1u);
  // Type 1 carries no POC LSB field, so its width reads as 0.
  EXPECT_EQ(counted->log2_max_poc_lsb, 0u);
  // Back to type 0, so the set below differs from the first only in its frame number width.
  f.pic_order_cnt_type = 0;

  // The largest code the reader takes: the width saturates instead of wrapping to 2.
  f.log2_max_frame_num_minus4 = 4294967294u;
  // 4294967294 + 4 is 4294967298, which is 2 once wrapped to 32 bits; the parser must stop at
  // 4294967295 and still accept the set.
  const ByteVector wide = testing::h264_sps(f);
  const auto saturated = parse_h264_sps(Bytes(wide).subspan(1));
  ASSERT_TRUE(saturated);
  EXPECT_EQ(saturated->log2_max_frame_num, 4294967295u);
}

// Every head of `rbsp` shorter than `needed` bytes fails to parse; the first `needed` bytes
// give the rate.
template <class Parse>
void expect_cut_sets_fail(const ByteVector& rbsp, std::size_t needed, Parse parse) {
  // needed must be below the full size so the last check parses a truncated set, showing the bytes
  // after `needed` are never read.
  ASSERT_LT(needed, rbsp.size());
  // Takes the first `size` bytes of the unescaped set and adds emulation prevention again, putting
  // the payload in the form a NAL unit carries it before it reaches the parser.
  const auto head = [&](std::size_t size) {
    return testing::add_emulation_prevention(
        ByteVector(rbsp.begin(), rbsp.begin() + static_cast<std::ptrdiff_t>(size)));
  };
  // Each cut from 0 bytes up to needed - 1 must give nullopt, never a rate pieced together from a
  // partial set.
  for (std::size_t cut = 0; cut < needed; ++cut)
    EXPECT_EQ(parse(head(cut)), std::nullopt) << "cut at " << cut;
  EXPECT_EQ(parse(head(needed)), (FrameRate{25, 1}));
}

// Scaling lists and an explicit aspect ratio lengthen the set, giving more places to cut it before
// time_scale ends.
TEST(ParseH264Sps, ASetCutAnywhereFailsAsAWhole) {
  H264SpsFields f;
  f.scaling_lists = true;
  f.aspect_ratio_255 = true;
  std::size_t needed = 0;  // up to the end of time_scale; the VUI's later fields are not read
  const ByteVector rbsp = testing::h264_sps_rbsp(f, &needed);
  // A failed parse and a parsed set without a rate both become nullopt, so a cut short of `needed`
  // counts as failing either way.
  expect_cut_sets_fail(rbsp, needed, [](const ByteVector& payload) -> std::optional<FrameRate> {
    const auto sps = parse_h264_sps(payload);
    if (!sps) return std::nullopt;
    return sps->fps;
  });
}

TEST(ParseH264Sps, OverlongCodesAndCountsFail) {
  // 32 zero bits where seq_parameter_set_id starts.
  testing::BitWriter w;
  // Profile 66, a zero constraint byte and level 30, then 32 zero bits and a 1: an exp-Golomb code
  // longer than the reader accepts, which must fail the parse instead of decoding to some value.
  w.bits(66, 8).bits(0, 8).bits(30, 8).bits(0, 32).bits(1, 1).bits(0, 31);
  EXPECT_EQ(parse_h264_sps(w.finish()), std::nullopt);

  // num_ref_frames_in_pic_order_cnt_cycle above 255, followed by plenty of codes.
  testing::BitWriter cycle;
  // Profile 66, set id 0, frame number width code 0, picture order type 1,
  // delta_pic_order_always_zero off, two signed offsets, then a cycle count of 256.
  cycle.bits(66, 8).bits(0, 8).bits(30, 8).ue(0).ue(0).ue(1).flag(false).se(0).se(0).ue(256);
  // The 300 one-bit codes leave more than enough data for 256 entries, so the failure must come
  // from the count and not from running out of bits.
  for (int i = 0; i < 300; ++i)
    cycle.ue(0);
  EXPECT_EQ(parse_h264_sps(cycle.finish()), std::nullopt);
}

// HEVC NAL units have a two-byte header, skipped here; parse_hevc_sps returns the rate itself, or
// nullopt when there is none.
std::optional<FrameRate> hevc_rate(const HevcSpsFields& f) {
  const ByteVector nal = testing::hevc_sps(f);
  return parse_hevc_sps(Bytes(nal).subspan(2));
}

// Unlike H.264, the rate here is time_scale / num_units_in_tick with no factor of 2, so 30000 over
// 1001 stays 30000/1001 and 1 over 2 is the refused 0.5.
TEST(ParseHevcSps, FrameRateFromTheTimingInformation) {
  const auto with = [](auto change) {
    HevcSpsFields f;
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    HevcSpsFields sps;
    std::optional<FrameRate> rate;
  };
  const Case cases[] = {
      {"25 / 1", with([](auto&) {}), FrameRate{25, 1}},
      {"30000 / 1001", with([](auto& f) { f.time_scale = 30000, f.num_units_in_tick = 1001; }),
       FrameRate{30000, 1001}},
      {"sub-layers", with([](auto& f) { f.sub_layers_minus1 = 3; }), FrameRate{25, 1}},
      {"seven sub-layers", with([](auto& f) { f.sub_layers_minus1 = 7; }), FrameRate{25, 1}},
      {"scaling list data", with([](auto& f) { f.scaling_list_data = true; }), FrameRate{25, 1}},
      {"PCM", with([](auto& f) { f.pcm = true; }), FrameRate{25, 1}},
      {"long-term pictures", with([](auto& f) { f.long_term = true; }), FrameRate{25, 1}},
      {"default display window", with([](auto& f) { f.default_display_window = true; }),
       FrameRate{25, 1}},
      {"a chain of predicted sets", with([](auto& f) {
         // Entries given as {true} form a chain of predicted sets, broken by an empty {false, 0,
         // 0} set in the middle.
         f.short_term_sets = {{false, 3, 2}, {true}, {true}, {true}, {false, 0, 0}, {true}};
       }),
       FrameRate{25, 1}},
      {"64 sets", with([](auto& f) {
         // 64 explicit sets parse; the "65 sets" case below, with one more, fails.
         f.short_term_sets.assign(64, {false, 2, 1});
       }),
       FrameRate{25, 1}},
      {"32 pictures in a set", with([](auto& f) {
         // 20 + 12 = 32 pictures in one set parse.
         f.short_term_sets = {{false, 20, 12}};
       }),
       FrameRate{25, 1}},
      {"65 sets", with([](auto& f) { f.short_term_set_count_override = 65; }), std::nullopt},
      {"33 pictures in a set", with([](auto& f) {
         // 20 + 13 = 33 pictures, one more than the case above, makes the whole set fail.
         f.short_term_sets = {{false, 20, 13}};
       }),
       std::nullopt},
      {"no VUI", with([](auto& f) { f.vui = false; }), std::nullopt},
      {"no timing", with([](auto& f) { f.timing = false; }), std::nullopt},
      {"0.5 per second", with([](auto& f) { f.time_scale = 1, f.num_units_in_tick = 2; }),
       std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hevc_rate(c.sps), c.rate) << c.what;
}

// Three sub-layers and scaling list data lengthen the part of the set read before the timing
// fields.
TEST(ParseHevcSps, ASetCutAnywhereFails) {
  HevcSpsFields f;
  f.sub_layers_minus1 = 2;
  f.scaling_list_data = true;
  std::size_t needed = 0;
  const ByteVector rbsp = testing::hevc_sps_rbsp(f, &needed);
  expect_cut_sets_fail(rbsp, needed,
                       [](const ByteVector& payload) { return parse_hevc_sps(payload); });
}

// Only the first SPS in the head is used: an H.264 set without VUI before a timed one gives
// nullopt, and NAL units of other types before the set are passed over.
TEST(ProbeRawFrameRate, TheFirstSequenceParameterSetOfTheHead) {
  using testing::annex_b;
  H264SpsFields no_vui;
  no_vui.vui = false;
  H264SpsFields ntsc;
  ntsc.time_scale = 60000;
  ntsc.num_units_in_tick = 1001;
  // NAL type 9 with one payload byte, the delimiter the first case starts with.
  const ByteVector aud = testing::h264_nal(9, {0xF0});
  const ByteVector idr = testing::h264_slice(5, 7);
  struct Case {
    const char* what;
    RawKind kind;
    ByteVector bytes;
    std::optional<FrameRate> rate;
  };
  const Case cases[] = {
      {"H.264 after a delimiter", RawKind::H264, annex_b({aud, testing::h264_sps(ntsc), idr}),
       FrameRate{30000, 1001}},
      {"only the first set counts", RawKind::H264,
       annex_b({testing::h264_sps(no_vui), idr, testing::h264_sps(ntsc), idr}), std::nullopt},
      {"no set", RawKind::H264, annex_b({aud, idr, idr}), std::nullopt},
      {"HEVC", RawKind::Hevc,
       annex_b({testing::hevc_nal(32, {1, 2, 3, 4}), testing::hevc_sps(), testing::hevc_slice(19)}),
       FrameRate{25, 1}},
      // The same bytes read as the other codec: an HEVC SPS header is no H.264 SPS.
      {"HEVC bytes as H.264", RawKind::H264, annex_b({testing::hevc_sps()}), std::nullopt},
      {"a start code and nothing after it", RawKind::H264, testing::bytes_of({0, 0, 1}),
       std::nullopt},
      {"a start code and a lone header byte", RawKind::Hevc, testing::bytes_of({0, 0, 1, 0x42}),
       std::nullopt},
      {"an empty file", RawKind::Hevc, {}, std::nullopt},
  };
  // The same path is rewritten for each case.
  testing::TempDir dir;
  for (const auto& c : cases) {
    const auto path = dir / "stream.bin";
    testing::write_file(path, testing::as_string(c.bytes));
    EXPECT_EQ(probe_raw_frame_rate(path, c.kind), c.rate) << c.what;
  }
}

// The 0x55 filler holds no zero bytes, so no start code can appear in it and only the inserted set
// can be found.
TEST(ProbeRawFrameRate, ReadsOnlyTheHeadAndNothingButRegularFiles) {
  testing::TempDir dir;
  // A set that starts beyond the first 4 MiB is not seen.
  ByteVector late(kRawProbeBytes, 0x55);
  const ByteVector tail = testing::annex_b({testing::h264_sps()});
  late.insert(late.end(), tail.begin(), tail.end());
  testing::write_file(dir / "late.h264", testing::as_string(late));
  // The set's start code begins exactly at kRawProbeBytes, the first byte past the head.
  EXPECT_EQ(probe_raw_frame_rate(dir / "late.h264", RawKind::H264), std::nullopt);

  // One that starts inside it is read whole even though the file goes on.
  ByteVector early(kRawProbeBytes - 200, 0x55);
  early.insert(early.end(), tail.begin(), tail.end());
  // The 1000 filler bytes after the set carry the file past the head's end.
  early.resize(early.size() + 1000, 0x55);
  testing::write_file(dir / "early.h264", testing::as_string(early));
  EXPECT_EQ(probe_raw_frame_rate(dir / "early.h264", RawKind::H264), (FrameRate{25, 1}));

  // The head is read in steps (the first of 64 KiB): a set across the end of a step, its start
  // code included, is read whole too.
  for (const std::size_t at :
       {std::size_t{65536} - 8, std::size_t{65536} - 2, std::size_t{65536}}) {
    // At 65536 - 8 and 65536 - 2 the set or its start code straddles the end of the first step; at
    // 65536 it begins the second step.
    ByteVector across(at, 0x55);
    across.insert(across.end(), tail.begin(), tail.end());
    // The 300000 filler bytes after the set make the file run on well past it.
    across.resize(across.size() + 300000, 0x55);
    testing::write_file(dir / "across.h264", testing::as_string(across));
    EXPECT_EQ(probe_raw_frame_rate(dir / "across.h264", RawKind::H264), (FrameRate{25, 1})) << at;
  }

  // A missing path and a directory both give nullopt.
  EXPECT_EQ(probe_raw_frame_rate(dir / "missing.h264", RawKind::H264), std::nullopt);
  EXPECT_EQ(probe_raw_frame_rate(dir.path(), RawKind::H264), std::nullopt);
  // A FIFO without a writer: refused at once instead of waiting.
  ASSERT_EQ(::mkfifo((dir / "pipe.h264").c_str(), 0600), 0);
  EXPECT_EQ(probe_raw_frame_rate(dir / "pipe.h264", RawKind::H264), std::nullopt);
}

}  // namespace
}  // namespace zuvan
