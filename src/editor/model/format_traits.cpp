/*
 * Maps a demuxer's name, as ffprobe or the demuxing library gives it, to the FormatTraits of that
 * format, and builds from those traits the input options that each ffmpeg input of a source needs.
 * The table is matched by whole name, so a name must equal a listed one exactly, commas included;
 * any other name gets the default traits.
 */
#include "editor/model/format_traits.h"

namespace zuvan {

namespace {

struct NamedTraits {
  std::string_view demuxer;
  FormatTraits traits;
};

// Fields left out of each designated initializer keep FormatTraits' defaults, so each entry names
// only where its format differs from a file with a header and its own times.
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
      .start_follows_streams_read = true,
      .damage_shows_in_packets_read = true}},
    {"ogg", {.start_follows_streams_read = true}},
    {"mov,mp4,m4a,3gp,3g2,mj2",
     {.every_packet_indexed = true,
      .edit_list_may_hide_start = true,
      .seeks_to_key_frame_by_index = true,
      .seeks_by_presentation_time = true,
      .packets_stored_bare = true}},
    {"matroska,webm",
     {.seeks_to_key_frame_by_index = true,
      .damage_shows_in_packets_read = true,
      .packets_stored_bare = true}},
    {"mxf", {.seeks_by_presentation_time = true}},
    {"nut", {.seeks_by_presentation_time = true}},
    {"dhav", {.seeks_by_presentation_time = true}},
    {"avi", {.pictures_without_presentation_times = true}},
    {"dv", {.timed_by_count = true}},
    {"flv", {.streams_listed_in_header = false}},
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
