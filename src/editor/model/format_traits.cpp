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
      .clock_of_33_bits = true}},
    {"mpegts",
     {.streams_listed_in_header = false, .clock_of_33_bits = true, .begins_anywhere = true}},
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

}  // namespace zuvan
