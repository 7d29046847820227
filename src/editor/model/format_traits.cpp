#include "editor/model/format_traits.h"

namespace zuvan {

namespace {

struct NamedTraits {
  std::string_view demuxer;
  FormatTraits traits;
};

constexpr NamedTraits kFormats[] = {
    {"mpeg",
     {.times_only_at_packet_starts = true,
      .streams_listed_in_header = false,
      .clock_of_33_bits = true,
      .start_follows_streams_read = true}},
    {"mpegts",
     {.streams_listed_in_header = false,
      .clock_of_33_bits = true,
      .begins_anywhere = true,
      .start_follows_streams_read = true}},
    {"ogg", {.start_follows_streams_read = true}},
    {"mov,mp4,m4a,3gp,3g2,mj2",
     {.decoding_time_in_every_packet = true, .index_read_at_opening = true}},
    {"dv", {.timed_by_count = true}},
};

}  // namespace

FormatTraits format_traits(std::string_view demuxer) {
  for (const auto& f : kFormats) {
    if (f.demuxer == demuxer) return f.traits;
  }
  return {};
}

std::vector<std::string> generated_times_args(std::string_view demuxer) {
  if (!format_traits(demuxer).times_only_at_packet_starts) return {};
  return {"-fflags", "+genpts"};
}

std::vector<std::string> source_input_args(std::string_view demuxer, bool opened_at_start) {
  std::vector<std::string> args = generated_times_args(demuxer);
  if (opened_at_start && format_traits(demuxer).start_follows_streams_read) {
    args.insert(args.end(), {"-itsoffset", "0.000001"});
  }
  return args;
}

}  // namespace zuvan
