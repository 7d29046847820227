// Helpers for tests that drive the real engine library directly.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/numbers.h"
#include "engine/engine_api.h"
#include "engine/engine_calls.h"
#include "support/waits.h"

namespace zuvan::testing {

// Waits for the next event of kind `id`, dropping others; false after `limit`.
inline bool wait_for_event(const EngineApi& api, mpv_event_id id,
                           std::chrono::milliseconds limit = kStuckLimit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  mpv_handle* h = api.handle_for_event_wait();
  while (h != nullptr && std::chrono::steady_clock::now() < until) {
    const mpv_event* e = api.mpv_wait_event(h, 0.1);
    if (e != nullptr && e->event_id == id) return true;
  }
  return false;
}

inline std::optional<double> property_number(const EngineApi& api, const char* name) {
  const auto text = engine_get_property_string(api, name);
  if (!text) return std::nullopt;
  return numbers::parse_double(*text);
}

}  // namespace zuvan::testing
