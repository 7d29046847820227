// The commands of a long session, as the memory test and the memory benchmark send them to
// zuvan-headless: what a user does over and over (opens, seeks, property sets, edit_info and
// edit_plan, snapshots, screenshots, neighbours, sound outputs, join checks), and a run of raw
// stream opens. Command `n` of a mix is always the same, so runs compare.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/json_writer.h"

namespace zuvan::testing {

struct MixCommand {
  std::string name;
  std::string args;  // JSON
};

// The files the mixes open: several clips (a folder of them, so that the neighbours and the
// next file change) and several raw streams.
struct MixMedia {
  std::vector<std::string> clips;
  std::vector<std::string> raw_streams;
};

// Command `n` of the mixed session.
inline MixCommand mixed_command(const MixMedia& media, std::size_t n) {
  const auto path = [](const std::string& p) { return json::to_string_literal(p); };
  const auto& clip = media.clips[n % media.clips.size()];
  const auto& other = media.clips[(n + 1) % media.clips.size()];
  const auto decimal = [](std::size_t v) { return std::to_string(v); };
  // Each command comes once in 20; what it switches on or off alternates from one time to the
  // next.
  const bool odd_time = (n / 20) % 2 == 1;
  switch (n % 20) {
    case 0:
    case 19:
      return {"open_file", R"({"path":)" + path(clip) + "}"};
    case 1:
      return {"mpv_command", R"({"args":["seek",")" + decimal(n % 7) + R"(","absolute"]})"};
    case 2:
      return {"mpv_command", R"({"args":["set","volume",")" + decimal(50 + n % 50) + R"("]})"};
    case 3:
    case 16:
      return {"edit_info", R"({"path":)" + path(media.clips[(n * 3) % media.clips.size()]) + "}"};
    case 4:
      return {"edit_plan", R"({"path":)" + path(clip) + R"(,"ops":[{"type":"remove","from":)" +
                               decimal(1 + n % 3) + R"(,"to":5}],"soundOnly":false})"};
    case 5:
    case 18:
      return {"get_snapshot", "{}"};
    case 6:
      return {"set_night_mode", odd_time ? R"({"on":false})" : R"({"on":true})"};
    case 7:
      return {"refresh_neighbors", "{}"};
    case 8:
      return {"mpv_command",
              odd_time ? R"({"args":["set","speed","1"]})" : R"({"args":["set","speed","1.5"]})"};
    case 9:
      return {"edit_join_check", R"({"paths":[)" + path(clip) + "," + path(other) + "]}"};
    case 10:
      return {"open_file",
              R"({"path":)" + path(media.raw_streams[n % media.raw_streams.size()]) + "}"};
    case 11:
      return {"screenshot", R"({"withSubtitles":false})"};
    case 12:
      return {"edit_preview", odd_time ? R"({"on":false})" : R"({"on":true})"};
    case 13:
      return {"open_sibling", R"({"step":1})"};
    case 14:
      return {"audio_devices", "{}"};
    case 15:
      return {"mpv_command", R"({"args":["seek","2","relative"]})"};
    default:  // 17
      return {"edit_plan", R"({"path":)" + path(media.clips[(n * 7) % media.clips.size()]) +
                               R"(,"ops":[{"type":"mute","from":0.5,"to":)" + decimal(2 + n % 5) +
                               R"(}],"soundOnly":)" + (n % 3 == 0 ? "true" : "false") + "}"};
  }
}

// Command `n` of a run of raw stream opens, one stream after the other.
inline MixCommand raw_open_command(const MixMedia& media, std::size_t n) {
  return {"open_file",
          R"({"path":)" + json::to_string_literal(media.raw_streams[n % media.raw_streams.size()]) +
              "}"};
}

}  // namespace zuvan::testing
