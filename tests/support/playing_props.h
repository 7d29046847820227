// Property caches of a file as the engine reports it while it plays, for the tests of what the
// player makes of its properties.
#pragma once

#include <string>
#include <utility>

#include "core/json_value.h"
#include "engine/property_cache.h"

namespace zuvan::testing {

// A file of `length` seconds playing (or paused) at `position`.
inline PropertyCache playing(double position, double length, bool paused = false) {
  PropertyCache props;
  props.set("idle-active", json::Value::boolean(false));
  props.set("pause", json::Value::boolean(paused));
  props.set("time-pos", json::Value::floating(position));
  props.set("duration", json::Value::floating(length));
  return props;
}

// `props` with one property changed.
inline PropertyCache with(PropertyCache props, const std::string& name, json::Value value) {
  props.set(name, std::move(value));
  return props;
}

}  // namespace zuvan::testing
