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
#include "engine/property_names.h"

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

// The property's row when it lets the page use it so.
const PropertyRow* page_property(std::string_view name, PageUse use) {
  const PropertyRow* row = find_property(name);
  return row != nullptr && (row->page & use) != 0 ? row : nullptr;
}

// A value that "set" may give a property of `kind`.
bool allowed_set(PropertyKind kind, std::string_view value) {
  switch (kind) {
    case PropertyKind::Flag:
      return one_of(value, {"yes", "no"});
    case PropertyKind::Number:
      return is_finite_number(value);
    case PropertyKind::Track:
      return parse_track_arg(value);
    case PropertyKind::Chapter:
      return parse_u32(value).has_value();
    case PropertyKind::Deinterlace:
      return one_of(value, {"no", "yes", "auto"});
    default:
      return false;
  }
}

// A step that "add" may give a property of `kind`.
bool allowed_add(PropertyKind kind, std::string_view value) {
  if (kind == PropertyKind::Number) return is_finite_number(value);
  return kind == PropertyKind::Chapter && one_of(value, {"1", "-1"});
}

bool allowed(const std::vector<std::string>& args) {
  switch (args.size()) {
    case 1:
      return one_of(args[0], {"frame-step", "frame-back-step"});
    case 2:
      if (args[0] == "cycle") return page_property(args[1], kCycle) != nullptr;
      if (args[0] == "seek") return is_finite_number(args[1]);
      return false;
    case 3: {
      if (args[0] == "seek") return is_finite_number(args[1]) && one_of(args[2], kSeekModes);
      if (args[0] == "add") {
        const PropertyRow* row = page_property(args[1], kAdd);
        return row != nullptr && allowed_add(row->kind, args[2]);
      }
      if (args[0] == "set") {
        const PropertyRow* row = page_property(args[1], kSet);
        return row != nullptr && allowed_set(row->kind, args[2]);
      }
      return false;
    }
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
