// Media files for tests, made with ffmpeg's lavfi sources.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zuvan::testing {

// A time in a subtitle file: "HH:MM:SS,mmm".
inline std::string srt_time(int milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", milliseconds / 3600000,
                milliseconds / 60000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
  return text;
}

// A clip of `seconds` of test picture and tone. `extra` is added before the output name
// (codec or stream options); `picture` is the FFmpeg source of the picture, which lasts
// `seconds`. Returns false when ffmpeg failed.
inline bool make_clip(const std::filesystem::path& out, int seconds, const std::string& extra = "",
                      const std::string& picture = "testsrc=size=320x240:rate=25") {
  const std::string s = std::to_string(seconds);
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -t " + s + " -i '" +
                              picture + "' -f lavfi -i sine=frequency=440:duration=" + s +
                              " -c:v libx264 -preset ultrafast -g 25 -c:a aac -shortest " + extra +
                              " '" + out.string() + "'";
  return std::system(command.c_str()) == 0;
}

// How long each chapter of make_clip_with_tracks lasts: long enough that a test which
// lets the clip play for a while on a loaded machine is still in the first one.
inline constexpr int kTrackClipChapterSeconds = 20;

// A Matroska clip of three chapters, "Opening", "Middle part" and "Ending", each
// kTrackClipChapterSeconds long, of test picture with two audio tracks (English "Main" at
// 440 Hz, French "Commentary" at 880 Hz) and one English subtitle track that shows from 0.5 s
// to 0.5 s before the end. Its subtitle and chapter sources are written beside it. Returns
// false when ffmpeg failed.
inline bool make_clip_with_tracks(const std::filesystem::path& out) {
  const auto dir = out.parent_path();
  const int seconds = 3 * kTrackClipChapterSeconds;
  std::ofstream(dir / "clip-subs.srt") << "1\n"
                                       << srt_time(500) << " --> " << srt_time(seconds * 1000 - 500)
                                       << "\nHello from the subtitle track\n";
  std::ofstream chapters(dir / "clip-chapters.txt");
  chapters << ";FFMETADATA1\n";
  const char* titles[] = {"Opening", "Middle part", "Ending"};
  for (int i = 0; i < 3; ++i) {
    chapters << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" << i * kTrackClipChapterSeconds * 1000
             << "\nEND=" << (i + 1) * kTrackClipChapterSeconds * 1000 << "\ntitle=" << titles[i]
             << "\n";
  }
  chapters.close();
  const std::string s = std::to_string(seconds);
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=" + s +
      " -f lavfi -i sine=frequency=440:duration=" + s +
      " -f lavfi -i sine=frequency=880:duration=" + s + " -i '" + (dir / "clip-subs.srt").string() +
      "' -i '" + (dir / "clip-chapters.txt").string() +
      "' -map 0:v -map 1:a -map 2:a -map 3:s -map_metadata 4 -map_chapters 4"
      " -metadata:s:a:0 language=eng -metadata:s:a:0 title=Main"
      " -metadata:s:a:1 language=fra -metadata:s:a:1 title=Commentary"
      " -metadata:s:s:0 language=eng -c:v libx264 -preset ultrafast -g 25 -c:a aac -c:s srt '" +
      out.string() + "'";
  return std::system(command.c_str()) == 0;
}

// A Matroska clip of `seconds` of a plain dark grey picture (640x360) with a tone and one
// subtitle track whose line, `line`, shows from 0.2 s to 0.2 s before the end: bright letters
// that stand out from the picture. The line comes again in a cue of its own every second, so
// that a track chosen while the clip plays shows it within a second: the engine need not go back
// for a cue that began before. The subtitle source is written beside it.
inline bool make_clip_with_subtitle(const std::filesystem::path& out, int seconds,
                                    const std::string& line) {
  const auto srt = out.parent_path() / (out.stem().string() + "-subtitle.srt");
  std::ofstream cues(srt);
  for (int cue = 0; 200 + cue * 1000 < seconds * 1000 - 200; ++cue) {
    const int from = 200 + cue * 1000;
    const int to = std::min(from + 1000, seconds * 1000 - 200);
    cues << cue + 1 << "\n" << srt_time(from) << " --> " << srt_time(to) << "\n" << line << "\n\n";
  }
  cues.close();
  const std::string s = std::to_string(seconds);
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
      "color=c=0x303030:size=640x360:rate=25:duration=" +
      s + " -f lavfi -i sine=frequency=440:duration=" + s + " -i '" + srt.string() +
      "' -map 0:v -map 1:a -map 2:s -c:v libx264 -preset ultrafast -g 25 -c:a aac -c:s srt '" +
      out.string() + "'";
  return std::system(command.c_str()) == 0;
}

// A container-less H.264 or HEVC stream (by the name's extension: .h264 or .hevc) of
// `seconds` of moving test picture at `rate` (such as "25" or "30000/1001"), encoded with
// libx264 or libx265 and `codec_options` (for example "-bf 3 -g 50"). Returns false when
// ffmpeg failed.
inline bool make_raw_stream(const std::filesystem::path& out, const std::string& rate, int seconds,
                            const std::string& codec_options) {
  const bool hevc = out.extension() == ".hevc";
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=" + rate +
      ":duration=" + std::to_string(seconds) + (hevc ? " -c:v libx265" : " -c:v libx264") + " " +
      codec_options + " -f " + (hevc ? "hevc" : "h264") + " '" + out.string() + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace zuvan::testing
