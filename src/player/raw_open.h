// Container-less H.264/HEVC streams in the player: what an open of one prepares (the engine's
// per-file demuxer options, the raw-stream slot, the "raw-index" thread), what the page learns
// of it ("player://raw" and the stream's duration, engine/raw_times.h), and how a finished
// index build is told. Every result of an index build belongs to the open that started it:
// once another file is open, it reaches neither the page nor the player's state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"
#include "core/result.h"
#include "raw/raw_index_build.h"
#include "raw/raw_kind.h"
#include "raw/raw_seek.h"
#include "raw/raw_stream.h"

namespace zuvan {

class PlayerState;

// For an open of `path` with load generation `generation`: a raw stream gets a new RawStream
// in the raw-stream slot with its probed rate (25/1 without one) and an index build on the
// "raw-index" thread; any other file empties the slot. Either way the page is told, under the
// slot's lock, what is open now ("player://raw" with the stream's summary, or null). Gives
// the per-file engine options the load request carries (empty for a file that is not raw).
std::string prepare_raw_stream(const std::shared_ptr<PlayerState>& state, const std::string& path,
                               std::uint64_t generation);

// The load request of `path` in place of the playing file, with per-file engine options
// (none when empty). From client API 2.3 on the engine takes a playlist position before the
// options.
std::vector<std::string> loadfile_command(const std::string& path, const std::string& options,
                                          unsigned api_minor);

// Before a seek in the open raw stream: when its file changed since its index was complete (its
// size or last-write time, or another file at its path), the stream is indexed again as at its
// open, and the page hears that its length is unknown ("duration" null, "player://raw" with the
// new, incomplete summary) until the new index is complete. The seeks meanwhile find the key
// points that the new build has published, or, for a file that only grew, the old ones; one
// that none of them serves waits for the new index (RawStream::waiting_seek). True when the
// file changed otherwise than by growing: the key points of its old index no longer hold.
// With `grown_too` false, a file that only grew is left as it is (while it plays: a stream being
// recorded grows all the time, and is indexed again at the next seek).
bool index_changed_raw_stream_again(const std::shared_ptr<PlayerState>& state,
                                    bool grown_too = true);

// Said when a stream's file changed after it was opened and its new index found nothing to
// play (it was emptied, say).
inline constexpr std::string_view kRawStreamEmptied =
    "This file can no longer be played: it was emptied or changed after it was opened.";

// Tells the outcome of the index build of `index`, started by the open with `generation`.
// Only while that open is still the current one and its stream still holds `index`: a
// complete index gives the "duration" property (stored and sent) and "player://raw" with the
// final summary (a position past the new end becomes the end; one of a stream that has nothing
// left, raw_stream_emptied, 0 with the error event kRawStreamEmptied), and gives the seek that
// waited for it (RawStream::waiting_seek), to be carried out now; a failed read gives the line "raw
// index: {error}" on the standard error stream, and the waiting seek is dropped. Anything else is
// dropped without a trace. The props and raw-stream locks are held across the check and the
// sending, so that no open can come between them.
std::optional<std::vector<std::string>> finish_raw_index(PlayerState& state,
                                                         const std::shared_ptr<RawIndex>& index,
                                                         std::uint64_t generation,
                                                         const Result<RawIndexEnd>& end);

// The body of the "raw-index" thread: builds the index of the stream at `path` while its open
// is the current one, then finish_raw_index, and carries out the seek that waited for it.
void raw_index_thread(const std::shared_ptr<PlayerState>& state, std::string path, RawKind kind,
                      std::shared_ptr<RawIndex> index, std::uint64_t generation);

}  // namespace zuvan
