// Media files for tests, made with ffmpeg's lavfi sources.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zuvan::testing {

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

// A 12 s Matroska clip of test picture with two audio tracks (English "Main" at 440 Hz,
// French "Commentary" at 880 Hz), one English subtitle track and three chapters, "Opening",
// "Middle part" and "Ending", starting at 0, 4 and 8 s. Its subtitle and chapter sources are
// written beside it. Returns false when ffmpeg failed.
inline bool make_clip_with_tracks(const std::filesystem::path& out) {
  const auto dir = out.parent_path();
  std::ofstream(dir / "clip-subs.srt")
      << "1\n00:00:00,500 --> 00:00:11,500\nHello from the subtitle track\n";
  std::ofstream chapters(dir / "clip-chapters.txt");
  chapters << ";FFMETADATA1\n";
  const char* titles[] = {"Opening", "Middle part", "Ending"};
  for (int i = 0; i < 3; ++i) {
    chapters << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" << i * 4000 << "\nEND=" << (i + 1) * 4000
             << "\ntitle=" << titles[i] << "\n";
  }
  chapters.close();
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=640x360:rate=25:duration=12"
      " -f lavfi -i sine=frequency=440:duration=12 -f lavfi -i sine=frequency=880:duration=12"
      " -i '" +
      (dir / "clip-subs.srt").string() + "' -i '" + (dir / "clip-chapters.txt").string() +
      "' -map 0:v -map 1:a -map 2:a -map 3:s -map_metadata 4 -map_chapters 4"
      " -metadata:s:a:0 language=eng -metadata:s:a:0 title=Main"
      " -metadata:s:a:1 language=fra -metadata:s:a:1 title=Commentary"
      " -metadata:s:s:0 language=eng -c:v libx264 -preset ultrafast -g 25 -c:a aac -c:s srt '" +
      out.string() + "'";
  return std::system(command.c_str()) == 0;
}

// A Matroska clip of `seconds` (under a minute) of a plain dark grey picture (640x360) with a tone
// and one subtitle track whose one line, `line`, shows from 0.2 s to 0.2 s before the end: bright
// letters that stand out from the picture. The subtitle source is written beside it.
inline bool make_clip_with_subtitle(const std::filesystem::path& out, int seconds,
                                    const std::string& line) {
  const auto srt = out.parent_path() / (out.stem().string() + "-subtitle.srt");
  const int end = seconds - 1;
  std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:" << (end < 10 ? "0" : "") << end << ",800\n"
                     << line << "\n";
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
