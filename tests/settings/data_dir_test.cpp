#include "settings/data_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zuvan {
namespace {

TEST(DataDir, ConfigHomeThenHomeAndNeverARelativePath) {
  using Opt = std::optional<std::string_view>;
  struct Case {
    Opt xdg;
    Opt home;
    const char* expected;
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/com.brenic.zuvan"},
      {std::nullopt, "/home/u", "/home/u/.config/com.brenic.zuvan"},
      {"", "/home/u", "/home/u/.config/com.brenic.zuvan"},
      {"relative/cfg", "/home/u", "/home/u/.config/com.brenic.zuvan"},
      {"/cfg", std::nullopt, "/cfg/com.brenic.zuvan"},
      {std::nullopt, "", ""},
      {std::nullopt, "home", ""},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data_dir_from(c.xdg, c.home).string(), c.expected)
        << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(DataDir, FromTheEnvironment) {
  // The test process has a home folder; the result is absolute and never under /tmp unless
  // the environment says so.
  const auto dir = data_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_EQ(dir.filename(), "com.brenic.zuvan");
}

}  // namespace
}  // namespace zuvan
