// The last value of every observed engine property, as the page receives it, kept by the
// event loop and read by the snapshot, seeks, resume positions and the seek watchdog. The
// values stay in the form the page gets (a number may be null, a list is JSON); the named
// getters read the ones the native side acts on.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_value.h"

namespace zuvan {

class PropertyCache {
 public:
  // By name in ascending byte order.
  using Values = std::map<std::string, json::Value, std::less<>>;

  void set(std::string_view name, json::Value value);
  // Stores the value; true when no value or another one was held before.
  bool change(std::string_view name, json::Value value);
  // The value held, or null when there is none.
  json::Value get(std::string_view name) const;
  const Values& values() const { return values_; }

  // None while the property is unknown or not a number (the engine reports null for a
  // position or length it does not know).
  std::optional<double> time_pos() const;
  std::optional<double> duration() const;
  // The path of the file the engine has open; none when unknown or not a text.
  std::optional<std::string> path() const;
  // The title the engine gives the open file; none when unknown or not a text.
  std::optional<std::string> media_title() const;
  // False while unknown.
  bool paused() const;
  bool eof_reached() const;
  bool idle_active() const;
  // Whether a hardware decoder is decoding the video: "hwdec-current" names one (neither
  // empty nor "no").
  bool hardware_decoding() const;

 private:
  std::optional<double> number(std::string_view name) const;
  bool flag(std::string_view name) const;
  const std::string* text(std::string_view name) const;

  Values values_;
};

}  // namespace zuvan
