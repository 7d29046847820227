#include "player/command_allow_list.h"

#include <algorithm>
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

// A value that `verb` may give a property of `kind`.
bool allowed_value(PageUse verb, PropertyKind kind, std::string_view value) {
  return verb == kAdd ? allowed_add(kind, value) : allowed_set(kind, value);
}

bool allowed(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const auto row = std::ranges::find(kEngineVerbs, args[0], &EngineVerbRow::name);
  if (row == kEngineVerbs.end()) return false;
  switch (row->args) {
    case VerbArgs::None:
      return args.size() == 1;
    case VerbArgs::Seek:
      return (args.size() == 2 || args.size() == 3) && is_finite_number(args[1]) &&
             (args.size() == 2 || one_of(args[2], kSeekModes));
    case VerbArgs::Property:
      return args.size() == 2 && page_property(args[1], row->use) != nullptr;
    case VerbArgs::PropertyValue: {
      if (args.size() != 3) return false;
      const PropertyRow* property = page_property(args[1], row->use);
      return property != nullptr && allowed_value(row->use, property->kind, args[2]);
    }
  }
  return false;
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
