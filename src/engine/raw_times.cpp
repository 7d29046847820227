#include "engine/raw_times.h"

#include <cmath>

#include "engine/player_state.h"
#include "raw/raw_info.h"
#include "raw/raw_seek.h"

namespace zuvan {

namespace {

json::Value number_or_null(double d) {
  return std::isfinite(d) ? json::Value::floating(d) : json::Value();
}

}  // namespace

json::Value raw_time_offset(PlayerState& state, json::Value value) {
  if (!value.is_number()) return value;
  return state.raw.with([&](const std::optional<RawStream>& raw) {
    if (!raw) return value;
    // A stream that has nothing left stays at 0, whatever the engine still plays of its buffer.
    if (raw_stream_emptied(*raw)) return json::Value::floating(0);
    return number_or_null(value.number_as_double() + raw_start_offset(*raw));
  });
}

json::Value raw_subtitle_delay(PlayerState& state, json::Value value) {
  if (!value.is_number()) return value;
  const double shift = state.raw.with(
      [](const std::optional<RawStream>& raw) { return raw ? raw->subtitle_shift : 0.0; });
  if (shift == 0) return value;
  // To the microsecond: the sum of two times carries the binary rounding of each.
  return number_or_null(std::round((value.number_as_double() + shift) * 1e6) / 1e6);
}

json::Value raw_index_duration(RawIndex& index) {
  const auto seconds = raw_duration(index);
  return seconds ? json::Value::floating(*seconds) : json::Value();
}

std::optional<json::Value> raw_stream_duration_value(PlayerState& state) {
  return state.raw.with([](const std::optional<RawStream>& raw) -> std::optional<json::Value> {
    if (!raw) return std::nullopt;
    if (!raw->index) return json::Value();
    return raw_index_duration(*raw->index);
  });
}

}  // namespace zuvan
