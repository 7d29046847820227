#include "raw/raw_seek.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include "core/numbers.h"
#include "raw/raw_info.h"

namespace zuvan {

namespace {

using namespace std::chrono_literals;

constexpr auto kReloadGuard = 250ms;
// Key-point times within this of a position count as at the position.
constexpr double kKeyPointSlack = 0.000001;

std::optional<RawReopen> choose_key_point(const RawIndexData& index, double base, double target,
                                          bool absolute) {
  if (index.keypoints.empty()) return std::nullopt;
  const double fps = raw_frames_per_second(index);
  const auto time = [fps](const KeyPoint& k) { return static_cast<double>(k.frame) / fps; };
  // The key point closest to the target (the earlier on a tie) among those that `eligible`
  // lets through; null when it lets none through.
  const auto closest = [&](auto eligible) -> const KeyPoint* {
    const KeyPoint* found = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& k : index.keypoints) {
      if (!eligible(time(k))) continue;
      const double distance = std::abs(time(k) - target);
      if (distance < best) {
        best = distance;
        found = &k;
      }
    }
    return found;
  };

  const KeyPoint* chosen = nullptr;
  if (absolute) {
    // To a point of the stream: the key point nearest it, whichever side of the position.
    chosen = closest([](double) { return true; });
  } else if (base > target) {
    // Backwards: the key point behind the position that lies closest to the target.
    chosen = closest([&](double t) { return t < base - kKeyPointSlack; });
    if (chosen == nullptr) chosen = &index.keypoints.front();
  } else {
    // Forwards: the key point ahead of the position that lies closest to the target.
    chosen = closest([&](double t) { return t > base + kKeyPointSlack; });
    if (chosen == nullptr) chosen = closest([&](double t) { return t <= target + kKeyPointSlack; });
    if (chosen == nullptr) return std::nullopt;
  }
  return RawReopen{*chosen, time(*chosen)};
}

}  // namespace

std::optional<RawReopen> plan_raw_reopen(const RawStream& stream, double base, double target,
                                         bool absolute, bool keyframe_jump,
                                         std::chrono::steady_clock::time_point now) {
  if (!stream.index) return std::nullopt;
  if (keyframe_jump && stream.reloaded_at && now - *stream.reloaded_at < kReloadGuard) {
    return std::nullopt;
  }
  // The key points of a file that grew serve until its new index is complete.
  const auto chosen = [&] {
    std::unique_lock lock(stream.index->mutex);
    if (stream.grown_from && !stream.index->data.complete) {
      lock.unlock();
      std::lock_guard before(stream.grown_from->mutex);
      return choose_key_point(stream.grown_from->data, base, target, absolute);
    }
    return choose_key_point(stream.index->data, base, target, absolute);
  }();
  if (!chosen) return std::nullopt;
  // A forward skip must land ahead of where playback is.
  if (!absolute && base < target && chosen->time <= base + kKeyPointSlack) return std::nullopt;
  return chosen;
}

std::string raw_reopen_demuxer_options(FrameRate fps, const KeyPoint& point) {
  std::string options = "framerate=" + numbers::integer(std::uint64_t{fps.num}) + "/" +
                        numbers::integer(std::uint64_t{fps.den});
  if (point.offset != 0) options += ",skip_initial_bytes=" + numbers::integer(point.offset);
  return options;
}

std::string raw_load_options(FrameRate fps, const KeyPoint& point) {
  return "demuxer-lavf-o=[" + raw_reopen_demuxer_options(fps, point) + "]";
}

double raw_start_offset(const RawStream& stream) {
  return static_cast<double>(stream.start_frame) * stream.fps.den / stream.fps.num;
}

bool raw_stream_emptied(const RawStream& raw) {
  if (!raw.indexed_again || !raw.index) return false;
  std::lock_guard lock(raw.index->mutex);
  return raw.index->data.complete && raw.index->data.keypoints.empty();
}

}  // namespace zuvan
