/*
 * Builds the argument lists of a copying ffmpeg run and the sound filters that go with it.
 * audio_stream_args maps each kept stream from an input chosen by its kind, then maps the added
 * subtitle files. It sets copy as the default codec and overrides it per output subtitle where a
 * conversion is needed, then appends sound_reencode_args when a filter is given, with aac_bitrate
 * sizing each re-encoded stream. map_mutes_to_output and mute_filter turn source-time mutes into a
 * volume filter on the joined result's time line.
 */
#include "editor/model/stream_args.h"

#include <algorithm>

#include "core/numbers.h"

namespace zuvan {

namespace {

// Every stream index and input number on the command line goes through this one formatter.
std::string n(std::uint64_t value) {
  return numbers::integer(value);
}

}  // namespace

std::string seconds_arg(double seconds) {
  return numbers::fixed_decimals(seconds, 3);
}

std::string precise_seconds_arg(double seconds) {
  return numbers::fixed_decimals(seconds, 6);
}

std::vector<std::string> audio_stream_args(const TrackSelection& selection,
                                           const std::vector<StreamInfo>& streams,
                                           const OutputContainer& container,
                                           const std::vector<AddedSubtitle>& added,
                                           const std::optional<std::string>& filter,
                                           bool keep_chapters, const StreamInputs& inputs) {
  std::vector<std::string> args;
  // A video stream reads from inputs.video and a subtitle copied as it is reads from
  // inputs.copied_subtitles. Everything else, including converted subtitles and indices absent
  // from `streams`, reads from inputs.others.
  for (const auto& k : selection.kept) {
    const StreamInfo* s = stream_by_index(streams, k.index);
    std::size_t input = inputs.others;
    if (s != nullptr && s->kind == StreamKind::Video) input = inputs.video;
    if (s != nullptr && s->kind == StreamKind::Subtitle && !k.subtitle_codec) {
      input = inputs.copied_subtitles;
    }
    args.insert(args.end(), {"-map", n(input) + ":" + n(k.index)});
  }
  // The trailing ? lets ffmpeg accept a source that has no attachment streams.
  if (selection.attachments) args.insert(args.end(), {"-map", n(inputs.others) + ":t?"});
  // Added file i is its own input, first_added + i, and only its first stream is mapped.
  for (std::size_t i = 0; i < added.size(); ++i)
    args.insert(args.end(), {"-map", n(inputs.first_added + i) + ":0"});
  // Stream copy is the default for every output stream; the -c:s:N and -c:a:N options after it
  // override it for single streams.
  args.insert(args.end(), {"-c", "copy"});

  // Counts output subtitles in mapping order, so N in -c:s:N is the subtitle's place among output
  // subtitles: kept ones first, then the added files. Example: two kept subtitles with the second
  // converted give -c:s:1, and an added file that needs converting then gets -c:s:2.
  std::uint64_t subtitles = 0;
  for (const auto& k : selection.kept) {
    const StreamInfo* s = stream_by_index(streams, k.index);
    if (s == nullptr || s->kind != StreamKind::Subtitle) continue;
    if (k.subtitle_codec) args.insert(args.end(), {"-c:s:" + n(subtitles), *k.subtitle_codec});
    ++subtitles;
  }
  for (std::size_t i = 0; i < added.size(); ++i) {
    // An added file's codec is judged from its copy's extension against the output family; only a
    // Convert decision adds an option.
    const auto decision = subtitle_codec(container.family, subtitle_file_codec(added[i].copy));
    if (decision.kind == SubtitleDecision::Kind::Convert) {
      args.insert(args.end(), {"-c:s:" + n(subtitles + i), decision.codec});
    }
  }
  if (filter) {
    // Only the kept sound streams, in kept order, are numbered 0, 1, … for -c:a:N, matching their
    // order among the output's audio streams.
    const auto reencode = sound_reencode_args(kept_audio_streams(selection.kept, streams), *filter);
    args.insert(args.end(), reencode.begin(), reencode.end());
  }
  if (!keep_chapters) args.insert(args.end(), {"-map_chapters", "-1"});
  // Metadata comes from input 0, whichever inputs the streams were mapped from.
  args.insert(args.end(), {"-map_metadata", "0"});
  if (container.family == ContainerFamily::Mp4)
    args.insert(args.end(), {"-movflags", "+faststart"});
  if (container.m2ts) args.insert(args.end(), {"-mpegts_m2ts_mode", "1"});
  args.insert(args.end(), {"-f", container.muxer});
  return args;
}

std::vector<std::string> sound_reencode_args(const std::vector<StreamInfo>& sounds,
                                             const std::string& filter) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < sounds.size(); ++i) {
    // N counts the streams of `sounds`, so the caller must pass them in output order.
    const std::string a = n(i);
    args.insert(args.end(), {"-c:a:" + a, "aac", "-b:a:" + a, n(aac_bitrate(sounds[i])),
                             "-filter:a:" + a, filter});
  }
  return args;
}

std::uint64_t aac_bitrate(const StreamInfo& stream) {
  std::uint64_t rate = 0;
  // A known nonzero rate is raised to at least 128000, and a zero rate counts as unknown. An
  // unknown rate goes by channels, two when unset: 6 channels give 576000, which is cut to 512000
  // below, and 0 channels give 96000.
  if (stream.bit_rate && *stream.bit_rate != 0) {
    rate = std::max<std::uint64_t>(*stream.bit_rate, 128000);
  } else {
    const std::uint64_t channels = stream.channels.value_or(2);
    rate = channels == 0 ? 96000 : 96000 * std::min<std::uint64_t>(channels, 8);
  }
  return std::min<std::uint64_t>(rate, 512000);
}

std::vector<TimeRange> map_mutes_to_output(const std::vector<TimeRange>& mutes,
                                           const std::vector<PlanSegment>& segments,
                                           const std::vector<double>& lengths) {
  std::vector<TimeRange> out;
  // offset is where segment j starts on the output, the sum of the lengths before it.
  double offset = 0;
  for (std::size_t j = 0; j < segments.size(); ++j) {
    const double a = segments[j].start;
    const double b = segments[j].end;
    for (const auto& mute : mutes) {
      // Each mute is clipped to the segment, and overlaps no longer than kSameInstant are dropped.
      // Example: segments [10,20] and [30,40] with mute [15,35] give [5,10]; offset then becomes
      // 10, and the second segment gives [10,15].
      const double lo = std::max(mute.start, a);
      const double hi = std::min(mute.end, b);
      if (hi - lo > kSameInstant) out.push_back({lo - a + offset, hi - a + offset});
    }
    // A measured length replaces b - a for the segments it covers; where lengths is shorter, the
    // remaining segments fall back to their planned spans.
    offset += j < lengths.size() ? lengths[j] : b - a;
  }
  return out;
}

std::string mute_filter(const std::vector<TimeRange>& ranges) {
  std::string terms;
  for (const auto& r : ranges) {
    // The terms are summed with +, so the volume is 0 while any range holds t.
    if (!terms.empty()) terms += "+";
    terms += "between(t," + seconds_arg(r.start) + "," + seconds_arg(r.end) + ")";
  }
  return "volume=enable='" + terms + "':volume=0";
}

std::vector<std::string> rotation_metadata_args(std::int32_t clockwise) {
  // The negation is shifted by 360 and reduced again because % keeps the sign. Clockwise 90 gives
  // -90, then 270; clockwise -450 gives 450 % 360 = 90, then 450 % 360 = 90. Widening to int64
  // first keeps the negation of the smallest int32 in range.
  const std::int64_t anticlockwise = (-std::int64_t{clockwise} % 360 + 360) % 360;
  return {"-metadata:s:v:0", "rotate=" + numbers::integer(anticlockwise)};
}

}  // namespace zuvan
