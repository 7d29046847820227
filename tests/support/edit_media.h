// Media for the editor's tests, made with ffmpeg's lavfi sources once per build folder and
// shared by every test process (each test runs in a process of its own).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "editor/jobs/work_folder.h"
#include "support/mp4_boxes.h"
#include "support/temp_dir.h"

namespace zuvan::testing {

inline std::filesystem::path edit_media_dir() {
  return ZUVAN_TEST_MEDIA_DIR;
}

// Puts the private copy `partial` at `path` unless another process put its copy there first:
// a file, once there, never changes, so that a test that probed it finds the same file again.
inline void publish_shared(const std::filesystem::path& partial,
                           const std::filesystem::path& path) {
  const auto moved = move_if_free(partial, path);
  if (!moved || !*moved) std::filesystem::remove(partial);
}

// `name` in the shared folder, made by ffmpeg with `inputs_and_options` when it is not there
// yet (written under a private name, then published, so that processes making it at once do
// not see each other's halves). Empty when ffmpeg failed.
inline std::filesystem::path shared_media(const std::string& name,
                                          const std::string& inputs_and_options) {
  const auto dir = edit_media_dir();
  const auto path = dir / name;
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(dir);
  const auto partial = dir / (".part-" + std::to_string(::getpid()) + "-" + name);
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y " + inputs_and_options + " '" + partial.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  publish_shared(partial, path);
  return std::filesystem::exists(path) ? path : std::filesystem::path{};
}

// A file `name` in the shared folder that holds `text` (bytes), written once (under a private
// name, then published).
inline std::filesystem::path shared_text(const std::string& name, const std::string& text) {
  const auto path = edit_media_dir() / name;
  if (!std::filesystem::exists(path)) {
    std::filesystem::create_directories(edit_media_dir());
    const auto partial = edit_media_dir() / (".part-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(partial, std::ios::binary) << text;
    publish_shared(partial, path);
  }
  return path;
}

// A subtitle file of one cue in the shared folder.
inline std::filesystem::path shared_subtitles() {
  return shared_text("cue.srt", "1\n00:00:00,500 --> 00:00:01,500\nHello\n");
}

// Chapters "One" and "Two" that split `seconds` in halves, as ffmpeg's metadata file.
inline std::filesystem::path shared_chapters(int seconds) {
  const std::string half = std::to_string(seconds * 500);
  return shared_text("chapters-" + std::to_string(seconds) + ".txt",
                     ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=" + half +
                         "\ntitle=One\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + half +
                         "\nEND=" + std::to_string(seconds * 1000) + "\ntitle=Two\n");
}

inline std::string lavfi_picture(int seconds, const std::string& size) {
  return "-f lavfi -i testsrc=size=" + size + ":rate=25:duration=" + std::to_string(seconds) + " ";
}

inline std::string lavfi_tone(int seconds, const std::string& layout = "stereo", int rate = 48000) {
  return "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) +
         ":duration=" + std::to_string(seconds) + ",aformat=channel_layouts=" + layout + " ";
}

// H.264 without scene-cut key frames, so that key frames come exactly every `gop` frames.
inline std::string h264(int gop) {
  return "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -sc_threshold 0 -g " +
         std::to_string(gop) + " ";
}

// 60 s of 640x360 H.264 with key frames every 2 s, two AAC tracks (English, French), a text
// subtitle track, a cover picture and two chapters.
inline std::filesystem::path tracks_clip() {
  const auto chapters = shared_chapters(60);
  return shared_media(
      "tracks.mp4",
      lavfi_picture(60, "640x360") + lavfi_tone(60) + lavfi_tone(60, "mono", 44100) + "-i '" +
          shared_subtitles().string() + "' -f lavfi -i color=c=red:size=200x200:duration=0.04 " +
          "-i '" + chapters.string() +
          "' -map 0:v -map 1:a -map 2:a -map 3:s -map 4:v -map_chapters 5 " + h264(50) +
          "-c:v:1 png -disposition:v:1 attached_pic -c:a aac -c:s mov_text "
          "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fra");
}

// 30 s of 320x240 H.264 with key frames every 2 s, two AAC tracks (English stereo at 48 kHz,
// French mono at 44.1 kHz), a text subtitle track and two chapters.
inline std::filesystem::path save_clip() {
  const auto chapters = shared_chapters(30);
  return shared_media(
      "save.mp4",
      lavfi_picture(30, "320x240") + lavfi_tone(30) + lavfi_tone(30, "mono", 44100) + "-i '" +
          shared_subtitles().string() + "' -i '" + chapters.string() +
          "' -map 0:v -map 1:a -map 2:a -map 3:s -map_chapters 4 " + h264(50) +
          "-c:a aac -c:s mov_text -metadata:s:a:0 language=eng -metadata:s:a:1 language=fra");
}

// 8 s of 320x240 H.264 at 25 fps (a key frame every 2 s) with AAC sound in an MP4 file, the
// video track first and one picture a chunk: the source whose index the damage tests change.
inline std::filesystem::path damage_source() {
  return shared_media("exact-damage-source.mp4",
                      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=8 " + lavfi_tone(8) +
                          h264(50) + "-c:a aac");
}

// 10 s of H.264 with big-endian PCM sound in a QuickTime file.
inline std::filesystem::path pcm_mov_clip() {
  return shared_media("pcm.mov",
                      lavfi_picture(10, "160x120") + lavfi_tone(10) + h264(25) + "-c:a pcm_s16be");
}

// 10 s of MP3 sound alone.
inline std::filesystem::path mp3_clip() {
  return shared_media("tone.mp3", lavfi_tone(10) + "-c:a libmp3lame");
}

// 40 s of small H.264 and sound with key frames at 0, 10, 20 and 30 s.
inline std::filesystem::path ten_second_keys_clip() {
  return shared_media("keys-10s.mp4",
                      lavfi_picture(40, "320x240") + lavfi_tone(40) + h264(250) + "-c:a aac");
}

// 10 s of AAC sound alone.
inline std::filesystem::path sound_only_clip() {
  return shared_media("sound.m4a", lavfi_tone(10) + "-c:a aac");
}

// 4 s of container-less H.264.
inline std::filesystem::path raw_h264_stream() {
  return shared_media("stream.h264", lavfi_picture(4, "320x240") + h264(25) + "-f h264");
}

// Two seconds of small video for the join checks: "va" is H.264 at 160x120 with stereo AAC at
// 48 kHz; the others differ from it in one way each ("v": no sound, "mpeg4": the video codec,
// "big": 320x240, "mono": one sound channel, "vsa": a subtitle track before the sound).
inline std::filesystem::path join_clip(const std::string& variant) {
  const std::string sound_and_subs = "-i '" + shared_subtitles().string() + "' ";
  std::string command;
  if (variant == "va") command = lavfi_picture(2, "160x120") + lavfi_tone(2) + h264(25);
  if (variant == "v") command = lavfi_picture(2, "160x120") + h264(25);
  if (variant == "mpeg4") command = lavfi_picture(2, "160x120") + lavfi_tone(2) + "-c:v mpeg4 ";
  if (variant == "big") command = lavfi_picture(2, "320x240") + lavfi_tone(2) + h264(25);
  if (variant == "mono") command = lavfi_picture(2, "160x120") + lavfi_tone(2, "mono") + h264(25);
  if (variant == "vsa") {
    command = lavfi_picture(2, "160x120") + lavfi_tone(2) + sound_and_subs +
              "-map 0 -map 2 -map 1 " + h264(25) + "-c:s srt ";
  }
  if (command.empty()) return {};
  return shared_media("join-" + variant + ".mkv", command + "-c:a aac");
}

// 60 s of 640x360 H.264 with key frames every 2 s and AAC sound; `second` draws another
// picture of the same kind.
inline std::filesystem::path minute_clip(bool second = false) {
  const std::string picture = second ? "testsrc2" : "testsrc";
  return shared_media(second ? "minute-2.mp4" : "minute.mp4",
                      "-f lavfi -i " + picture + "=size=640x360:rate=25:duration=60 " +
                          lavfi_tone(60) + h264(50) + "-c:a aac");
}

// The minute clip's picture and sound at a constant 3 Mbit/s of video (the encoder fills up
// what the picture leaves): about 23 MB, a source the split copies in runs side by side.
inline std::filesystem::path large_minute_clip() {
  return shared_media("minute-large.mp4", lavfi_picture(60, "640x360") + lavfi_tone(60) + h264(50) +
                                              "-b:v 3M -minrate 3M -maxrate 3M -bufsize 1M "
                                              "-x264-params nal-hrd=cbr:filler=1 -c:a aac");
}

// The large minute clip in a Matroska file, whose parts a split cuts in runs side by side.
inline std::filesystem::path large_minute_mkv() {
  return shared_media("minute-large.mkv", lavfi_picture(60, "640x360") + lavfi_tone(60) + h264(50) +
                                              "-b:v 3M -minrate 3M -maxrate 3M -bufsize 1M "
                                              "-x264-params nal-hrd=cbr:filler=1 -c:a aac");
}

// 20 s of 320x240 H.264 at 30000/1001 frames per second with a key frame every 60 frames
// (2.002 s) and AAC sound at `rate`.
inline std::filesystem::path ntsc_clip(int rate) {
  return shared_media("ntsc-" + std::to_string(rate) + ".mp4",
                      "-f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=20 " +
                          lavfi_tone(20, "stereo", rate) + h264(60) + "-c:a aac");
}

// The minute clip's picture and sound with a cover picture.
inline std::filesystem::path cover_clip() {
  return shared_media("cover.mp4", lavfi_picture(60, "640x360") + lavfi_tone(60) +
                                       "-f lavfi -i color=c=red:size=200x200:duration=0.04 "
                                       "-map 0:v -map 1:a -map 2:v " +
                                       h264(50) +
                                       "-c:v:1 png -disposition:v:1 attached_pic -c:a aac");
}

// 10 s of 320x240 H.264 and AAC, which can't be joined to the minute clips.
inline std::filesystem::path small_clip() {
  return shared_media("small.mp4",
                      lavfi_picture(10, "320x240") + lavfi_tone(10) + h264(50) + "-c:a aac");
}

// 12 s of a portrait picture (360x640 as shown) stored as 640x360 with a quarter turn.
inline std::filesystem::path portrait_clip() {
  const auto stored = shared_media(
      "landscape.mp4", lavfi_picture(12, "640x360") + lavfi_tone(12) + h264(50) + "-c:a aac");
  if (stored.empty()) return {};
  return shared_media("portrait.mp4",
                      "-i '" + stored.string() + "' -c copy -metadata:s:v:0 rotate=90");
}

// Media for the saves that must match their plans exactly: 12 s of testsrc2 at 25 fps, whose
// every frame differs, so that a decoded frame names the source frame it came from.
inline std::string exact_picture() {
  return "-f lavfi -i testsrc2=size=320x240:rate=25:duration=12 ";
}

// 12 s of stereo silence with a beep of 50 ms at 0.5 s and every second after, whose onsets
// show where a result's sound was cut.
inline std::string exact_beeps() {
  const std::string beep = "if(between(mod(t\\,1)\\,0.5\\,0.55)\\,0.8*sin(2*PI*1000*t)\\,0)";
  return "-f lavfi -i \"aevalsrc=" + beep + "|" + beep + ":s=48000:d=12\" ";
}

// Cues that cross the cut points of the saves' tests (2.5-3.5, 3.8-5, 6-9 s).
inline std::filesystem::path exact_cues() {
  return shared_text("exact-cues.srt",
                     "1\n00:00:00,500 --> 00:00:01,500\nOne\n\n"
                     "2\n00:00:02,500 --> 00:00:03,500\nTwo\n\n"
                     "3\n00:00:03,800 --> 00:00:05,000\nThree\n\n"
                     "4\n00:00:06,000 --> 00:00:09,000\nFour\n\n"
                     "5\n00:00:10,000 --> 00:00:11,500\nFive\n");
}

// How much of its bytes a download cut off keeps, by its name in the exact saves' table:
// "cutoff.mkv" and "cutoff.webm" 60 %, "cutoff-N.mkv" and "cutoff-N.webm" N %; none for another.
inline std::optional<std::size_t> cut_off_percent(const std::string& name) {
  if (!name.ends_with(".mkv") && !name.ends_with(".webm")) return std::nullopt;
  const std::string stem = name.substr(0, name.rfind('.'));
  if (stem == "cutoff") return 60;
  if (!stem.starts_with("cutoff-") || stem.size() != 9) return std::nullopt;
  const std::string digits = stem.substr(7);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return static_cast<std::size_t>(std::stoi(digits));
}

// `name` in the shared folder: the bytes of the file `source` makes as `change` leaves them
// (changed in place; false where it can't), written once. The source is made only while `name`
// is not there. Empty when the source can't be made or the change fails.
template <class Source, class Change>
inline std::filesystem::path changed_copy(const std::string& name, Source source, Change change) {
  const auto path = edit_media_dir() / name;
  if (std::filesystem::exists(path)) return path;
  const std::filesystem::path from = source();
  if (from.empty()) return {};
  std::string bytes = read_file(from);
  if (!change(bytes)) return {};
  return shared_text(name, bytes);
}

// One file of the exact saves' table by its name: the extension says the container, the stem
// what it holds ("movtext.mp4": H.264, AAC and a text track; "bframes.mp4": x264's defaults
// with key frames every 2 s; "hevc.mkv": x265's defaults; "tone.flac": sound alone;
// "editlist.mp4": a copy that begins with an edit list ("editlist-sound-before.mp4" its
// sound from a second before; "late-hidden.mp4" that with its picture started at 1 s);
// "opengop.mp4": x264's open GOPs
// ("opengop-long.mp4" 20 s of them with key frames every 4 s);
// "fonts.mkv": ASS cues and a font; "noise.wav": PCM noise; "late.mp4": the sound begins
// before the picture; "bframes.avi", "mpeg4.avi", "xvid.avi" and "xvid-packed.avi": video with
// B-frames in AVI, which gives its packets no presentation times; "mpeg2.mpg": MPEG-2 in a
// program stream, some of whose packets have none; "refresh.mp4": x264's intra refresh;
// "quick.flv": H.264 without B-frames and AAC in FLV, whose streams come with their first packets;
// "bframes.h264" and "stream.hevc": raw streams with B-frames; "live.webm" and "live.mkv":
// recordings whose header gives no length; "cutoff.mkv" and "cutoff.webm": downloads cut off,
// whose header gives more than their data holds (cut_off_percent); "capture.ts": a broadcast's kind
// of MPEG-TS
// ("midgop.ts" cut, "appended.ts" twice, "wrap.ts" across its clock's wrap; "avchd.mts" in
// 192-byte packets, "programs.ts" with a second program, "radio.ts" two programs of sound alone);
// "zeroed-offsets.mp4": "bframes.mp4" timed as decoded; "timecode.mov": a camera's MOV with a
// timecode track; "dv.mov" and "h263.3gp": DV and H.263 in their own file types; "tape.dv": raw DV;
// "chapters.mkv": two chapters, ...). Empty for a name it does not know, or when ffmpeg failed.
inline std::filesystem::path exact_media(const std::string& name) {
  const std::string tone = lavfi_tone(12, "stereo");
  const std::string cues = "-i '" + exact_cues().string() + "' ";
  const std::string quick = h264(25);
  std::string command;
  if (name == "late-hidden.mp4") {
    // "editlist-sound-before.mp4" with an empty edit of 1 s put in front of its video's edit
    // list (which ffmpeg can't write): its picture starts at 1 s, after pictures it hides.
    return changed_copy(
        name, [] { return exact_media("editlist-sound-before.mp4"); },
        [](std::string& bytes) { return insert_empty_edit(bytes, 1.0); });
  }
  if (name == "zeroed-offsets.mp4") {
    // "bframes.mp4" with its composition offsets zeroed: its pictures, stored out of order,
    // are each timed as they are decoded, and a decoder shows them in their own order at
    // those times.
    return changed_copy(
        name, [] { return exact_media("bframes.mp4"); },
        [](std::string& bytes) { return zero_composition_offsets(bytes); });
  }
  if (const auto percent = cut_off_percent(name)) {
    // An unfinished download: the Matroska copy of "bframes.mp4" or "vp9.webm" cut off at 60 %
    // of its bytes ("cutoff-30.mkv" at 30 %), its header still giving the whole length.
    return changed_copy(
        name,
        [&] {
          return name.ends_with(".mkv")
                     ? shared_media(
                           "exact-whole-copy.mkv",
                           "-i '" + exact_media("bframes.mp4").string() + "' -map 0 -c copy")
                     : exact_media("vp9.webm");
        },
        [&](std::string& bytes) {
          bytes.resize(bytes.size() * *percent / 100);
          return true;
        });
  }
  if (name == "midgop.ts" || name == "appended.ts") {
    // "capture.ts" without its first 430 packets of 188 bytes (its first tables kept): it
    // begins part-way through a group of pictures, as a capture cut from a broadcast does. Or
    // two copies of it one after the other, the second's clock 410 s behind the first's end.
    const auto path = edit_media_dir() / name;
    if (std::filesystem::exists(path)) return path;
    const auto whole = exact_media("capture.ts");
    if (whole.empty()) return {};
    const auto at = [&](int offset) {
      return shared_media(
          "exact-capture-" + std::to_string(offset) + ".ts",
          "-i '" + whole.string() + "' -map 0 -c copy -output_ts_offset " + std::to_string(offset));
    };
    std::string bytes;
    if (name == "midgop.ts") {
      bytes = read_file(whole);
      constexpr std::size_t kPacket = 188;
      if (bytes.size() < 1000 * kPacket) return {};
      bytes = bytes.substr(0, 3 * kPacket) + bytes.substr(430 * kPacket);
    } else {
      const auto first = at(1000);
      const auto second = at(602);
      if (first.empty() || second.empty()) return {};
      bytes = read_file(first) + read_file(second);
    }
    return shared_text(name, bytes);
  }
  if (name == "movtext.mp4") {
    command =
        exact_picture() + tone + cues + "-map 0 -map 1 -map 2 " + quick + "-c:a aac -c:s mov_text";
  } else if (name == "subs.mkv") {
    // The same cues as SubRip and as ASS.
    const auto ass = shared_media("exact-cues.ass", cues);
    if (ass.empty()) return {};
    command = exact_picture() + tone + cues + "-i '" + ass.string() +
              "' -map 0 -map 1 -map 2 -map 3 " + quick + "-c:a aac -c:s:0 srt -c:s:1 ass";
  } else if (name == "vp9.webm") {
    command = exact_picture() + tone +
              "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -g 25 -c:a libopus";
  } else if (name == "pcm.mov") {
    command = exact_picture() + tone + quick + "-c:a pcm_s16le";
  } else if (name == "bframes.mp4") {
    command = exact_picture() + tone + "-c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac";
  } else if (name == "hevc.mkv") {
    command = exact_picture() + tone +
              "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -g 25 -c:a aac";
  } else if (name == "tone.flac") {
    command = tone + "-c:a flac";
  } else if (name == "tone.mp3") {
    command = tone + "-c:a libmp3lame";
  } else if (name == "tone.m4a") {
    command = tone + "-c:a aac";
  } else if (name == "tone.wav") {
    command = tone + "-c:a pcm_s16le";
  } else if (name == "tone.opus") {
    command = tone + "-c:a libopus";
  } else if (name == "tone.aiff") {
    command = tone + "-c:a pcm_s16be";
  } else if (name == "tone.ogg") {
    command = tone + "-c:a libvorbis";
  } else if (name == "tone.mka") {
    command = tone + "-c:a mp2";
  } else if (name == "stream.h264") {
    command = exact_picture() + quick + "-f h264";
  } else if (name == "bframes.h264") {
    command = exact_picture() + "-c:v libx264 -pix_fmt yuv420p -g 50 -f h264";
  } else if (name == "stream.hevc") {
    command = exact_picture() +
              "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -g 25 -f hevc";
  } else if (name == "editlist.mp4" || name == "editlist-sound-before.mp4") {
    // Copied from 3.3 s of a longer file: it begins at the key frame of 2 s, and its edit
    // list hides the pictures and sound before 3.3 s; or with the sound from 2.3 s.
    const auto longer = shared_media(
        "exact-longer.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=16 " +
                                lavfi_tone(16) + "-c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac");
    if (longer.empty()) return {};
    command = "-ss 3.3 -i '" + longer.string() + "' ";
    if (name != "editlist.mp4")
      command += "-ss 2.3 -i '" + longer.string() + "' -map 0:v -map 1:a ";
    command += "-c copy";
  } else if (name == "opengop.mp4") {
    // Key frames after the first are no fresh starts: pictures after them refer to the ones
    // before.
    command = exact_picture() + tone +
              "-c:v libx264 -pix_fmt yuv420p -g 50 -x264-params open-gop=1 -c:a aac";
  } else if (name == "refresh.mp4") {
    // x264's intra refresh: the picture is renewed a column at a time, each refresh starting
    // at a key frame that is no IDR (a recovery point of 8 pictures) every second; the only
    // IDR pictures are the first and one forced at 6 s.
    command = exact_picture() + tone +
              "-c:v libx264 -pix_fmt yuv420p -x264-params intra-refresh=1:keyint=25:bframes=0 "
              "-force_key_frames 6 -c:a aac";
  } else if (name == "opengop-long.mp4" || name == "opengop-long.mkv") {
    // 20 s with key frames every 4 s.
    command = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=20 " + lavfi_tone(20) +
              "-c:v libx264 -pix_fmt yuv420p -g 100 -x264-params open-gop=1 -c:a aac";
  } else if (name == "fonts.mkv") {
    // ASS cues with a font attached (a stand-in: what it holds does not matter here).
    const auto ass = shared_media("exact-cues.ass", cues);
    const auto font = shared_text("exact-font.ttf", "a font for the cues");
    if (ass.empty()) return {};
    command = exact_picture() + tone + "-i '" + ass.string() + "' -map 0 -map 1 -map 2 " + quick +
              "-c:a aac -c:s copy -attach '" + font.string() +
              "' -metadata:s:t mimetype=application/x-truetype-font";
  } else if (name == "late.mp4" || name == "late.mkv") {
    // The picture from 0.7 s (key frames every 2 s from there), the sound from 0: silence with
    // a beep at 0.5 s and every second after.
    const auto picture = shared_media("exact-late-picture.mp4",
                                      "-f lavfi -i testsrc2=size=320x240:rate=25:duration=11.3 "
                                      "-c:v libx264 -pix_fmt yuv420p -g 50");
    const auto sound = shared_media("exact-beeps.m4a", exact_beeps() + "-c:a aac");
    if (picture.empty() || sound.empty()) return {};
    command = "-itsoffset 0.7 -i '" + picture.string() + "' -i '" + sound.string() +
              "' -map 0 -map 1 -c copy";
  } else if (name == "bframes.avi") {
    command = exact_picture() + tone + "-c:v libx264 -pix_fmt yuv420p -bf 3 -g 50 -c:a libmp3lame";
  } else if (name == "mpeg4.avi" || name == "xvid.avi") {
    command = exact_picture() + tone + "-c:v mpeg4 -bf 2 -g 50 -q:v 4 " +
              (name == "xvid.avi" ? "-vtag XVID " : "") + "-c:a libmp3lame";
  } else if (name == "xvid-packed.avi") {
    // Xvid's own encoder: B-frames packed into the packet before them, each place they leave
    // holding a placeholder packet that the file flags as a key frame after a key frame.
    command = exact_picture() + tone + "-c:v libxvid -g 50 -bf 2 -c:a libmp3lame";
  } else if (name == "hevc-30fps.mp4") {
    // 20 s of x265's defaults at 30 fps with a CRA picture every 2 s: the order count's 8 bits
    // wrap every 256 pictures (8.5 s).
    command = "-f lavfi -i testsrc2=size=320x240:rate=30:duration=20 " + lavfi_tone(20) +
              "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p -g 60 -c:a aac";
  } else if (name == "mpeg2.mpg") {
    // MPEG-2 with B-frames in a program stream, which times a picture only where a packet of it
    // begins: some of the video's packets have no presentation time.
    command = exact_picture() + tone + "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f vob";
  } else if (name == "covers.mp4") {
    // A second video track after the sound, and a cover picture.
    command = exact_picture() + tone +
              "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 "
              "-f lavfi -i color=c=red:size=64x64:duration=0.04 -map 0 -map 1 -map 2 -map 3 " +
              quick + "-c:v:2 png -disposition:v:2 attached_pic -c:a aac";
  } else if (name == "alac.m4a") {
    command = tone + "-c:a alac";
  } else if (name == "shortsound.mp4") {
    // The sound ends at 7 s of the picture's 12.
    command = exact_picture() + lavfi_tone(7) + quick + "-c:a aac";
  } else if (name == "turned.mp4") {
    // Shown a quarter turn clockwise.
    const auto plain = exact_media("movtext.mp4");
    if (plain.empty()) return {};
    command = "-i '" + plain.string() + "' -map 0 -c copy -metadata:s:v:0 rotate=270";
  } else if (name == "bframes30.avi") {
    command = "-f lavfi -i testsrc2=size=320x240:rate=30:duration=4 " + lavfi_tone(4) +
              "-c:v libx264 -pix_fmt yuv420p -bf 3 -g 60 -c:a libmp3lame";
  } else if (name == "live.webm" || name == "live.mkv") {
    // A recording written as it was made (a browser's recorder, a stream saved live): written
    // through a pipe, its header holds no length and it has no index.
    const auto made = exact_media(name == "live.webm" ? "vp9.webm" : "bframes.mp4");
    if (made.empty()) return {};
    command = "-i '" + made.string() + "' -map 0 -c copy -f " +
              (name == "live.webm" ? "webm" : "matroska") + " pipe:1 >";
  } else if (name == "capture.ts" || name == "wrap.ts") {
    // A broadcast's kind of MPEG-TS: H.264 with B-frames, a key frame every 2 s, and AAC; or
    // that file with its clock 95,438 s on, where its 33 bits wrap 4.3 s into it.
    if (name == "wrap.ts") {
      const auto capture = exact_media("capture.ts");
      if (capture.empty()) return {};
      command = "-i '" + capture.string() + "' -map 0 -c copy -output_ts_offset 95438";
    } else {
      command = exact_picture() + tone + "-c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac";
    }
  } else if (name == "avchd.mts") {
    // A camera's AVCHD file: "capture.ts"'s kind of streams in 192-byte packets (each 188-byte
    // packet behind a 4-byte time stamp).
    command = exact_picture() + tone +
              "-c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac -f mpegts -mpegts_m2ts_mode 1";
  } else if (name == "timecode.mov") {
    // A camera's MOV: a timecode track beside H.264 and AAC, turned a quarter clockwise.
    const auto plain =
        shared_media("exact-timecode-plain.mov",
                     exact_picture() + tone + quick + "-c:a aac -timecode 01:00:00:00");
    if (plain.empty()) return {};
    command = "-i '" + plain.string() + "' -map 0 -c copy -metadata:s:v:0 rotate=270";
  } else if (name == "dv.mov") {
    command = "-f lavfi -i testsrc2=size=720x576:rate=25:duration=12 " + tone +
              "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le";
  } else if (name == "chapters.mkv") {
    // "bframes.mp4"'s streams in Matroska with two chapters, of 6 s each.
    command = exact_picture() + tone + "-i '" + shared_chapters(12).string() +
              "' -map 0 -map 1 -map_chapters 2 -c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac";
  } else if (name == "programs.ts") {
    // A broadcast of two programs: "capture.ts"'s kind of picture and sound, and another
    // picture with a higher tone.
    command = exact_picture() + tone +
              "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 "
              "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=12 "
              "-map 0 -map 1 -map 2 -map 3 -c:v libx264 -pix_fmt yuv420p -g 50 -c:a aac "
              "-program program_num=1:title=One:st=0:st=1 "
              "-program program_num=2:title=Two:st=2:st=3 -f mpegts";
  } else if (name == "radio.ts") {
    // A broadcast of two radio programs: a tone in each, the second higher.
    command = tone +
              "-f lavfi -i sine=frequency=880:sample_rate=48000:duration=12 "
              "-map 0 -map 1 -c:a aac -program program_num=1:title=One:st=0 "
              "-program program_num=2:title=Two:st=1 -f mpegts";
  } else if (name == "tape.dv") {
    // Raw DV, as a camera's tape is copied: DV video and PCM sound without a container.
    command = "-f lavfi -i testsrc2=size=720x576:rate=25:duration=12 " + tone +
              "-c:v dvvideo -pix_fmt yuv420p -c:a pcm_s16le -f dv";
  } else if (name == "quick.flv") {
    command = exact_picture() + tone + quick + "-c:a aac";
  } else if (name == "h263.3gp") {
    command = "-f lavfi -i testsrc2=size=176x144:rate=25:duration=12 " + tone +
              "-c:v h263 -g 25 -c:a aac";
  } else if (name == "noise.wav") {
    // Noise, whose samples differ everywhere, so that the sound names where it was cut.
    command =
        "-f lavfi -i anoisesrc=seed=7:amplitude=0.5:sample_rate=48000:duration=12,"
        "aformat=channel_layouts=stereo -c:a pcm_s16le";
  }
  if (command.empty()) return {};
  return shared_media("exact-" + name, command);
}

// Files to join after the exact saves' ones, each stored otherwise than "bframes.mp4" (12 s of
// x264's defaults at 25 fps with AAC), but "other.mp4", stored alike: "other.mkv" the same kind
// of file copied into Matroska,
// "other.ts" into MPEG-TS (which starts at 1.4 s), "30fps.mp4" at 30 fps; "hevc10.mp4" 12 s of
// 10-bit HEVC with AAC and "hevc10-other.mkv" another such file copied into Matroska,
// "hevc10-fast.mkv" one encoded with other settings (no B-frames, one reference),
// "live-other.webm" a recording written live whose sound beeps and "timecode-other.mov" a
// camera's turned MOV with a timecode track and B-frames. The
// others' pictures are testsrc's, not testsrc2's, so that a decoded picture names the file it
// came from, and they last 6 s. Empty for a name it does not know, or when ffmpeg failed.
inline std::filesystem::path exact_join_media(const std::string& name) {
  const auto made = [](const std::string& stem, const std::string& rate, const std::string& video) {
    return shared_media("join-" + stem + ".mp4", "-f lavfi -i testsrc=size=320x240:rate=" + rate +
                                                     ":duration=6 " + lavfi_tone(6) + video +
                                                     "-c:a aac");
  };
  const std::string x264 = "-c:v libx264 -pix_fmt yuv420p -g 50 ";
  const std::string x265 = "-c:v libx265 -x265-params log-level=error -pix_fmt yuv420p10le -g 25 ";
  const auto copied = [](const std::filesystem::path& from, const std::string& to) {
    if (from.empty()) return std::filesystem::path{};
    return shared_media("join-" + to, "-i '" + from.string() + "' -map 0 -c copy");
  };
  if (name == "other.mkv") return copied(made("other", "25", x264), "other.mkv");
  if (name == "other.ts") return copied(made("other", "25", x264), "other.ts");
  if (name == "other.mp4") return made("other", "25", x264);
  if (name == "30fps.mp4") return made("30fps", "30", x264);
  if (name == "hevc10.mp4") {
    return shared_media("join-hevc10.mp4", exact_picture() + lavfi_tone(12) + x265 + "-c:a aac");
  }
  if (name == "hevc10-fast.mkv") {
    return copied(made("hevc10-fast", "25",
                       "-c:v libx265 -x265-params log-level=error:bframes=0:ref=1 "
                       "-pix_fmt yuv420p10le -g 25 "),
                  "hevc10-fast.mkv");
  }
  if (name == "hevc10-other.mkv")
    return copied(made("hevc10-other", "25", x265), "hevc10-other.mkv");
  if (name == "live-other.webm") {
    // Another recording written live (VP9 and Opus through a pipe: no length, no index), its
    // pictures in 4:2:0 as a browser's recorder writes them and its sound beeps.
    return shared_media("join-live-other.webm",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=6 " + exact_beeps() +
                            "-t 6 -c:v libvpx-vp9 -pix_fmt yuv420p -deadline realtime "
                            "-cpu-used 8 -g 25 -c:a libopus -f webm pipe:1 >");
  }
  if (name == "timecode-other.mov") {
    // Another camera MOV with a timecode track, turned as "timecode.mov" is.
    const auto plain = shared_media("join-timecode-plain.mov",
                                    "-f lavfi -i testsrc=size=320x240:rate=25:duration=6 " +
                                        lavfi_tone(6) + x264 + "-c:a aac -timecode 01:00:00:00");
    if (plain.empty()) return {};
    return shared_media("join-timecode-other.mov",
                        "-i '" + plain.string() + "' -map 0 -c copy -metadata:s:v:0 rotate=270");
  }
  return {};
}

}  // namespace zuvan::testing
