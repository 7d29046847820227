// The gate between the page's raw engine commands and the engine. Only an allow-list of
// command shapes with checked arguments gets through. Seeks also keep the seek bookkeeping
// (the target, as base of the next relative seek; when it was sent; its generation), choose
// the demuxer seek offset of transport-stream-like files and start a seek watchdog. In a
// container-less H.264/HEVC stream, which the engine cannot seek, a seek reopens the file at
// a key point of the stream's index instead. Steps one frame back go to the engine one at a
// time, each once the one before has restarted, so that none is lost.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "player/seek_watchdog.h"

namespace zuvan {

class PlayerState;

// Runs one page command. A shape outside the allow-list (player/command_allow_list.h) is
// refused and changes nothing; otherwise the answer is the engine's. The watchdog a seek
// starts waits with `watchdog_sleep`.
Status run_player_command(const std::shared_ptr<PlayerState>& state,
                          const std::vector<std::string>& args, SeekSleep watchdog_sleep = {});

struct TimeAndDuration {
  double time_pos = 0;  // 0 when unknown
  std::optional<double> duration;
};

// At the engine's restart, once no seek is on its way: the next step one frame back that waited
// is sent; with none waiting, no back step is on its way any more.
void send_waiting_back_step(const std::shared_ptr<PlayerState>& state);

// At the engine's restart, once no seek is on its way: playback that was asked to start inside
// a removed part starts now, from the part's end where the seek landed.
void play_after_landing(const std::shared_ptr<PlayerState>& state);

// The cached "time-pos" and "duration".
TimeAndDuration cached_time_and_duration(const PlayerState& state);

// The position a "seek" or "frame-back-step" command asks for, in seconds, from `base` (the
// position it counts from) and the duration when known: at least 0, at most the duration.
double compute_seek_target(const std::vector<std::string>& args, double base,
                           std::optional<double> duration);

// True when `needle` occurs in `haystack`, byte for byte (no case folding); an empty needle
// is in every text.
bool contains_text(std::string_view haystack, std::string_view needle);

}  // namespace zuvan
