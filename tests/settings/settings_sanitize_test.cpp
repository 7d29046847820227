/*
 * Tests sanitize_settings and sanitize_sub_style, which correct a record in place instead of
 * refusing it. Numbers are clamped into a range and rounded half away from zero to a fixed step.
 * Non-finite values fall back to the field's default. Optional fields that fail their checks are
 * cleared, names are checked against fixed lists, and booleans and an already valid record pass
 * through unchanged.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace zuvan {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

TEST(SanitizeSettings, NumbersAreClampedAndRoundedHalfAwayFromZero) {
  struct Case {
    const char* what;
    double in;
    double out;
    double Settings::*member;
  };
  // volume rounds to whole numbers within 0..130, and NaN or infinity gives 100. subScale rounds
  // to hundredths within 0.3..3, and -inf gives 1. 1.005 becomes 1 because the nearest double lies
  // just below 1.005, while 1.125 is exact and rounds up to 1.13.
  const Case cases[] = {
      {"volume over", 131.4, 130, &Settings::volume},
      {"volume half", 2.5, 3, &Settings::volume},
      {"volume 99.5", 99.5, 100, &Settings::volume},
      {"volume under", -4, 0, &Settings::volume},
      {"volume inf", kInf, 100, &Settings::volume},
      {"volume nan", kNan, 100, &Settings::volume},
      {"subScale under", 0.25, 0.3, &Settings::sub_scale},
      {"subScale 1.005", 1.005, 1, &Settings::sub_scale},
      {"subScale 1.125", 1.125, 1.13, &Settings::sub_scale},
      {"subScale 0.125", 0.125, 0.3, &Settings::sub_scale},
      {"subScale over", 5, 3, &Settings::sub_scale},
      {"subScale -inf", -kInf, 1, &Settings::sub_scale},
  };
  for (const auto& c : cases) {
    Settings s;
    // A member pointer lets one loop set and check different double fields.
    s.*c.member = c.in;
    sanitize_settings(s);
    EXPECT_EQ(s.*c.member, c.out) << c.what;
  }
}

TEST(SanitizeSettings, SkipAmountsInTenthsOfASecond) {
  Settings s;
  // Each amount rounds to tenths and is clamped to 0.1..3600: 0.04 rises to 0.1, 7.25 becomes 7.3
  // and 5000 drops to 3600. Any non-finite value takes that field's default of 5, 30 or 60.
  s.skip = SkipSettings{0, 0.04, 7.25, 5000, kNan, -kInf};
  sanitize_settings(s);
  EXPECT_EQ(s.skip, (SkipSettings{0.1, 0.1, 7.3, 3600, 60, 60}));

  s.skip = SkipSettings{kInf, kNan, kInf, kNan, 90, 1.04};
  sanitize_settings(s);
  EXPECT_EQ(s.skip, (SkipSettings{5, 5, 30, 30, 90, 1}));
}

TEST(SanitizeSettings, AudioDeviceNames) {
  struct Case {
    std::string name;
    bool kept;
  };
  // A name is kept when it is 1 to 512 bytes long, counted in bytes rather than characters, and is
  // not exactly "auto" (case-sensitive). It must also contain no control characters, including
  // tab, DEL and U+0080..U+009F. U+00A0 is allowed.
  const Case cases[] = {
      {"", false},
      {"auto", false},
      {"AUTO", true},
      {"Auto", true},
      {"auto ", true},
      {std::string(512, 'a'), true},
      {std::string(513, 'a'), false},
      {std::string(510, 'a') + "\xC3\xA9", true},   // 512 bytes
      {std::string(511, 'a') + "\xC3\xA9", false},  // 513 bytes
      {"pulse/a\tb", false},
      {"pulse/a\x7f", false},
      {"pulse/a\xC2\x85", false},  // U+0085
      {"pulse/a\xC2\x9F", false},  // U+009F
      {"pulse/a\xC2\xA0", true},   // U+00A0
      {"pipewire/alsa_output.pci-0000_00_1f.3.analog-stereo", true},
  };
  for (const auto& c : cases) {
    Settings s;
    s.audio_device = c.name;
    sanitize_settings(s);
    EXPECT_EQ(s.audio_device.has_value(), c.kept) << c.name;
    if (c.kept) {
      EXPECT_EQ(*s.audio_device, c.name);
    }
  }
  // An absent device stays absent instead of being filled in.
  Settings absent;
  sanitize_settings(absent);
  EXPECT_FALSE(absent.audio_device);
}

TEST(SanitizeSettings, MiniRectBounds) {
  struct Case {
    MiniRect rect;
    bool kept;
  };
  // x and y must lie within ±20000, width within 120..4000 and height within 68..4000. A rect
  // outside these bounds is dropped whole, not clamped.
  const Case cases[] = {
      {{20000, -20000, 120, 68}, true},  {{-20000, 20000, 4000, 4000}, true},
      {{20001, 0, 400, 225}, false},     {{0, -20001, 400, 225}, false},
      {{0, 0, 119, 225}, false},         {{0, 0, 4001, 225}, false},
      {{0, 0, 400, 67}, false},          {{0, 0, 400, 4001}, false},
      {{INT32_MIN, 0, 400, 225}, false},
  };
  for (const auto& c : cases) {
    Settings s;
    s.mini_rect = c.rect;
    sanitize_settings(s);
    EXPECT_EQ(s.mini_rect.has_value(), c.kept)
        << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height;
  }
}

TEST(SanitizeSettings, BooleansAndDefaultsUntouched) {
  Settings s;
  sanitize_settings(s);
  // A default-constructed record is already valid, so sanitizing it changes nothing.
  EXPECT_EQ(s, Settings{});

  Settings flipped;
  flipped.precise_skip = false;
  flipped.muted = true;
  flipped.remember_position = false;
  flipped.show_timing = false;
  flipped.diagnostic_log = true;
  flipped.autoplay_next = false;
  flipped.night_mode = true;
  flipped.hardware_decoding = false;
  flipped.sub_style.boxed = true;
  flipped.sub_style.override_styled = true;
  // Sanitizing a copy and comparing it with the original shows any change to these booleans.
  Settings copy = flipped;
  sanitize_settings(copy);
  EXPECT_EQ(copy, flipped);
}

TEST(SanitizeSubStyle, ListsAndSteps) {
  SubStyle s;
  s.preset = "Classic";
  s.font = "arial";
  s.color = "#9bff8a";
  s.outline = 2.75;
  s.box_strength = -3;
  // preset is lowercased to a known name, while font must match its list exactly, so "arial"
  // clears to empty. color is uppercased, outline rounds to half steps (2.75 gives 3), and
  // box_strength is clamped at 0.
  sanitize_sub_style(s);
  EXPECT_EQ(s.preset, "classic");
  EXPECT_EQ(s.font, "");
  EXPECT_EQ(s.color, "#9BFF8A");
  EXPECT_EQ(s.outline, 3);
  EXPECT_EQ(s.box_strength, 0);

  struct OutlineCase {
    double in, out;
  };
  // outline is clamped to 0..6 in steps of 0.5: 1.2 gives 1, 1.25 rounds half away to 1.5, and NaN
  // takes the default of 3.
  for (const auto& c : {OutlineCase{1.2, 1}, OutlineCase{1.25, 1.5}, OutlineCase{7, 6},
                        OutlineCase{-1, 0}, OutlineCase{kNan, 3}}) {
    SubStyle t;
    t.outline = c.in;
    sanitize_sub_style(t);
    EXPECT_EQ(t.outline, c.out) << c.in;
  }

  for (const char* kept : {"yellow", "custom", "boxed", "large"}) {
    SubStyle t;
    t.preset = kept;
    sanitize_sub_style(t);
    EXPECT_EQ(t.preset, kept);
  }
  for (const char* font : {"Arial", "Segoe UI", "Nirmala UI"}) {
    SubStyle t;
    t.font = font;
    sanitize_sub_style(t);
    EXPECT_EQ(t.font, font);
  }
  struct ColorCase {
    const char *in, *out;
  };
  // A color is accepted only as "#" plus six hex digits from the allowed set, compared without
  // regard to case. A trailing space, a missing "#" or an unlisted color gives #FFFFFF.
  for (const auto& c : {ColorCase{"#ffe14d", "#FFE14D"}, ColorCase{"#7fe7FF", "#7FE7FF"},
                        ColorCase{"#FFE14D ", "#FFFFFF"}, ColorCase{"FFE14D", "#FFFFFF"},
                        ColorCase{"#123456", "#FFFFFF"}, ColorCase{"", "#FFFFFF"}}) {
    SubStyle t;
    t.color = c.in;
    sanitize_sub_style(t);
    EXPECT_EQ(t.color, c.out) << c.in;
  }
  SubStyle strength;
  strength.box_strength = 100.5;
  sanitize_sub_style(strength);
  // box_strength is clamped to 0..100 and rounds to whole numbers, so 49.5 rounds up to 50.
  EXPECT_EQ(strength.box_strength, 100);
  strength.box_strength = 49.5;
  sanitize_sub_style(strength);
  EXPECT_EQ(strength.box_strength, 50);
}

}  // namespace
}  // namespace zuvan
