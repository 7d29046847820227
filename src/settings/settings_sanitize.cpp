#include "settings/settings_sanitize.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/numbers.h"
#include "core/utf8.h"

namespace zuvan {

namespace {

using numbers::clamp;
using numbers::round_half_away;

// A finite value clamped to [lo, hi] and rounded to steps of 1/scale; a non-finite one
// becomes `fallback`.
double bounded(double value, double fallback, double lo, double hi, double scale) {
  if (!std::isfinite(value)) return fallback;
  return round_half_away(clamp(value, lo, hi) * scale) / scale;
}

template <std::size_t N>
bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed) {
  for (std::string_view a : allowed) {
    if (value == a) return true;
  }
  return false;
}

bool usable_mini_rect(const MiniRect& r) {
  return r.width >= 120 && r.width <= 4000 && r.height >= 68 && r.height <= 4000 && r.x >= -20000 &&
         r.x <= 20000 && r.y >= -20000 && r.y <= 20000;
}

}  // namespace

bool valid_audio_device_name(std::string_view name) {
  if (name.empty() || name == "auto" || name.size() > 512) return false;
  while (!name.empty()) {
    const utf8::Decoded d = utf8::decode_front(name);
    if (d.code_point) {
      const char32_t c = *d.code_point;
      if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    }
    name.remove_prefix(d.length);
  }
  return true;
}

void sanitize_sub_style(SubStyle& s) {
  static constexpr std::array<std::string_view, 5> kPresets = {"classic", "yellow", "custom",
                                                               "boxed", "large"};
  static constexpr std::array<std::string_view, 4> kFonts = {"", "Arial", "Segoe UI", "Nirmala UI"};
  static constexpr std::array<std::string_view, 4> kColors = {"#FFFFFF", "#FFE14D", "#7FE7FF",
                                                              "#9BFF8A"};
  if (!one_of(s.preset, kPresets)) s.preset = "classic";
  if (!one_of(s.font, kFonts)) s.font.clear();
  for (char& c : s.color) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!one_of(s.color, kColors)) s.color = "#FFFFFF";
  s.outline = bounded(s.outline, 3, 0, 6, 2);
  s.box_strength = bounded(s.box_strength, 70, 0, 100, 1);
}

void sanitize_settings(Settings& s) {
  const SkipSettings defaults;
  s.skip.arrow_back = bounded(s.skip.arrow_back, defaults.arrow_back, 0.1, 3600, 10);
  s.skip.arrow_forward = bounded(s.skip.arrow_forward, defaults.arrow_forward, 0.1, 3600, 10);
  s.skip.shift_back = bounded(s.skip.shift_back, defaults.shift_back, 0.1, 3600, 10);
  s.skip.shift_forward = bounded(s.skip.shift_forward, defaults.shift_forward, 0.1, 3600, 10);
  s.skip.ctrl_back = bounded(s.skip.ctrl_back, defaults.ctrl_back, 0.1, 3600, 10);
  s.skip.ctrl_forward = bounded(s.skip.ctrl_forward, defaults.ctrl_forward, 0.1, 3600, 10);
  s.volume = bounded(s.volume, 100, 0, 130, 1);
  s.sub_scale = bounded(s.sub_scale, 1, 0.3, 3, 100);
  sanitize_sub_style(s.sub_style);
  if (s.audio_device && !valid_audio_device_name(*s.audio_device)) s.audio_device.reset();
  if (s.mini_rect && !usable_mini_rect(*s.mini_rect)) s.mini_rect.reset();
}

}  // namespace zuvan
