// The previous and next video in the current file's folder, found by listing the folder and
// sorting its videos in natural order, scanned at each open and again on request, and sent to
// the page.
//
// Paths are kept as the system's bytes (engine/neighbors_record.h); only their JSON form is
// lossy (U+FFFD).
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/join_handle.h"
#include "core/json_record.h"
#include "core/json_writer.h"
#include "core/result.h"
#include "engine/neighbors_record.h"

namespace zuvan {

class PlayerState;

// Natural file-name order: digit runs by value, other characters by their full Unicode lower
// case, then the bytes as the final tie-break.
std::strong_ordering natural_compare(std::string_view a, std::string_view b);

// True when a file name has one of the video extensions, compared ASCII case-insensitively
// (the folder scan also skips entries that are not regular files).
bool is_video_name(std::string_view name);

// The neighbours of a file in its folder; both none on any problem.
Neighbors find_neighbors(const std::string& path);

// Starts the neighbours-scan thread of an open: it takes the read-ahead result when one is
// given (start-up open), else lists the folder, and stores and sends the result unless a newer
// open has started. Fails only when the thread cannot be started.
Status start_neighbors_scan(std::shared_ptr<PlayerState> state, std::string path,
                            std::optional<JoinHandle<ReadAheadResult>> read_ahead,
                            std::uint64_t generation);

// Scans the current file's folder now; sends "player://neighbors" when the pair changed.
// With no file open, answers the stored pair and sends nothing.
Neighbors rescan_neighbors(PlayerState& state);

void write_neighbors(json::Writer& out, const Neighbors& n);
// Sends "player://neighbors" (nothing before the application handle is known).
void emit_neighbors(PlayerState& state, const Neighbors& n);

// The keys of Neighbors, for the native side's report.
std::vector<json::RecordKeys> neighbors_record_keys();

}  // namespace zuvan
