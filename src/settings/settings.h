// The user's settings record (settings.json), its defaults and its JSON forms: a reader of
// the file's text, a reader of a command's parsed argument, a compact writer for the page and
// a pretty writer for the file. One table lists every field with its key, its JSON type and the
// range or list of values it is kept to: adding a setting is a member here and a line there.
// Readers check JSON types only; sanitize_settings brings the values into range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/json_value.h"
#include "core/json_writer.h"
#include "core/result.h"

namespace zuvan {

// Seek steps in seconds.
struct SkipSettings {
  double arrow_back = 5;
  double arrow_forward = 5;
  double shift_back = 30;
  double shift_forward = 30;
  double ctrl_back = 60;
  double ctrl_forward = 60;

  bool operator==(const SkipSettings&) const = default;
};

// Subtitle appearance.
struct SubStyle {
  std::string preset = "classic";
  std::string font;  // empty: the engine's default face
  std::string color = "#FFFFFF";
  double outline = 3;
  bool boxed = false;
  double box_strength = 70;
  bool override_styled = false;

  bool operator==(const SubStyle&) const = default;
};

// The mini window's outer position and inner size in physical pixels; every member is
// required when it is read.
struct MiniRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  bool operator==(const MiniRect&) const = default;
};

struct Settings {
  SkipSettings skip;
  bool precise_skip = true;
  double volume = 100;
  bool muted = false;
  double sub_scale = 1;
  bool remember_position = true;
  bool show_timing = true;
  bool diagnostic_log = false;
  bool autoplay_next = true;
  bool night_mode = false;
  bool hardware_decoding = true;
  SubStyle sub_style;
  std::optional<MiniRect> mini_rect;
  std::optional<std::string> audio_device;  // engine name; none: the system's default output

  bool operator==(const Settings&) const = default;
};

Settings default_settings();
SubStyle default_sub_style();

// Text form: the whole text of settings.json. Its failure texts are never shown.
Result<Settings> read_settings(std::string_view text);
// Argument form: the `settings` argument of a command, already parsed.
Result<Settings> read_settings(const json::Value& argument);
// The `style` argument of a command (argument form) or a nested member (either form).
Result<SubStyle> read_sub_style(const json::Value& v, json::Form form = json::Form::Argument);

// The declaration number of a key, or the number after the last field (14, 6, 7) for a key
// that is skipped.
std::size_t settings_field_index(std::string_view key);
std::size_t skip_settings_field_index(std::string_view key);
std::size_t sub_style_field_index(std::string_view key);

// Reads data_dir/settings.json. Never fails: a missing, unreadable, oversized, non-regular or
// malformed file gives the default record, silently. Writes nothing.
Settings load_settings(const std::filesystem::path& data_dir);

// Writers. Every member, always, in declaration order; absent optionals as null.
void write_settings_json(json::Writer& out, const Settings& s);
std::string settings_to_json(const Settings& s);
// The text of settings.json: two-space indents, no line feed after the final brace.
std::string settings_to_pretty_json(const Settings& s);

// The ranges and lists that sanitize_settings keeps the fields to, by key as the record is
// written, nested records as objects: {"min","max","step"} or {"choices":[...]}; fields
// without either are left out.
void write_settings_ranges(json::Writer& out);

// Bringing a record into the ranges and lists the rest of the program relies on. They never
// fail: a number out of range is clamped to it and rounded to its steps, a value that is not
// finite or not in its list goes back to its default, an unusable mini window rectangle or
// sound output is dropped.
void sanitize_settings(Settings& s);
void sanitize_sub_style(SubStyle& s);

// The keys of the settings' records: Settings, SubStyle, SkipSettings, MiniRect, for the native
// side's report.
std::vector<json::RecordKeys> settings_record_keys();

}  // namespace zuvan
