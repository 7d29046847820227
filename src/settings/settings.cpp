/*
 * Declares one shape table per record (seek steps, subtitle style, mini rectangle and the whole
 * settings record), each binding a member to its JSON key and, where there is one, a clamp, a list
 * of values or a check. The json record functions read, write, clamp, index and list keys from
 * these tables, so each public function here is a thin pass-through. Loading reads settings.json,
 * capped at 1 MiB, parses it and reads the record starting from the defaults, and it falls back to
 * the defaults on any failure.
 */
#include "settings/settings.h"

#include <array>

#include "core/files.h"
#include "core/json_reader.h"
#include "settings/settings_sanitize.h"

namespace zuvan {

namespace {

using json::Clamp;
using json::field;
using json::OneOf;
using json::record_field;
using json::RecordShape;
using json::Valid;

// All six seek steps share this one clamp, with a range of 0.1 to 3600 seconds.
constexpr Clamp kSkipStep{0.1, 3600, 10};
// The declaration order gives the field indices: skip_settings_field_index returns 0 to 5, and 6
// for a key that is not listed.
constexpr RecordShape<SkipSettings, 6> kSkipShape{
    "struct SkipSettings",
    {{
        field<&SkipSettings::arrow_back, kSkipStep>("arrowBack"),
        field<&SkipSettings::arrow_forward, kSkipStep>("arrowForward"),
        field<&SkipSettings::shift_back, kSkipStep>("shiftBack"),
        field<&SkipSettings::shift_forward, kSkipStep>("shiftForward"),
        field<&SkipSettings::ctrl_back, kSkipStep>("ctrlBack"),
        field<&SkipSettings::ctrl_forward, kSkipStep>("ctrlForward"),
    }}};

// A value outside its list goes back to its default when the record is sanitised.
constexpr std::array<std::string_view, 5> kPresets = {"classic", "yellow", "custom", "boxed",
                                                      "large"};
constexpr std::array<std::string_view, 4> kFonts = {"", "Arial", "Segoe UI", "Nirmala UI"};
// Colour is matched ignoring case (see below), so "#ffffff" is accepted as well as "#FFFFFF".
constexpr std::array<std::string_view, 4> kColors = {"#FFFFFF", "#FFE14D", "#7FE7FF", "#9BFF8A"};

constexpr RecordShape<SubStyle, 7> kSubStyleShape{
    "struct SubStyle",
    {{
        field<&SubStyle::preset, OneOf<kPresets>{}>("preset"),
        field<&SubStyle::font, OneOf<kFonts>{}>("font"),
        field<&SubStyle::color, OneOf<kColors, json::Case::Ignore>{}>("color"),
        field<&SubStyle::outline, Clamp{0, 6, 2}>("outline"),
        field<&SubStyle::boxed>("boxed"),
        field<&SubStyle::box_strength, Clamp{0, 100, 1}>("boxStrength"),
        field<&SubStyle::override_styled>("overrideStyled"),
    }}};

// Names the flag at each use; each of the four MiniRect keys below is marked required.
constexpr bool kRequired = true;
constexpr RecordShape<MiniRect, 4> kMiniRectShape{"struct MiniRect",
                                                  {{
                                                      field<&MiniRect::x>("x", kRequired),
                                                      field<&MiniRect::y>("y", kRequired),
                                                      field<&MiniRect::width>("width", kRequired),
                                                      field<&MiniRect::height>("height", kRequired),
                                                  }}};

// The 14 must match the entries listed, and it is the index settings_field_index returns for an
// unknown key. miniRect and audioDevice are kept only when usable_mini_rect or
// valid_audio_device_name accepts them.
constexpr RecordShape<Settings, 14> kSettingsShape{
    "struct Settings",
    {{
        record_field<&Settings::skip, kSkipShape>("skip"),
        field<&Settings::precise_skip>("preciseSkip"),
        field<&Settings::volume, Clamp{0, 130, 1}>("volume"),
        field<&Settings::muted>("muted"),
        field<&Settings::sub_scale, Clamp{0.3, 3, 100}>("subScale"),
        field<&Settings::remember_position>("rememberPosition"),
        field<&Settings::show_timing>("showTiming"),
        field<&Settings::diagnostic_log>("diagnosticLog"),
        field<&Settings::autoplay_next>("autoplayNext"),
        field<&Settings::night_mode>("nightMode"),
        field<&Settings::hardware_decoding>("hardwareDecoding"),
        record_field<&Settings::sub_style, kSubStyleShape>("subStyle"),
        record_field<&Settings::mini_rect, kMiniRectShape, Valid<usable_mini_rect>{}>("miniRect"),
        field<&Settings::audio_device, Valid<valid_audio_device_name>{}>("audioDevice"),
    }}};

// settings.json is a few hundred bytes; anything past this is not a settings file.
constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

}  // namespace

Settings default_settings() {
  return Settings{};
}
SubStyle default_sub_style() {
  return SubStyle{};
}

Result<SubStyle> read_sub_style(const json::Value& v, json::Form form) {
  return json::read_record(v, form, kSubStyleShape, default_sub_style());
}

// A parse error is passed on as it is; otherwise the record is read with default_settings as its
// starting value.
Result<Settings> read_settings(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::move(parsed).take_error();
  return json::read_record(*parsed, json::Form::Text, kSettingsShape, default_settings());
}

Result<Settings> read_settings(const json::Value& argument) {
  return json::read_record(argument, json::Form::Argument, kSettingsShape, default_settings());
}

std::size_t settings_field_index(std::string_view key) {
  return json::field_index(kSettingsShape, key);
}
std::size_t skip_settings_field_index(std::string_view key) {
  return json::field_index(kSkipShape, key);
}
std::size_t sub_style_field_index(std::string_view key) {
  return json::field_index(kSubStyleShape, key);
}

void write_settings_ranges(json::Writer& out) {
  json::write_ranges(out, kSettingsShape);
}

// A missing, oversized or malformed file, or one whose record fails to read, all yield the
// defaults. The record is not passed through sanitize_settings here.
Settings load_settings(const std::filesystem::path& data_dir) {
  auto text = read_regular_file(data_dir / "settings.json", kMaxSettingsFileBytes);
  if (!text) return default_settings();
  auto settings = read_settings(*text);
  if (!settings) return default_settings();
  return std::move(settings).value();
}

void write_settings_json(json::Writer& out, const Settings& s) {
  json::write_record(out, s, kSettingsShape);
}

// Uses the same table as the readers and writers, so the ranges reported by write_settings_ranges
// are the ones enforced.
void sanitize_settings(Settings& s) {
  json::keep_in_range(s, kSettingsShape);
}

void sanitize_sub_style(SubStyle& s) {
  json::keep_in_range(s, kSubStyleShape);
}

std::string settings_to_json(const Settings& s) {
  json::Writer out(json::Style::Compact);
  write_settings_json(out, s);
  return out.take();
}

// The pretty form is the one written to settings.json; the compact form is for the page.
std::string settings_to_pretty_json(const Settings& s) {
  json::Writer out(json::Style::Pretty);
  write_settings_json(out, s);
  return out.take();
}

// The order is fixed: Settings, SubStyle, SkipSettings, MiniRect.
std::vector<json::RecordKeys> settings_record_keys() {
  return {json::keys_of(kSettingsShape), json::keys_of(kSubStyleShape), json::keys_of(kSkipShape),
          json::keys_of(kMiniRectShape)};
}

}  // namespace zuvan
