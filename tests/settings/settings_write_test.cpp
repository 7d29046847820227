/*
 * Pins the exact compact and pretty JSON texts the settings writer produces, and checks that each
 * reads back to the same record. Fields come out in field order under camelCase keys. Doubles
 * always carry a fractional part such as 5.0, while miniRect's integers do not. Absent optionals
 * and non-finite doubles are written as null, and the pretty layout indents by two spaces.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"

namespace zuvan {
namespace {

const char kDefaultCompact[] =
    R"({"skip":{"arrowBack":5.0,"arrowForward":5.0,"shiftBack":30.0,"shiftForward":30.0,)"
    R"("ctrlBack":60.0,"ctrlForward":60.0},"preciseSkip":true,"volume":100.0,"muted":false,)"
    R"("subScale":1.0,"rememberPosition":true,"showTiming":true,"diagnosticLog":false,)"
    R"("autoplayNext":true,"nightMode":false,"hardwareDecoding":true,"subStyle":{"preset":)"
    R"("classic","font":"","color":"#FFFFFF","outline":3.0,"boxed":false,"boxStrength":70.0,)"
    R"("overrideStyled":false},"miniRect":null,"audioDevice":null})";

const char kDefaultPretty[] = R"({
  "skip": {
    "arrowBack": 5.0,
    "arrowForward": 5.0,
    "shiftBack": 30.0,
    "shiftForward": 30.0,
    "ctrlBack": 60.0,
    "ctrlForward": 60.0
  },
  "preciseSkip": true,
  "volume": 100.0,
  "muted": false,
  "subScale": 1.0,
  "rememberPosition": true,
  "showTiming": true,
  "diagnosticLog": false,
  "autoplayNext": true,
  "nightMode": false,
  "hardwareDecoding": true,
  "subStyle": {
    "preset": "classic",
    "font": "",
    "color": "#FFFFFF",
    "outline": 3.0,
    "boxed": false,
    "boxStrength": 70.0,
    "overrideStyled": false
  },
  "miniRect": null,
  "audioDevice": null
})";

TEST(WriteSettings, DefaultRecordGoldenTexts) {
  const std::string compact = settings_to_json(default_settings());
  EXPECT_EQ(compact, kDefaultCompact);
  EXPECT_EQ(compact.size(), 471u);
  const std::string pretty = settings_to_pretty_json(default_settings());
  EXPECT_EQ(pretty, kDefaultPretty);
  EXPECT_EQ(pretty.size(), 612u);

  // Both layouts must read back to the default record, so read_settings accepts either spacing.
  for (const std::string& text : {compact, pretty}) {
    const auto back = read_settings(std::string_view(text));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, default_settings());
  }
}

TEST(WriteSettings, PresentMiniRectAndAudioDevice) {
  Settings s = default_settings();
  s.mini_rect = MiniRect{1500, 800, 400, 225};
  s.audio_device = "pulse/out \"quoted\" \\ back\tslash";
  s.volume = 87.5;
  const std::string pretty = settings_to_pretty_json(s);
  EXPECT_NE(pretty.find("  \"volume\": 87.5,\n"), std::string::npos);
  EXPECT_NE(pretty.find("  \"miniRect\": {\n"
                        "    \"x\": 1500,\n"
                        "    \"y\": 800,\n"
                        "    \"width\": 400,\n"
                        "    \"height\": 225\n"
                        "  },\n"),
            std::string::npos)
      << pretty;
  EXPECT_NE(pretty.find(R"("audioDevice": "pulse/out \"quoted\" \\ back\tslash")"),
            std::string::npos)
      << pretty;
  EXPECT_NE(settings_to_json(s).find(R"("miniRect":{"x":1500,"y":800,"width":400,"height":225})"),
            std::string::npos);

  // Present optional values must also survive the round trip through both layouts.
  for (const std::string& text : {pretty, settings_to_json(s)}) {
    const auto back = read_settings(std::string_view(text));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
  }
}

TEST(WriteSettings, ExtremeIntegersAndNonFiniteNumbers) {
  Settings s = default_settings();
  // The int32 and uint32 extremes must print exactly, with no floating-point form. The record is
  // not sanitized here, so width 0 and a NaN subScale are written as they stand.
  s.mini_rect = MiniRect{INT32_MIN, INT32_MAX, 0, UINT32_MAX};
  s.sub_scale = std::numeric_limits<double>::quiet_NaN();
  const std::string text = settings_to_json(s);
  EXPECT_NE(text.find(R"("subScale":null)"), std::string::npos);
  EXPECT_NE(text.find(R"({"x":-2147483648,"y":2147483647,"width":0,"height":4294967295})"),
            std::string::npos);
}

}  // namespace
}  // namespace zuvan
