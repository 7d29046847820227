#include "settings/settings.h"

#include "core/files.h"
#include "core/json_reader.h"

namespace zuvan {

namespace {

using json::field;
using json::Form;
using json::RecordShape;

constexpr RecordShape<SkipSettings, 6> kSkipShape{
    "struct SkipSettings",
    {{
        field<&SkipSettings::arrow_back, json::read_f64>("arrowBack"),
        field<&SkipSettings::arrow_forward, json::read_f64>("arrowForward"),
        field<&SkipSettings::shift_back, json::read_f64>("shiftBack"),
        field<&SkipSettings::shift_forward, json::read_f64>("shiftForward"),
        field<&SkipSettings::ctrl_back, json::read_f64>("ctrlBack"),
        field<&SkipSettings::ctrl_forward, json::read_f64>("ctrlForward"),
    }}};

constexpr RecordShape<SubStyle, 7> kSubStyleShape{
    "struct SubStyle",
    {{
        field<&SubStyle::preset, json::read_string>("preset"),
        field<&SubStyle::font, json::read_string>("font"),
        field<&SubStyle::color, json::read_string>("color"),
        field<&SubStyle::outline, json::read_f64>("outline"),
        field<&SubStyle::boxed, json::read_bool>("boxed"),
        field<&SubStyle::box_strength, json::read_f64>("boxStrength"),
        field<&SubStyle::override_styled, json::read_bool>("overrideStyled"),
    }}};

constexpr bool kRequired = true;
constexpr RecordShape<MiniRect, 4> kMiniRectShape{
    "struct MiniRect",
    {{
        field<&MiniRect::x, json::read_i32>("x", kRequired),
        field<&MiniRect::y, json::read_i32>("y", kRequired),
        field<&MiniRect::width, json::read_u32>("width", kRequired),
        field<&MiniRect::height, json::read_u32>("height", kRequired),
    }}};

Result<MiniRect> read_present_mini_rect(const json::Value& v, Form form) {
  return json::read_record(v, form, kMiniRectShape, MiniRect{});
}

constexpr RecordShape<Settings, 14> kSettingsShape{
    "struct Settings",
    {{
        field<&Settings::skip, read_skip_settings>("skip"),
        field<&Settings::precise_skip, json::read_bool>("preciseSkip"),
        field<&Settings::volume, json::read_f64>("volume"),
        field<&Settings::muted, json::read_bool>("muted"),
        field<&Settings::sub_scale, json::read_f64>("subScale"),
        field<&Settings::remember_position, json::read_bool>("rememberPosition"),
        field<&Settings::show_timing, json::read_bool>("showTiming"),
        field<&Settings::diagnostic_log, json::read_bool>("diagnosticLog"),
        field<&Settings::autoplay_next, json::read_bool>("autoplayNext"),
        field<&Settings::night_mode, json::read_bool>("nightMode"),
        field<&Settings::hardware_decoding, json::read_bool>("hardwareDecoding"),
        field<&Settings::sub_style, read_sub_style>("subStyle"),
        field<&Settings::mini_rect, read_mini_rect>("miniRect"),
        field<&Settings::audio_device, json::read_optional<json::read_string>>("audioDevice"),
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

Result<SkipSettings> read_skip_settings(const json::Value& v, Form form) {
  return json::read_record(v, form, kSkipShape, SkipSettings{});
}

Result<SubStyle> read_sub_style(const json::Value& v, Form form) {
  return json::read_record(v, form, kSubStyleShape, default_sub_style());
}

Result<std::optional<MiniRect>> read_mini_rect(const json::Value& v, Form form) {
  return json::read_optional<read_present_mini_rect>(v, form);
}

Result<Settings> read_settings(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::move(parsed).take_error();
  return json::read_record(*parsed, Form::Text, kSettingsShape, default_settings());
}

Result<Settings> read_settings(const json::Value& argument) {
  return json::read_record(argument, Form::Argument, kSettingsShape, default_settings());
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

Settings load_settings(const std::filesystem::path& data_dir) {
  auto text = read_regular_file(data_dir / "settings.json", kMaxSettingsFileBytes);
  if (!text) return default_settings();
  auto settings = read_settings(*text);
  if (!settings) return default_settings();
  return std::move(settings).value();
}

void write_sub_style_json(json::Writer& out, const SubStyle& s) {
  out.begin_object();
  out.key("preset");
  out.string(s.preset);
  out.key("font");
  out.string(s.font);
  out.key("color");
  out.string(s.color);
  out.key("outline");
  out.number(s.outline);
  out.key("boxed");
  out.boolean(s.boxed);
  out.key("boxStrength");
  out.number(s.box_strength);
  out.key("overrideStyled");
  out.boolean(s.override_styled);
  out.end_object();
}

void write_mini_rect_json(json::Writer& out, const MiniRect& r) {
  out.begin_object();
  out.key("x");
  out.integer(r.x);
  out.key("y");
  out.integer(r.y);
  out.key("width");
  out.unsigned_integer(r.width);
  out.key("height");
  out.unsigned_integer(r.height);
  out.end_object();
}

namespace {

void write_skip_json(json::Writer& out, const SkipSettings& s) {
  out.begin_object();
  out.key("arrowBack");
  out.number(s.arrow_back);
  out.key("arrowForward");
  out.number(s.arrow_forward);
  out.key("shiftBack");
  out.number(s.shift_back);
  out.key("shiftForward");
  out.number(s.shift_forward);
  out.key("ctrlBack");
  out.number(s.ctrl_back);
  out.key("ctrlForward");
  out.number(s.ctrl_forward);
  out.end_object();
}

}  // namespace

void write_settings_json(json::Writer& out, const Settings& s) {
  out.begin_object();
  out.key("skip");
  write_skip_json(out, s.skip);
  out.key("preciseSkip");
  out.boolean(s.precise_skip);
  out.key("volume");
  out.number(s.volume);
  out.key("muted");
  out.boolean(s.muted);
  out.key("subScale");
  out.number(s.sub_scale);
  out.key("rememberPosition");
  out.boolean(s.remember_position);
  out.key("showTiming");
  out.boolean(s.show_timing);
  out.key("diagnosticLog");
  out.boolean(s.diagnostic_log);
  out.key("autoplayNext");
  out.boolean(s.autoplay_next);
  out.key("nightMode");
  out.boolean(s.night_mode);
  out.key("hardwareDecoding");
  out.boolean(s.hardware_decoding);
  out.key("subStyle");
  write_sub_style_json(out, s.sub_style);
  out.key("miniRect");
  out.optional(s.mini_rect, write_mini_rect_json);
  out.key("audioDevice");
  out.optional_string(s.audio_device);
  out.end_object();
}

std::string settings_to_json(const Settings& s) {
  json::Writer out(json::Style::Compact);
  write_settings_json(out, s);
  return out.take();
}

std::string settings_to_pretty_json(const Settings& s) {
  json::Writer out(json::Style::Pretty);
  write_settings_json(out, s);
  return out.take();
}

}  // namespace zuvan
