/*
 * Keeps engine property values in a name-ordered map with transparent lookup, so string_view names
 * find entries without building a string. set overwrites unconditionally, and change reports
 * whether the held value differed. The typed getters each read one entry and fall back to none,
 * false or null when it is missing or of another JSON kind.
 */
#include "engine/property_cache.h"

#include <utility>

#include "engine/property_names.h"

namespace zuvan {

void PropertyCache::set(std::string_view name, json::Value value) {
  values_.insert_or_assign(std::string(name), std::move(value));
}

// For example, a pause flag held as false and changed to false again returns false and leaves the
// map as it was. The first store of any name returns true.
bool PropertyCache::change(std::string_view name, json::Value value) {
  const auto it = values_.find(name);
  if (it == values_.end()) {
    values_.emplace(std::string(name), std::move(value));
    return true;
  }
  if (it->second == value) return false;
  it->second = std::move(value);
  return true;
}

json::Value PropertyCache::get(std::string_view name) const {
  const auto it = values_.find(name);
  // Returns a copy, so the value stays usable after the cache is changed.
  return it != values_.end() ? it->second : json::Value();
}

std::optional<double> PropertyCache::number(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end() || !it->second.is_number()) return std::nullopt;
  return it->second.number_as_double();
}

bool PropertyCache::flag(std::string_view name) const {
  const auto it = values_.find(name);
  return it != values_.end() && it->second.kind() == json::Kind::Bool && it->second.as_bool();
}

// The pointer refers into the map's entry and may not survive the next set or change of that
// property; path and media_title copy it at once.
const std::string* PropertyCache::text(std::string_view name) const {
  const auto it = values_.find(name);
  if (it == values_.end() || it->second.kind() != json::Kind::String) return nullptr;
  return &it->second.as_string();
}

std::optional<double> PropertyCache::time_pos() const {
  return number(property::kTimePos);
}

std::optional<double> PropertyCache::duration() const {
  return number(property::kDuration);
}

std::optional<std::string> PropertyCache::path() const {
  const std::string* path = text(property::kPath);
  if (path == nullptr) return std::nullopt;
  return *path;
}

std::optional<std::string> PropertyCache::media_title() const {
  const std::string* title = text(property::kMediaTitle);
  if (title == nullptr) return std::nullopt;
  return *title;
}

bool PropertyCache::paused() const {
  return flag(property::kPause);
}

bool PropertyCache::eof_reached() const {
  return flag(property::kEofReached);
}

bool PropertyCache::idle_active() const {
  return flag(property::kIdleActive);
}

bool PropertyCache::hardware_decoding() const {
  // An empty text or "no" counts as software decoding, as does a missing or non-text value; any
  // other text counts as hardware.
  const std::string* decoder = text(property::kHwdecCurrent);
  return decoder != nullptr && !decoder->empty() && *decoder != "no";
}

}  // namespace zuvan
