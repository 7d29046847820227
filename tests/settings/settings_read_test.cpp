/*
 * Tests read_settings in both of its input forms: raw settings.json text, and a JSON value already
 * parsed as the command layer passes it. The text cases record which inputs are refused outright
 * and which load as the defaults with certain fields changed. The argument cases pin the exact
 * error messages. Both forms accept an object keyed by camelCase names or an array read by field
 * position. Unknown keys are ignored, duplicates are refused, and missing fields, including those
 * inside nested records, come from the defaults. The field-index functions map a key to its
 * position, and a key that matches no field gets the index after the last field.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/json_reader.h"

namespace zuvan {
namespace {

// What a settings.json text should load as: the defaults with `change` applied, or the whole
// default record when the text is refused.
struct FileCase {
  std::string text;
  std::function<void(Settings&)> change;  // empty: the text is refused
};

// Applies the case's change to the defaults. The result only matters for accepted cases, since
// refused ones have no change.
Settings expected(const FileCase& c) {
  Settings s = default_settings();
  if (c.change) c.change(s);
  return s;
}

TEST(ReadSettingsText, FixtureTexts) {
  // A no-op change marks text that is accepted but leaves every field at its default.
  const auto same = [](Settings&) {};
  // Some rules shown here: an array is a whole record, surrounding whitespace is fine, but a BOM,
  // trailing content or blank text is refused. Key matching is case-sensitive, so "Volume" is
  // skipped along with its value, yet malformed JSON under a skipped key still refuses. miniRect
  // needs all four integer fields within range, and null is allowed only for miniRect and
  // audioDevice. An array of 15 elements is one more than the 14 fields.
  const FileCase cases[] = {
      {"{}", same},
      {"[]", same},
      {" \n\t{}\r\n", same},
      {"", nullptr},
      {"  \n ", nullptr},
      {"\xEF\xBB\xBF{}", nullptr},
      {"{} {}", nullptr},
      {"{}x", nullptr},
      {R"({"volume": 80})", [](Settings& s) { s.volume = 80; }},
      {R"({"skip": {"ctrlBack": 90}})", [](Settings& s) { s.skip.ctrl_back = 90; }},
      {R"({"volume": 50, "volume": 60})", nullptr},
      {R"({"skip": {"arrowBack": 1, "arrowBack": 2}})", nullptr},
      {R"({"Volume": 50})", same},
      {R"({"Volume": [1, {"muted": null}], "muted": true})", [](Settings& s) { s.muted = true; }},
      {R"({"unknown": [1, }, "muted": true})", nullptr},  // malformed under a skipped key
      {R"({"miniRect": {"x": 0, "y": 0, "width": 400}})", nullptr},
      {R"({"miniRect": {"x": 0, "y": 0, "width": 400, "height": 225.0}})", nullptr},
      {R"({"miniRect": {"x": 3000000000, "y": 0, "width": 400, "height": 225}})", nullptr},
      {R"({"miniRect": {"x": -5, "y": 7, "width": 400, "height": 225}})",
       [](Settings& s) {
         s.mini_rect = MiniRect{-5, 7, 400, 225};
       }},
      {R"({"miniRect": [1500, 800, 400, 225]})",
       [](Settings& s) {
         // The array form of miniRect takes x, y, width and height by position.
         s.mini_rect = MiniRect{1500, 800, 400, 225};
       }},
      {R"({"miniRect": [1500, 800, 400]})", nullptr},
      {R"({"miniRect": null, "audioDevice": null})", same},
      {R"({"skip": null})", nullptr},
      {R"({"subStyle": null})", nullptr},
      {R"({"muted": 1})", nullptr},
      {R"({"volume": "80"})", nullptr},
      {R"({"volume": 1e400})", nullptr},
      {R"({"volume": 7})", [](Settings& s) { s.volume = 7; }},
      {R"({"subStyle": {"font": "Arial"}})", [](Settings& s) { s.sub_style.font = "Arial"; }},
      {R"({"audioDevice": "pulse/a \"b\" \\c"})",
       [](Settings& s) { s.audio_device = "pulse/a \"b\" \\c"; }},
      {R"([{"arrowBack": 1}, false])",
       [](Settings& s) {
         s.skip.arrow_back = 1;
         s.precise_skip = false;
       }},
      {"[{}, true, 100, false, 1, true, true, false, true, false, true, {}, null, null, 0]",
       nullptr},                                          // 15 elements
      {"{\"volume\": 80, \"font\": \"\xFF\"}", nullptr},  // not UTF-8
      {"true", nullptr},
      {"\"{}\"", nullptr},
  };
  for (const auto& c : cases) {
    const auto read = read_settings(std::string_view(c.text));
    // A case is expected to load exactly when it carries a change function.
    EXPECT_EQ(read.ok(), static_cast<bool>(c.change)) << c.text;
    if (read.ok() && c.change) {
      EXPECT_EQ(*read, expected(c)) << c.text;
    }
  }
}

// The argument form as the command layer hands it over: already parsed.
std::string argument_error(const char* json_text) {
  // A parse failure gets the "unparsed:" prefix so it cannot be mistaken for a read_settings
  // error.
  auto v = json::parse(json_text);
  if (!v.ok()) return "unparsed: " + v.error();
  auto s = read_settings(*v);
  return s.ok() ? "ok" : s.error();
}

TEST(ReadSettingsArgument, ErrorTexts) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Messages name the JSON kind found, with its value, then the expected type or struct. An
  // integer outside the target range is an "invalid value", while a float where an integer belongs
  // is an "invalid type". Arrays report their length against the field count.
  const Case cases[] = {
      {R"("settings")", "invalid type: string \"settings\", expected struct Settings"},
      {"null", "invalid type: null, expected struct Settings"},
      {"3", "invalid type: integer `3`, expected struct Settings"},
      {R"({"muted": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"volume": "80"})", "invalid type: string \"80\", expected f64"},
      {R"({"skip": null})", "invalid type: null, expected struct SkipSettings"},
      {R"({"subStyle": true})", "invalid type: boolean `true`, expected struct SubStyle"},
      {R"({"subStyle": {"font": 3}})", "invalid type: integer `3`, expected a string"},
      {R"({"miniRect": "x"})", "invalid type: string \"x\", expected struct MiniRect"},
      {R"({"miniRect": {"y": 0, "width": 400, "height": 225}})", "missing field `x`"},
      {R"({"miniRect": {"x": 0, "y": 0}})", "missing field `width`"},
      {R"({"miniRect": {"x": 0, "y": 0, "width": 400, "height": 225.0}})",
       "invalid type: floating point `225.0`, expected u32"},
      {R"({"miniRect": {"x": 3000000000, "y": 0, "width": 1, "height": 1}})",
       "invalid value: integer `3000000000`, expected i32"},
      {R"({"miniRect": {"x": 0, "y": 0, "width": -1, "height": 1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"miniRect": [1, 2, 3]})", "invalid length 3, expected struct MiniRect with 4 elements"},
      {R"({"miniRect": [1, 2, 3, 4, 5]})", "invalid length 5, expected fewer elements in array"},
      {"[{}, true, 100, false, 1, true, true, false, true, false, true, {}, null, null, 0]",
       "invalid length 15, expected fewer elements in array"},
      {R"({"audioDevice": 5})", "invalid type: integer `5`, expected a string"},
      // Members are visited in ascending byte order of their keys, whatever the sender's order.
      {R"({"volume": "x", "muted": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"muted": 1, "Volume": "x", "autoplayNext": 2})",
       "invalid type: integer `2`, expected a boolean"},
      // A duplicate can only come from text, but is refused here too.
      {R"({"muted": true, "muted": false})", "duplicate field `muted`"},
      {R"({"volume": 80, "miniRect": null})", "ok"},
  };
  // "ok" means the parsed argument was accepted.
  for (const auto& c : cases)
    EXPECT_EQ(argument_error(c.json), c.message) << c.json;
}

TEST(ReadSettingsArgument, PartialNestedRecordsTakeTheirOwnDefaults) {
  // skip as [1, 2] sets only arrowBack and arrowForward, which are its first two fields. subStyle
  // sets only boxed.
  const auto v = json::parse(R"({"subStyle": {"boxed": true}, "skip": [1, 2]})");
  ASSERT_TRUE(v.ok());
  const auto s = read_settings(*v);
  ASSERT_TRUE(s.ok()) << s.error();
  SubStyle style = default_sub_style();
  style.boxed = true;
  EXPECT_EQ(s->sub_style, style);
  // The four skip amounts not given keep their own defaults of 30, 30, 60 and 60, rather than
  // being zeroed.
  EXPECT_EQ(s->skip, (SkipSettings{1, 2, 30, 30, 60, 60}));
}

TEST(ReadSubStyle, ArgumentForm) {
  // The sub-style array is positional as well: preset, then font. color keeps its default of
  // #FFFFFF.
  const auto ok = json::parse(R"(["yellow", "Arial"])");
  ASSERT_TRUE(ok.ok());
  const auto style = read_sub_style(*ok);
  ASSERT_TRUE(style.ok()) << style.error();
  EXPECT_EQ(style->preset, "yellow");
  EXPECT_EQ(style->font, "Arial");
  EXPECT_EQ(style->color, "#FFFFFF");

  const auto bad = json::parse("[1]");
  ASSERT_TRUE(bad.ok());
  EXPECT_EQ(read_sub_style(*bad).error(), "invalid type: integer `1`, expected a string");
}

// Indices follow the keys' field order. A key that matches no field gets one past the last field:
// 14 for Settings, 6 for SkipSettings and 7 for SubStyle, which are also their field counts.
TEST(FieldIndex, KeysAndTheSkipNumber) {
  EXPECT_EQ(settings_field_index("skip"), 0u);
  EXPECT_EQ(settings_field_index("audioDevice"), 13u);
  EXPECT_EQ(settings_field_index("Volume"), 14u);
  EXPECT_EQ(skip_settings_field_index("ctrlForward"), 5u);
  EXPECT_EQ(skip_settings_field_index("volume"), 6u);
  EXPECT_EQ(sub_style_field_index("overrideStyled"), 6u);
  EXPECT_EQ(sub_style_field_index(""), 7u);
}

}  // namespace
}  // namespace zuvan
