// What reading a container format allows for, decided by its demuxer's name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/format_traits.h"

namespace zuvan {
namespace {

// Only the whole name counts: a demuxer whose name begins as one that is named (an MPEG
// elementary stream, raw transport packets) or holds part of it (a game's movie format) has a
// header and its own times as any other.
TEST(FormatTraits, ByTheDemuxersWholeName) {
  struct Case {
    std::string_view demuxer;
    FormatTraits traits;
    std::vector<std::string> times_args;
    // Before an input opened where the file begins.
    std::vector<std::string> at_start_args;
  };
  const FormatTraits plain;
  const Case cases[] = {
      {"mpeg",
       {.times_only_at_packet_starts = true,
        .streams_listed_in_header = false,
        .clock_of_33_bits = true,
        .start_follows_streams_read = true},
       {"-fflags", "+genpts"},
       {"-fflags", "+genpts", "-itsoffset", "0.000001"}},
      {"mpegts",
       {.streams_listed_in_header = false,
        .clock_of_33_bits = true,
        .begins_anywhere = true,
        .start_follows_streams_read = true,
        .damage_shows_in_packets_read = true},
       {},
       {"-itsoffset", "0.000001"}},
      {"ogg", {.start_follows_streams_read = true}, {}, {"-itsoffset", "0.000001"}},
      {"dv", {.timed_by_count = true}, {}, {}},
      {"mov,mp4,m4a,3gp,3g2,mj2",
       {.every_packet_indexed = true,
        .edit_list_may_hide_start = true,
        .seeks_to_key_frame_by_index = true,
        .seeks_by_presentation_time = true,
        .packets_stored_bare = true},
       {},
       {}},
      {"matroska,webm",
       {.seeks_to_key_frame_by_index = true,
        .damage_shows_in_packets_read = true,
        .packets_stored_bare = true},
       {},
       {}},
      {"mxf", {.seeks_by_presentation_time = true}, {}, {}},
      {"nut", {.seeks_by_presentation_time = true}, {}, {}},
      {"avi", {.pictures_without_presentation_times = true}, {}, {}},
      {"wc3movie", plain, {}, {}},
      {"mpegvideo", plain, {}, {}},
      {"mpegtsraw", plain, {}, {}},
      {"MPEG", plain, {}, {}},
      {"", plain, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_traits(c.demuxer), c.traits) << c.demuxer;
    EXPECT_EQ(generated_times_args(c.demuxer), c.times_args) << c.demuxer;
    EXPECT_EQ(source_input_args(c.demuxer, false), c.times_args) << c.demuxer;
    EXPECT_EQ(source_input_args(c.demuxer, true), c.at_start_args) << c.demuxer;
  }
}

}  // namespace
}  // namespace zuvan
