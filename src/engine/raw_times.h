// The times of an open container-less stream as the page knows them: the engine plays a
// reopened stream from a byte offset, and its length is its index's, not the engine's guess.
#pragma once

#include <optional>

#include "core/json_value.h"

namespace zuvan {

class PlayerState;
struct RawIndex;

// A time of the engine plus the offset of a reopened raw stream (none open: unchanged); 0 for
// a stream whose file was emptied (raw_stream_emptied).
json::Value raw_time_offset(PlayerState& state, json::Value value);

// The engine's subtitle delay as the page knows it: for a reopened raw stream, plus the shift
// that keeps the stream's subtitles in time (none open: unchanged).
json::Value raw_subtitle_delay(PlayerState& state, json::Value value);

// The length of a stream by its index: frames / rate in seconds, null while the index is
// incomplete.
json::Value raw_index_duration(RawIndex& index);

// The open raw stream's length as the page sees it: none when no raw stream is open, null
// while its index is incomplete, else frames / rate in seconds. Takes the raw-stream slot's
// lock, then the index's.
std::optional<json::Value> raw_stream_duration_value(PlayerState& state);

}  // namespace zuvan
