// The video packet listing's arguments, the reading of ffprobe's packet lines, and the key
// frames among them.
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "editor/model/key_frames.h"

namespace zuvan {
namespace {

TEST(KeyFrames, ReadsPacketLines) {
  struct Case {
    const char* line;
    double start;
    std::optional<VideoPacket> packet;
  };
  const Case cases[] = {
      {"12.345678,12.265678,K__", 1.4, VideoPacket{10.945678, 10.865678, true}},
      {"12.000000,11.920000,K_", 0, VideoPacket{12, 11.92, true}},
      {"  12.5,12.5,K_\r", 0, VideoPacket{12.5, 12.5, true}},
      {"12.3,12.3,_", 0, VideoPacket{12.3, 12.3, false}},
      {"12.3,12.3,__K", 0, VideoPacket{12.3, 12.3, false}},
      {"12.3,12.3,k_", 0, VideoPacket{12.3, 12.3, false}},
      // Matroska gives no decoding time for the first packets after a seek.
      {"3.021000,N/A,K_", 0, VideoPacket{3.021, std::nullopt, true}},
      {"12.3,,K_", 0, VideoPacket{12.3, std::nullopt, true}},
      {"N/A,1.0,K_", 0, std::nullopt},
      {"inf,1.0,K_", 0, std::nullopt},
      {"12.3,K_", 0, std::nullopt},
      {"12.3", 0, std::nullopt},
      {",,K_", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"1e400,0,K_", 0, std::nullopt},
      // Microsecond precision.
      {"12.3456784,12.3456786,K_", 0, VideoPacket{12.345678, 12.345679, true}},
      {"-0.5,-0.58,K_", 0, VideoPacket{-0.5, -0.58, true}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_packet_line(c.line, c.start), c.packet) << c.line;
}

TEST(KeyFrames, CollectsPacketsInOrderAndSortedKeyFrames) {
  PacketReader reader(0);
  for (const char* line : {"4.0,3.92,K_", "2.0,1.92,K_", "2.0004,2.0,K_", "3.0,2.96,__",
                           "2.0006,2.1,K_", "0.0,-0.08,K_", "junk"})
    reader.line(line);
  const auto packets = reader.take();
  ASSERT_EQ(packets.size(), 6u);
  EXPECT_EQ(packets[3], (VideoPacket{3.0, 2.96, false}));
  EXPECT_EQ(key_frames_of(packets), (std::vector<double>{0, 2, 2.0006, 4}));
  EXPECT_TRUE(key_frames_of({}).empty());
}

// AVI gives the packets of video with B-frames no presentation times: each picture is placed
// where it is shown, a frame after the other from the first key frame's decoding time.
TEST(KeyFrames, PlacesPacketsWithoutPresentationTimesWhereTheyAreShown) {
  const auto shown = [](const std::vector<VideoPacket>& packets) {
    std::vector<std::pair<double, double>> out;  // decoding time, presentation time
    for (const auto& p : packets) {
      EXPECT_TRUE(p.counted);
      out.emplace_back(*p.dts, p.pts);
    }
    return out;
  };
  using Shown = std::vector<std::pair<double, double>>;
  // MPEG-4: the B-frames are timed as they are decoded; an I- or P-frame is shown after the
  // B-frames decoded after it. What comes before the first key frame is left out.
  PacketReader mpeg4(1);
  for (const char* line : {"N/A,0.96,__", "N/A,1.0,K_", "N/A,1.04,__", "1.08,1.08,__",
                           "1.12,1.12,__", "N/A,1.16,__", "1.2,1.2,__"})
    mpeg4.line(line);
  EXPECT_EQ(shown(mpeg4.take()),
            (Shown{{0, 0}, {0.04, 0.12}, {0.08, 0.04}, {0.12, 0.08}, {0.16, 0.2}, {0.2, 0.16}}));
  // Xvid's packed bitstream: a placeholder packet (flagged as a key frame after one) stands in
  // the place of the B-frame packed into the packet before; it is shown as it is decoded and is
  // no key frame. A listing that does not begin at the file's first packet counts the places
  // the file passed over at its start (0.12 s) off.
  PacketReader packed(0);
  packed.skipped_before(0.12);
  const std::pair<const char*, bool> packed_lines[] = {
      {"N/A,2.08,K_", false}, {"N/A,2.12,K_", true}, {"N/A,2.16,__", false},
      {"2.2,2.2,__", false},  {"N/A,2.24,__", true}, {"N/A,2.28,__", false},
  };
  for (const auto& [line, placeholder] : packed_lines)
    packed.line(line, std::nullopt, placeholder);
  const auto placed = packed.take();
  EXPECT_EQ(
      shown(placed),
      (Shown{{2.08, 2.0}, {2.12, 1.96}, {2.16, 2.12}, {2.2, 2.04}, {2.24, 2.08}, {2.28, 2.16}}));
  EXPECT_EQ(key_frames_of(placed), std::vector<double>{2.0});
  // H.264: by the pictures' order counts, counted afresh at each IDR picture.
  PacketReader h264(0, true);
  const SliceOrder idr{true, true, 0, 256};
  const auto ref = [](std::uint32_t lsb) { return SliceOrder{true, false, lsb, 256}; };
  const auto b = [](std::uint32_t lsb) { return SliceOrder{false, false, lsb, 256}; };
  const std::pair<const char*, SliceOrder> h264_lines[] = {
      {"N/A,0,K_", idr},    {"N/A,0.04,__", ref(6)}, {"N/A,0.08,__", ref(2)}, {"N/A,0.12,__", b(4)},
      {"N/A,0.16,__", idr}, {"N/A,0.2,__", ref(4)},  {"N/A,0.24,__", b(2)},
  };
  for (const auto& [line, order] : h264_lines)
    h264.line(line, order);
  const Shown by_counts{{0, 0},       {0.04, 0.12}, {0.08, 0.04}, {0.12, 0.08},
                        {0.16, 0.16}, {0.2, 0.24},  {0.24, 0.2}};
  EXPECT_EQ(shown(h264.take()), by_counts);
  // Timed packets are left as they are.
  PacketReader timed(0);
  timed.line("0.08,0.0,K_");
  EXPECT_FALSE(timed.take().front().counted);
  // H.264 that a file shows at its decoding times (its offsets between the two zeroed) although
  // the order counts store it out of order: placed by the counts as the decoder shows it, and
  // still copied by its own times (not counted). Stored in order, it is left as it is.
  const auto as_decoded = [&](const std::vector<SliceOrder>& orders) {
    PacketReader reader(0, true);
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const std::string at = numbers::fixed_decimals(0.04 * static_cast<double>(i), 2);
      reader.line(at + "," + at + "," + (orders[i].idr ? "K_" : "__"), orders[i]);
    }
    std::vector<std::pair<double, double>> out;
    for (const auto& p : reader.take()) {
      EXPECT_FALSE(p.counted);
      out.emplace_back(*p.dts, p.pts);
    }
    return out;
  };
  EXPECT_EQ(as_decoded({idr, ref(6), ref(2), b(4), idr, ref(4), b(2)}), by_counts);
  EXPECT_EQ(as_decoded({idr, ref(2), ref(4), idr, ref(2)}),
            (Shown{{0, 0}, {0.04, 0.04}, {0.08, 0.08}, {0.12, 0.12}, {0.16, 0.16}}));
}

TEST(KeyFrames, AsksForTheWindowOnTheContainersTimeLine) {
  EXPECT_EQ(packet_list_args(2, 12.5, 72.5, 0),
            (std::vector<std::string>{"-v", "error", "-select_streams", "2", "-read_intervals",
                                      "12.500%72.500", "-show_entries",
                                      "packet=pts_time,dts_time,flags", "-of", "csv=p=0"}));
  // The container's start is added; a window given backwards is mended, and one from the start
  // (or before it) reaches the file's first packet.
  EXPECT_EQ(packet_list_args(0, -3, 10, 1.4)[5], "-3598.600%11.400");
  EXPECT_EQ(packet_list_args(0, 0, 10, 1.4)[5], "-3598.600%11.400");
  EXPECT_EQ(packet_list_args(0, 20, 10, 0)[5], "20.000%20.000");
}

}  // namespace
}  // namespace zuvan
