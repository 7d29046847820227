// The open container-less H.264/HEVC stream and its key-point index, shared between the
// player, the indexer thread and the editor.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvan {

// One key frame: its frame number and the byte offset where its access unit starts.
struct KeyPoint {
  std::uint64_t frame = 0;
  std::uint64_t offset = 0;
};

// A frame rate as numerator and denominator.
struct FrameRate {
  std::uint32_t num = 0;
  std::uint32_t den = 0;
};

struct RawIndexData {
  std::vector<KeyPoint> keypoints;
  std::uint64_t total_frames = 0;
  std::optional<FrameRate> fps;
  bool complete = false;
};

// Guarded by its own mutex, taken after the player's raw-stream slot.
struct RawIndex {
  std::mutex mutex;
  RawIndexData data;
};

struct RawStream {
  std::string path;               // as opened
  std::vector<std::string> subs;  // subtitle files added to it, re-added after each reopen
  // When a seek last reopened the stream; none since it was opened.
  std::optional<std::chrono::steady_clock::time_point> reloaded_at;
  std::shared_ptr<RawIndex> index;
  FrameRate fps{25, 1};
  std::uint64_t start_frame = 0;  // the frame the engine's time 0 stands for after a reopen
};

}  // namespace zuvan
