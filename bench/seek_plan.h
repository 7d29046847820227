// The seeks that both seek benchmarks make, in the same order: paused, to each position given
// on the command line with "absolute", then to each again with "absolute+exact"; then the
// same while playing, each seek after kPlayBetween of playback. Each program prints one line a
// seek: "STATE MODE TARGET MILLISECONDS LANDED" (STATE: paused or playing; LANDED: the
// position after it).
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/result.h"

namespace zuvan::bench {

struct Seek {
  bool playing = false;
  std::string mode;
  std::string target;  // seconds, as given
};

// How long the clip plays before each seek while playing.
inline constexpr std::chrono::milliseconds kPlayBetween{400};

// The seeks for the positions in `positions` (decimal seconds).
inline Result<std::vector<Seek>> seek_plan(const std::vector<std::string>& positions) {
  if (positions.empty()) return error("no positions to seek to");
  std::vector<Seek> plan;
  for (const bool playing : {false, true}) {
    for (const char* mode : {"absolute", "absolute+exact"}) {
      for (const auto& p : positions) {
        const auto seconds = numbers::parse_double(p);
        if (!seconds || *seconds < 0) return error("not a position in seconds: " + p);
        plan.push_back({playing, mode, p});
      }
    }
  }
  return plan;
}

// Says on standard error why `program` stops; gives `code`, its exit code.
inline int stop_with(const char* program, const std::string& why, int code) {
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  return code;
}

inline void print_seek(const Seek& seek, double ms, double landed) {
  std::printf("%s %s %s %s %s\n", seek.playing ? "playing" : "paused", seek.mode.c_str(),
              seek.target.c_str(), numbers::fixed_decimals(ms, 1).c_str(),
              numbers::fixed_decimals(landed, 3).c_str());
  std::fflush(stdout);
}

}  // namespace zuvan::bench
