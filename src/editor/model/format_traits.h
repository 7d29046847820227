// What reading a container format must allow for, decided once for each format by its
// demuxer's name (ffprobe's format_name, the demuxing library's input format name), as FFmpeg
// describes each of its formats once by its flags. Every reading, listing and save asks here
// instead of naming a format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

struct FormatTraits {
  // A picture is timed only where a packet of it begins (MPEG program streams), so that the
  // tools give the others no presentation time (and write them where they are decoded, or not
  // at all). Every reading of it, the listings' and the saves' alike, has the demuxer time
  // them as they are shown (generated_times_args), so that all of them see the same times.
  bool times_only_at_packet_starts = false;
  // A header lists the streams with their codecs' settings and states the file's length. MPEG
  // transport and program streams carry the settings in the packets themselves and state no
  // length, which is found from their last bytes.
  bool streams_listed_in_header = true;
  // Times run on a 33-bit clock of 90 kHz (MPEG transport and program streams), which wraps.
  bool clock_of_33_bits = false;
  // A recording may begin anywhere, part-way through a group of pictures (MPEG transport
  // streams, captured from a broadcast): its first video packet may be no key frame.
  bool begins_anywhere = false;
  // Packets carry no times of their own: they are timed by their count (raw DV), so that a
  // result's packets can't be matched to the source's by time, only measured by its length.
  bool timed_by_count = false;
  // The clock may jump (FFmpeg's discontinuity flag: MPEG transport and program streams, Ogg),
  // so ffmpeg times an input opened where the file begins, with no offset given, from the first
  // of the streams it reads rather than from the file's start: two inputs of one file, one
  // reading the video and one the sound, would each start at 0 and lose the time between them.
  bool start_follows_streams_read = false;
  // Every packet stores its decoding time (the MP4 family's index gives one for each), so that a
  // copy can hold each stream to its own end by them; elsewhere the tools reckon some of them.
  bool decoding_time_in_every_packet = false;
  // The file's opening reads an index of every packet (the MP4 family's, some 12 MB for three
  // hours), which costs more than a reading of a few packets: the readings of one answer or save
  // share an opening.
  bool index_read_at_opening = false;

  friend bool operator==(const FormatTraits&, const FormatTraits&) = default;
};

// The traits of the format whose demuxer is named `demuxer`; those of a file with a header and
// its own times for any format not named here.
FormatTraits format_traits(std::string_view demuxer);

// The input options that have the demuxer time every picture of a file of the format named
// `demuxer` (placed before its -i): "-fflags" "+genpts" where it times pictures only where
// their packets begin, else none.
std::vector<std::string> generated_times_args(std::string_view demuxer);

// The input options (placed before its -i) that every input of a file of the format named
// `demuxer` needs to be timed as the file is: generated_times_args, and for an input opened
// where the file begins (no -ss or -itsoffset of its own), where the file's start follows the
// streams read, an offset of a microsecond: ffmpeg keeps the file's start for an input given
// any offset, and one microsecond is less than a tick of any time base a result is written in.
std::vector<std::string> source_input_args(std::string_view demuxer, bool opened_at_start);

}  // namespace zuvan
