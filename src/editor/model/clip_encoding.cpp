/*
 * Checks and builds short video clips and GIFs cut from a source. check_clip_options vets the
 * marked range, width and frame rate against the source. clip_engine_options then builds the
 * engine's key/value options, with clip_filter_graph for scaling and encoder_options for the
 * chosen EncoderProfile; having no profile means a GIF. clip_label names a result by its start
 * time. clip_length_needed gives the least length a made clip is expected to reach.
 */
#include "editor/model/clip_encoding.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/platform_texts.h"
#include "editor/model/edit_times.h"
#include "editor/model/stream_args.h"

namespace zuvan {

namespace {

// All in seconds. kEndSlack lets the end pass the source's stated duration by up to half a second.
constexpr double kShortestClip = 0.2;
constexpr double kEndSlack = 0.5;
constexpr double kLongestGif = 30;
constexpr double kLongestClip = 300;

std::string n(std::uint64_t value) {
  return numbers::integer(value);
}

// Pads only below 10: 5 gives "05", while 100 stays "100".
std::string two_digits(std::uint64_t value) {
  return (value < 10 ? "0" : "") + n(value);
}

// A quarter turn swaps the picture's sides, so the width limit then bounds the source height.
bool quarter_turn(std::int32_t rotation_cw) {
  return rotation_cw == 90 || rotation_cw == 270;
}

// libx264 is driven by quality (crf); every other encoder gets a bit rate chosen by width. libvpx
// is also set for realtime speed.
std::string encoder_options(const EncoderProfile& profile, std::uint32_t width) {
  if (profile.video_encoder == "libx264") return "crf=23,preset=veryfast";
  const std::string rate = n(clip_bit_rate(width));
  if (profile.video_encoder == "libvpx") return "b=" + rate + ",deadline=realtime,cpu-used=8";
  return "b=" + rate;
}

}  // namespace

std::vector<EncoderProfile> encoder_profiles() {
  return {
      {"libx264", "mp4", "mp4", "aac"},      {"h264_nvenc", "mp4", "mp4", "aac"},
      {"h264_qsv", "mp4", "mp4", "aac"},     {"h264_vaapi", "mp4", "mp4", "aac"},
      {"libvpx", "webm", "webm", "libopus"},
  };
}

Status check_clip_options(const ClipOptions& clip, bool gif, const MediaInfo& source) {
  if (real_video_stream(source) == nullptr) {
    return error("This file has no picture to make a clip from.");
  }
  // Times read from text differ from their decimal by a rounding: 10.2 - 10 is 0.1999….
  const double length = clip.to - clip.from;
  if (!std::isfinite(clip.from) || !std::isfinite(clip.to) ||
      length < kShortestClip - kSameInstant) {
    return error("Mark a start and an end for the clip first.");
  }
  // A duration of 0 or less (unknown) skips the end check.
  if (clip.from < 0 || (source.duration > 0 && clip.to > source.duration + kEndSlack)) {
    return error("The clip is outside the video.");
  }
  // kSameInstant lets a range that is a rounding over the limit pass.
  if (gif && length > kLongestGif + kSameInstant) {
    return error("A GIF can be at most 30 seconds long.");
  }
  if (!gif && length > kLongestClip + kSameInstant) {
    return error("A clip can be at most 300 seconds long.");
  }
  if (clip.width < 160 || clip.width > 1920) {
    return error("Choose a size between 160 and 1920 pixels wide.");
  }
  if (gif && (clip.fps < 5 || clip.fps > 30)) return error("Choose 5 to 30 frames per second.");
  return {};
}

std::uint32_t clip_bit_rate(std::uint32_t width) {
  // The thresholds are inclusive: width 1280 gives 5 Mb/s, 1281 gives 8 Mb/s.
  if (width <= 480) return 1500000;
  if (width <= 720) return 3000000;
  if (width <= 1280) return 5000000;
  return 8000000;
}

std::string clip_filter_graph(const ClipOptions& clip, bool gif, std::int32_t rotation_cw) {
  const std::string w = n(clip.width);
  // min() never scales up: a width limit of 640 shrinks a 1920-wide source to 640 but leaves a
  // 320-wide one at 320. The -2 keeps the aspect ratio with an even size.
  const std::string scale =
      quarter_turn(rotation_cw) ? "scale=-2:'min(ih," + w + ")'" : "scale='min(iw," + w + ")':-2";
  if (gif) {
    // Each frame gets its own palette (stats_mode=single, new=1), built from a split copy of the
    // same scaled frames.
    return "lavfi=[fps=" + n(clip.fps) + "," + scale +
           ":flags=lanczos,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1:"
           "dither=bayer:bayer_scale=5]";
  }
  return "lavfi=[" + scale + ":flags=bicubic,format=yuv420p]";
}

std::vector<std::pair<std::string, std::string>> clip_engine_options(
    const std::string& output, const ClipOptions& clip,
    const std::optional<EncoderProfile>& profile, std::int32_t rotation_cw) {
  // Shuts off user configuration, scripts, automatic loading of subtitle and audio files, subtitle
  // tracks and hardware decoding. hr-seek makes the start exact.
  std::vector<std::pair<std::string, std::string>> options{
      {"terminal", "no"},
      {"msg-level", "all=no"},
      {"config", "no"},
      {"load-scripts", "no"},
      {"ytdl", "no"},
      {"osc", "no"},
      {"input-default-bindings", "no"},
      {"access-references", "no"},
      {"sub-auto", "no"},
      {"audio-file-auto", "no"},
      {"sid", "no"},
      {"hwdec", "no"},
      {"idle", "no"},
      {"keep-open", "no"},
      {"hr-seek", "yes"},
      {"start", seconds_arg(clip.from)},
      {"end", seconds_arg(clip.to)},
      {"o", output},
      {"vf", clip_filter_graph(clip, !profile, rotation_cw)},
  };
  // Without a profile the output is a GIF, which never carries sound.
  if (!profile) {
    options.insert(options.end(), {{"of", "gif"}, {"ovc", "gif"}, {"audio", "no"}});
    return options;
  }
  options.insert(options.end(), {{"of", profile->muxer},
                                 {"ovc", profile->video_encoder},
                                 {"ovcopts", encoder_options(*profile, clip.width)}});
  if (clip.sound) {
    options.insert(options.end(), {{"oac", profile->audio_encoder}, {"oacopts", "b=128000"}});
  } else {
    options.emplace_back("audio", "no");
  }
  return options;
}

std::string clip_label(std::string_view word, double from) {
  // Negative starts count as 0, and the fraction is dropped: 3725.9 gives "01-02-05". Hours are
  // not capped at two digits.
  const auto t = numbers::saturating_cast<std::uint64_t>(std::trunc(std::max(from, 0.0)));
  return std::string(word) + " " + two_digits(t / 3600) + "-" + two_digits(t % 3600 / 60) + "-" +
         two_digits(t % 60);
}

std::string webm_clip_note() {
  return std::string(platform_texts::kThisComputerAtStart) +
         " had no MP4 encoder available, so the clip is a WebM file.";
}

std::string no_clip_encoder_error() {
  return std::string("No video encoder worked on ") + platform_texts::kThisComputer +
         ", so the clip couldn't be made.";
}

double clip_length_needed(const ClipOptions& clip, bool gif, double source_duration) {
  // An unknown duration (0, negative or NaN) gives 0.
  if (!(source_duration > 0)) return 0;
  const double length = std::min(clip.to, source_duration) - clip.from;
  // A frame or two may fall off at the end: a GIF's frame lasts 1/fps, a clip's one of the
  // source's (taken as at most a tenth of a second).
  const double frame = gif && clip.fps > 0 ? 1.0 / clip.fps : 0.1;
  // At least 0.25 s is allowed to fall off. A GIF from 4 to 10 at 10 fps loses max(0.25, 0.2),
  // giving 5.75.
  return std::max(0.0, length - std::max(0.25, 2 * frame));
}

}  // namespace zuvan
