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

#include "core/file_identity.h"
#include "core/lock_rank.h"
#include "raw/frame_rate.h"

namespace zuvan {

// A place where decoding can start: the byte offset of the start code that opens the access
// unit of a key picture, and the number of the first frame shown when decoding starts there
// (the frames before the key picture in decoding order, plus the pictures after it that are
// dropped because they refer to pictures before it).
struct KeyPoint {
  std::uint64_t frame = 0;
  std::uint64_t offset = 0;
};

struct RawIndexData {
  std::vector<KeyPoint> keypoints;   // in file order
  std::uint64_t total_frames = 0;    // counted so far; a pair of fields is one frame
  std::optional<FrameRate> fps;      // set by whoever creates the index; readers use 25 without
  bool complete = false;             // the whole file has been read
  std::optional<FileIdentity> file;  // the file as its build opened it; none before
};

// The rank of an index's lock: taken after every lock of the player's state (engine/
// player_state.h), the raw-stream slot among them, and while held it takes no other lock. Two
// indexes' locks are never held together (a seek in a grown file lets go of the new index's
// before it reads the old one's).
inline constexpr LockRank kRawIndexLock{60, "raw_index"};

// Shared by the player, the indexer that fills it and readers. Guarded by its own mutex.
struct RawIndex {
  RankedMutex mutex{kRawIndexLock};
  RawIndexData data;
};

struct RawStream {
  std::string path;               // as opened
  std::vector<std::string> subs;  // subtitle files added to it, re-added after each reopen
  // When a seek last reopened the stream; none since it was opened.
  std::optional<std::chrono::steady_clock::time_point> reloaded_at;
  std::shared_ptr<RawIndex> index;
  FrameRate fps = kDefaultRawRate;
  std::uint64_t start_frame = 0;  // the frame the engine's time 0 stands for after a reopen
  // The seconds taken off the engine's subtitle delay, so that the added subtitles, timed
  // from the stream's start, keep time with the engine's clock that starts again at each
  // reopen: the time of the key point of the last reopen. The page's delay is the engine's
  // plus this.
  double subtitle_shift = 0;
  // While `index` is built again for a file that grew in place since it was indexed: the
  // complete index of the file as it was, whose key points still hold, for the seeks until
  // `index` is complete. None otherwise.
  std::shared_ptr<RawIndex> grown_from;
  // While `index` is built again for a file that changed otherwise (cut short, replaced): the
  // last seek that no key point found so far could serve (the page's engine command), carried
  // out once `index` is complete. Empty otherwise.
  std::vector<std::string> waiting_seek;
  // The file changed since the stream was opened and is indexed again (or was).
  bool indexed_again = false;
};

}  // namespace zuvan
