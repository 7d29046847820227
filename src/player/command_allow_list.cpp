#include "player/command_allow_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>

#include "core/numbers.h"
#include "core/text.h"

namespace zuvan {

namespace {

// The accepted third arguments of "seek"; two arguments count as "relative".
constexpr std::array<std::string_view, 9> kSeekModes = {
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

// Properties that "add" and "set" may change to any finite number.
constexpr std::array<std::string_view, 8> kNumericProperties = {
    "speed", "volume", "sub-pos", "contrast", "sub-delay", "sub-scale", "brightness", "audio-delay",
};

bool one_of(std::string_view value, std::span<const std::string_view> choices) {
  return std::ranges::find(choices, value) != choices.end();
}

bool one_of(std::string_view value, std::initializer_list<std::string_view> choices) {
  return one_of(value, std::span(choices.begin(), choices.size()));
}

// A decimal floating-point number that is finite: no hexadecimal, no words for infinity or
// not-a-number, nothing beyond the range of a double.
bool is_finite_number(std::string_view text) {
  const auto value = numbers::parse_double(text);
  return value && std::isfinite(*value);
}

// A decimal unsigned 32-bit number with an optional leading "+" (leading zeros allowed).
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool allowed_set(std::string_view property, std::string_view value) {
  if (one_of(property, kNumericProperties)) return is_finite_number(value);
  if (property == "chapter") return parse_u32(value).has_value();
  if (property == "sid" || property == "aid") return parse_track_arg(value);
  if (one_of(property, {"pause", "mute", "sub-visibility"})) return one_of(value, {"yes", "no"});
  if (property == "deinterlace") return one_of(value, {"no", "yes", "auto"});
  return false;
}

bool allowed(const std::vector<std::string>& args) {
  switch (args.size()) {
    case 1:
      return one_of(args[0], {"frame-step", "frame-back-step"});
    case 2:
      if (args[0] == "cycle")
        return one_of(args[1], {"sid", "aid", "mute", "pause", "sub-visibility"});
      if (args[0] == "seek") return is_finite_number(args[1]);
      return false;
    case 3:
      if (args[0] == "seek") return is_finite_number(args[1]) && one_of(args[2], kSeekModes);
      if (args[0] == "add") {
        if (one_of(args[1], kNumericProperties)) return is_finite_number(args[2]);
        return args[1] == "chapter" && one_of(args[2], {"1", "-1"});
      }
      if (args[0] == "set") return allowed_set(args[1], args[2]);
      return false;
    default:
      return false;
  }
}

}  // namespace

Status check_allowed_command(const std::vector<std::string>& args) {
  if (!allowed(args)) return error("command not allowed: " + shown_text(joined(args, ' ')));
  return {};
}

bool parse_track_arg(std::string_view text) {
  if (text == "no" || text == "auto") return true;
  const auto number = parse_u32(text);
  return number && *number != 0;
}

}  // namespace zuvan
