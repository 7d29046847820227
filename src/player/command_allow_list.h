// The engine commands the page may send: an allow-list of command shapes with checked
// arguments, so that no page command reaches files, programs or scripts, and every number
// sent is a finite decimal. Which properties "set", "add" and "cycle" may change, and with
// what values, is their rows' word (engine/property_names.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/property_names.h"

namespace zuvan {

// The accepted third arguments of "seek"; two arguments count as "relative".
inline constexpr std::array<std::string_view, 9> kSeekModes = {
    "relative",
    "absolute",
    "relative+exact",
    "absolute+exact",
    "absolute-percent",
    "relative+keyframes",
    "absolute+keyframes",
    "absolute-percent+exact",
    "absolute-percent+keyframes",
};

// What follows an engine command's verb.
enum class VerbArgs : std::uint8_t {
  None,           // nothing: "frame-step"
  Seek,           // a finite number of seconds (or percent), then optionally a seek mode
  Property,       // a property whose row allows the verb: "cycle pause"
  PropertyValue,  // a property whose row allows the verb, then a value of its kind: "set speed 2"
};

// One engine command the page may send: its verb, what follows it, and for the property verbs
// the use a property's row must allow (PropertyRow::page).
struct EngineVerbRow {
  std::string_view name;
  VerbArgs args;
  PageUse use;  // for Property and PropertyValue; none for the others
};

// Every verb, as the native side's report lists them with their seek modes and properties.
inline constexpr std::array<EngineVerbRow, 6> kEngineVerbs = {{
    {"frame-step", VerbArgs::None, PageUse{}},
    {"frame-back-step", VerbArgs::None, PageUse{}},
    {"seek", VerbArgs::Seek, PageUse{}},
    {"cycle", VerbArgs::Property, kCycle},
    {"add", VerbArgs::PropertyValue, kAdd},
    {"set", VerbArgs::PropertyValue, kSet},
}};

// Passes a shape on the allow-list; any other is refused with "command not allowed: " and the
// arguments joined by single blanks.
Status check_allowed_command(const std::vector<std::string>& args);

// A track argument: "no", "auto", or a decimal number from 1 to 4294967295 with an optional
// leading "+".
bool parse_track_arg(std::string_view text);

}  // namespace zuvan
