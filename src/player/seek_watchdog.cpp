#include "player/seek_watchdog.h"

#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "core/text.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "player/notice.h"

namespace zuvan {

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstCheck = 2000ms;
constexpr auto kUnderrunRecheck = 500ms;

constexpr const char* kSwitchedToProcessor =
    "This video got stuck with hardware decoding, so Zuvan switched it to processor decoding.";
constexpr const char* kCouldNotJump =
    "This video couldn't jump to that point. Try a different spot, or reopen it.";

// What the property cache says about the end of the file and the engine's idleness.
struct PlaybackFlags {
  bool eof = false;  // at the end of the file, counted only with a known duration
  bool idle = false;
  std::optional<double> duration;
};

PlaybackFlags read_flags(const PlayerState& state) {
  return state.props.with([](const PropertyCache& props) {
    PlaybackFlags flags;
    flags.duration = props.duration();
    flags.eof = props.eof_reached() && flags.duration.has_value();
    flags.idle = props.idle_active();
    return flags;
  });
}

enum class DemuxerState { Underrun, Other };

// Whether the demuxer is still fetching data; an engine that is not ready, or a cache state
// that cannot be read or is no JSON, counts as not fetching.
DemuxerState demuxer_state(const PlayerState& state) {
  const auto api = engine_ready(state);
  if (!api) return DemuxerState::Other;
  const auto text = engine_get_property_string(**api, "demuxer-cache-state");
  if (!text) return DemuxerState::Other;
  const auto parsed = json::parse(*text);
  if (!parsed) return DemuxerState::Other;
  const json::Value* underrun = parsed->find("underrun");
  const bool fetching =
      underrun != nullptr && underrun->kind() == json::Kind::Bool && underrun->as_bool();
  return fetching ? DemuxerState::Underrun : DemuxerState::Other;
}

}  // namespace

void real_sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

SeekOutcome wait_seek_settled(std::uint64_t generation, double target, PlayerState& state,
                              const SeekSleep& sleep) {
  sleep(kFirstCheck);
  while (true) {
    // A player that stops (the quit) supersedes every seek.
    if (state.seek_generation.load() != generation || state.threads.stop_requested()) {
      return SeekOutcome::Superseded;
    }
    const PlaybackFlags flags = read_flags(state);
    if (flags.idle) return SeekOutcome::Superseded;
    // Running into the end of the file with the target well before it is no settled seek,
    // even though the engine reported a restart.
    const bool ran_to_end = flags.eof && *flags.duration - 2 > target;
    if (!ran_to_end && state.restart_generation.load() != generation) return SeekOutcome::Settled;
    if (demuxer_state(state) != DemuxerState::Underrun) return SeekOutcome::Stuck;
    sleep(kUnderrunRecheck);
  }
}

void seek_watchdog(const std::shared_ptr<PlayerState>& state, std::uint64_t generation,
                   double target, const SeekSleep& sleep) {
  if (wait_seek_settled(generation, target, *state, sleep) != SeekOutcome::Stuck) return;
  // The repairs bypass the page's command path: they change no seek bookkeeping, so the
  // second wait watches the same generation and any new page seek ends this watchdog.
  const std::string position = numbers::fixed_decimals(target, 3);
  (void)engine_command_async(*state, {"seek", position, "absolute+keyframes"});
  if (wait_seek_settled(generation, target, *state, sleep) != SeekOutcome::Stuck) return;

  if (state->props.with([](const PropertyCache& props) { return props.hardware_decoding(); })) {
    // For this file only: the next open sets "hwdec" from the settings again.
    engine_set_property(*state, "hwdec", "no");
    emit_notice(*state, kSwitchedToProcessor);
    (void)engine_command_async(*state, {"seek", position, "absolute+exact"});
    return;
  }
  emit_notice(*state, kCouldNotJump);
}

namespace {

// The watchdog thread's body: the newest seek handed over, one after the other, until none is
// left.
void watch_seeks(const std::shared_ptr<PlayerState>& state, const std::stop_token& stop) {
  SeekWatchSlot& slot = state->seek_watch;
  while (true) {
    SeekWatchSlot::Job job;
    {
      std::lock_guard lock(slot.mutex);
      if (!slot.next) {
        slot.running = false;
        return;
      }
      job = std::move(*slot.next);
      slot.next.reset();
    }
    SeekSleep sleep = std::move(job.sleep);
    if (!sleep) {
      // A newer seek, or the player's stop, ends the wait: this one's next check then finds it
      // superseded.
      sleep = [&slot, &stop](std::chrono::milliseconds duration) {
        std::unique_lock lock(slot.mutex);
        slot.newer.wait_for(lock, stop, duration, [&] { return slot.next.has_value(); });
      };
    }
    try {
      seek_watchdog(state, job.generation, job.target, sleep);
    } catch (const std::exception& e) {
      log_stderr(std::string("seek watchdog: ") + e.what());
    } catch (...) {
      log_stderr("seek watchdog: stopped by an unknown exception");
    }
  }
}

}  // namespace

Status start_seek_watchdog(std::shared_ptr<PlayerState> state, std::uint64_t generation,
                           double target, SeekSleep sleep) {
  SeekWatchSlot& slot = state->seek_watch;
  {
    std::lock_guard lock(slot.mutex);
    slot.next = SeekWatchSlot::Job{generation, target, std::move(sleep)};
    if (slot.running) {
      slot.newer.notify_all();
      return {};
    }
    slot.running = true;
  }
  const Status started = state->threads.start(
      "seek-watchdog", [state](std::stop_token stop) { watch_seeks(state, stop); });
  if (!started) {
    std::lock_guard lock(slot.mutex);
    slot.running = false;
    slot.next.reset();
    return error("failed to spawn thread");
  }
  return {};
}

}  // namespace zuvan
