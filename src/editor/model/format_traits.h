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
  // length, which is found from their last bytes; FLV's streams and settings come with their
  // first packets too (its header states the length).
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
  // The index lists every packet with its place and times (the MP4 family's). Every packet
  // stores its decoding time, so that a copy can hold each stream to its own end by them
  // (elsewhere the tools reckon some of them); a seek lands on a listed packet, and the packets
  // after it are read as they stand there whoever read before, so that one reading gives what
  // readings from several places would; damage is found in the index alone; and the file's
  // opening reads that index (some 12 MB for three hours), which costs more than a reading of a
  // few packets, so the readings of one answer or save share an opening.
  bool every_packet_indexed = false;
  // An edit list may hide pictures at the video's start (the MP4 family): they are decoded
  // before the first one shown, which a copy keeps at 0 only by keeping the source's time line.
  bool edit_list_may_hide_start = false;
  // A seek lands on the key frame asked for, found in the index (the MP4 family's, Matroska's
  // cues); elsewhere it may land on a key frame before it, or past it.
  bool seeks_to_key_frame_by_index = false;
  // A seek goes by presentation times (FFmpeg's AVFMT_SEEK_TO_PTS flag: the MP4 family, MXF,
  // NUT, DHAV). Elsewhere it goes by decoding times, so that ffmpeg takes a seek 3/23 s back
  // in a file whose video has B-frames (decoded before they are shown).
  bool seeks_by_presentation_time = false;
  // Reading every packet shows what is damaged: the reader flags a packet lost (an MPEG-TS
  // packet whose continuity count skips) and finds its way over missing or overwritten bytes
  // to the next packet (MPEG transport streams, Matroska), so that the packets of every track
  // stop there and go on later.
  bool damage_shows_in_packets_read = false;
  // Packets are stored bare, as the encoder gives them, with the codec's settings apart (the
  // MP4 family, Matroska): a copy between two such formats keeps every packet's bytes, where
  // one into another format may rewrite them (start codes for H.264 and HEVC in MPEG-TS, frame
  // headers for AAC).
  bool packets_stored_bare = false;
  // Pictures are stored in the order they are decoded, with no presentation times (AVI): video
  // with B-frames has none that a copy into another file type could keep.
  bool pictures_without_presentation_times = false;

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
