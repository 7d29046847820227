#include "settings/data_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/build.h"

namespace zuvan {
namespace {

TEST(DataDir, ConfigHomeThenHomeAndNeverARelativePath) {
  using Opt = std::optional<std::string_view>;
  struct Case {
    Opt xdg;
    Opt home;
    const char* parent;  // of the data folder; empty: none
  };
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg"},        {std::nullopt, "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"}, {"relative/cfg", "/home/u", "/home/u/.config"},
      {"/cfg", std::nullopt, "/cfg"},     {std::nullopt, "", ""},
      {std::nullopt, "home", ""},         {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const std::string expected =
        *c.parent == '\0' ? "" : std::string(c.parent) + "/" + std::string(kAppIdentifier);
    EXPECT_EQ(data_dir_from(c.xdg, c.home).string(), expected)
        << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(DataDir, FromTheEnvironment) {
  // The test process has a home folder; the result is absolute and never under /tmp unless
  // the environment says so.
  const auto dir = data_dir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_EQ(dir.filename(), kAppIdentifier);
}

}  // namespace
}  // namespace zuvan
