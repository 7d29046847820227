// Random mutations of parameter sets, slice headers and whole byte streams fed to the
// parsers, the start-code search and the indexer, which must neither crash, hang nor read
// outside their data (the sanitizer build checks the last) and must keep their invariants.
// A fixed number of rounds runs with every test run; ZUVAN_FUZZ_SECONDS=N runs for N seconds
// instead (scripts/fuzz-raw.sh), from the seed in ZUVAN_FUZZ_SEED when it is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <numeric>
#include <random>

#include "raw/frame_rate_probe.h"
#include "raw/parameter_sets.h"
#include "raw/picture_order.h"
#include "raw/raw_index_build.h"
#include "raw/raw_indexer.h"
#include "support/bitstream.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using testing::ByteVector;

constexpr int kRounds = 8000;

ByteVector mutate(ByteVector data, std::mt19937_64& rng) {
  const auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 8) {
      case 0:  // flip a bit
        if (!data.empty()) data[pick(data.size())] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 1: {  // a byte that means something to the byte-stream layer
        static constexpr std::uint8_t kSpecial[] = {0x00, 0x01, 0x03, 0xFF, 0x80, 0x7F};
        if (!data.empty()) data[pick(data.size())] = kSpecial[rng() % 6];
        break;
      }
      case 2:  // cut the end
        data.resize(pick(data.size() + 1));
        break;
      case 3:  // drop a run
        if (!data.empty()) {
          const std::size_t at = pick(data.size());
          const std::size_t n = std::min(data.size() - at, 1 + pick(16));
          data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      case 4: {  // insert random bytes
        const std::size_t at = pick(data.size() + 1);
        const std::size_t n = 1 + pick(8);
        for (std::size_t i = 0; i < n; ++i)
          data.insert(data.begin() + static_cast<std::ptrdiff_t>(at),
                      static_cast<std::uint8_t>(rng()));
        break;
      }
      case 5: {  // a start code or a zero run
        const std::size_t at = pick(data.size() + 1);
        const ByteVector code = rng() % 2 ? testing::bytes_of({0, 0, 1}) : ByteVector(4, 0);
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), code.begin(), code.end());
        break;
      }
      case 6:  // a run of all-ones or all-zero bits: the longest exp-Golomb codes
        if (!data.empty()) {
          const std::uint8_t fill = rng() % 2 ? 0x00 : 0xFF;
          const std::size_t at = pick(data.size());
          for (std::size_t i = at; i < std::min(data.size(), at + 1 + pick(12)); ++i)
            data[i] = fill;
        }
        break;
      default:  // repeat a piece
        if (data.size() > 2) {
          const std::size_t at = pick(data.size() - 1);
          const std::size_t n = std::min<std::size_t>(data.size() - at, 1 + pick(64));
          const ByteVector piece(data.begin() + static_cast<std::ptrdiff_t>(at),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
          data.insert(data.begin() + static_cast<std::ptrdiff_t>(pick(data.size())), piece.begin(),
                      piece.end());
        }
        break;
    }
  }
  return data;
}

::testing::AssertionResult sound_rate(const std::optional<FrameRate>& rate) {
  if (!rate) return ::testing::AssertionSuccess();
  const double fps = static_cast<double>(rate->num) / rate->den;
  if (rate->den == 0 || fps < 1.0 || fps > 1000.0 || std::gcd(rate->num, rate->den) != 1) {
    return ::testing::AssertionFailure() << rate->num << "/" << rate->den;
  }
  return ::testing::AssertionSuccess();
}

// Key points in file order, each before the end of the frames counted.
::testing::AssertionResult sound_index(const RawIndexer& indexer) {
  const auto& keys = indexer.keypoints();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].frame >= indexer.total_frames()) {
      return ::testing::AssertionFailure() << "key point " << i << " at frame " << keys[i].frame
                                           << " of " << indexer.total_frames();
    }
    if (i > 0 && (keys[i].frame <= keys[i - 1].frame || keys[i].offset <= keys[i - 1].offset)) {
      return ::testing::AssertionFailure() << "key point " << i << " out of order";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult start_codes_found(const ByteVector& data) {
  std::size_t from = 0;
  while (const auto code = find_start_code(data, from)) {
    for (std::size_t i = from; i < *code; ++i) {
      if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
        return ::testing::AssertionFailure() << "missed the code at " << i;
    }
    if (!(data[*code] == 0 && data[*code + 1] == 0 && data[*code + 2] == 1))
      return ::testing::AssertionFailure() << "no code at " << *code;
    from = *code + 1;
  }
  for (std::size_t i = from; i + 2 < data.size(); ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
      return ::testing::AssertionFailure() << "missed the last code at " << i;
  }
  return ::testing::AssertionSuccess();
}

// The units of a byte stream in the indexer's terms, in one piece (no reads).
void index_in_memory(RawIndexer& indexer, const ByteVector& data) {
  std::size_t from = 0;
  std::optional<std::size_t> start;
  while (const auto code = find_start_code(data, from)) {
    if (start) indexer.on_nal_unit(*start, Bytes(data).subspan(*start + 3, *code - (*start + 3)));
    start = *code;
    from = *code + 3;
  }
  if (start) indexer.on_nal_unit(*start, Bytes(data).subspan(*start + 3));
}

struct Seed {
  RawKind kind;
  ByteVector bytes;  // one unit's payload after its header, or a whole stream
  bool stream;
};

std::vector<Seed> seeds(const std::filesystem::path& dir) {
  using namespace testing;
  std::vector<Seed> out;
  H264SpsFields h264;
  for (int variant = 0; variant < 4; ++variant) {
    h264.scaling_lists = variant % 2 == 1;
    h264.frame_mbs_only = variant < 2;
    h264.pic_order_cnt_type = static_cast<unsigned>(variant % 3);
    h264.aspect_ratio_255 = variant == 3;
    out.push_back({RawKind::H264, h264_sps_rbsp(h264), false});
  }
  HevcSpsFields hevc;
  for (int variant = 0; variant < 4; ++variant) {
    hevc.sub_layers_minus1 = static_cast<unsigned>(variant * 2);
    hevc.scaling_list_data = variant % 2 == 1;
    hevc.long_term = variant > 1;
    hevc.pcm = variant == 2;
    hevc.short_term_sets = {{false, 2, 1}, {true}, {true}};
    out.push_back({RawKind::Hevc, hevc_sps_rbsp(hevc), false});
  }
  out.push_back({RawKind::H264,
                 annex_b({h264_sps(), h264_nal(8, {0xCE}), h264_slice(5, 7), h264_slice(1, 6, 1),
                          h264_slice(1, 5, 1)}),
                 true});
  out.push_back({RawKind::Hevc,
                 annex_b({hevc_nal(32, {0x0C}), hevc_sps(), hevc_slice(21), hevc_slice(9),
                          hevc_slice(7), hevc_slice(1)}),
                 true});
  // The heads of real encodes: their parameter sets and first pictures.
  for (const char* name : {"seed.h264", "seed.hevc"}) {
    const auto file = dir / name;
    if (!make_raw_stream(file, "25", 1, "-preset ultrafast -g 5 -x265-params log-level=error"))
      continue;
    const std::string text = read_file(file);
    const ByteVector bytes(text.begin(), text.begin() + std::min<std::size_t>(text.size(), 6000));
    out.push_back({raw_stream_kind(file.string()).value(), bytes, true});
  }
  return out;
}

TEST(RawFuzz, MutatedParameterSetsAndStreams) {
  testing::TempDir dir;
  const std::vector<Seed> corpus = seeds(dir.path());
  ASSERT_GE(corpus.size(), 12u);

  std::uint64_t seed = 20240611;
  if (const char* s = std::getenv("ZUVAN_FUZZ_SEED")) seed = std::strtoull(s, nullptr, 10);
  const char* seconds_text = std::getenv("ZUVAN_FUZZ_SECONDS");
  const double seconds = seconds_text != nullptr ? std::strtod(seconds_text, nullptr) : 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::mt19937_64 rng(seed);

  std::uint64_t round = 0;
  for (; seconds > 0 ? std::chrono::steady_clock::now() < until : round < kRounds; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
    const Seed& from = corpus[rng() % corpus.size()];
    const ByteVector data = mutate(from.bytes, rng);

    ASSERT_TRUE(sound_rate(parse_hevc_sps(data)));
    const auto sps = parse_h264_sps(data);
    ASSERT_TRUE(sound_rate(sps ? sps->fps : std::nullopt));
    ASSERT_TRUE(start_codes_found(data));
    ASSERT_LE(strip_emulation_prevention(data).size(), data.size());
    // A picture's order, the data taken as a codec header and as a packet; and the units of
    // a packet whose units carry their lengths.
    H264OrderReader order_reader(data);
    const auto order = order_reader.packet(data);
    ASSERT_TRUE(!order || order->poc_lsb < order->poc_cycle);
    std::size_t unit_bytes = 0;
    for (const Bytes unit : nal_units_of(data, 1 + round % 4))
      unit_bytes += unit.size();
    ASSERT_LE(unit_bytes, data.size());
    if (!from.stream) continue;

    ASSERT_TRUE(sound_rate(first_sps_frame_rate(data, from.kind)));
    RawIndexer indexer(from.kind);
    index_in_memory(indexer, data);
    ASSERT_TRUE(sound_index(indexer));

    // Now and then through a file in small reads, so that units are carried and cut.
    if (round % 64 == 0) {
      testing::write_file(dir / "s", testing::as_string(data));
      auto file = InputFile::open(dir / "s");
      ASSERT_TRUE(file.ok());
      RawIndexer by_reads(from.kind);
      const auto end = scan_nal_units(
          *file,
          [&](std::uint64_t offset, Bytes payload) { by_reads.on_nal_unit(offset, payload); },
          [](std::uint64_t) { return true; }, 257 + rng() % 700);
      ASSERT_TRUE(end.ok());
      ASSERT_TRUE(sound_index(by_reads));
    }
  }
  if (seconds > 0)
    std::printf("raw fuzz: %llu rounds from seed %llu\n", static_cast<unsigned long long>(round),
                static_cast<unsigned long long>(seed));
}

}  // namespace
}  // namespace zuvan
