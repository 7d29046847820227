/*
 * Holds the hand-written checks that the settings table attaches as Valid rules to audioDevice and
 * miniRect.
 */
#include "settings/settings_sanitize.h"

#include "core/utf8.h"

namespace zuvan {

bool valid_audio_device_name(std::string_view name) {
  if (name.empty() || name == "auto" || name.size() > 512) return false;
  while (!name.empty()) {
    // Bytes that do not decode carry no code point and are stepped over by their length, so only
    // decoded control characters reject a name.
    const utf8::Decoded d = utf8::decode_front(name);
    if (d.code_point) {
      const char32_t c = *d.code_point;
      if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    }
    name.remove_prefix(d.length);
  }
  return true;
}

bool usable_mini_rect(const MiniRect& r) {
  // For example, 120x68 passes and 119x68 fails; a negative position is allowed for screens left
  // of or above the origin.
  return r.width >= 120 && r.width <= 4000 && r.height >= 68 && r.height <= 4000 && r.x >= -20000 &&
         r.x <= 20000 && r.y >= -20000 && r.y <= 20000;
}

}  // namespace zuvan
