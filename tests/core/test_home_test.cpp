// The tests write only below temporary folders of their own, whoever runs them (root
// included): their home and XDG folders are a temporary folder of the test program, and the
// data folder that nobody can create can't be created by root either.
#include <glib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_home.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

bool below(const fs::path& path, const fs::path& folder) {
  const auto rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !rel.empty() && *rel.begin() != "..";
}

TEST(TestHome, TheTestsHomeAndXdgFoldersAreATemporaryFolderOfTheirOwn) {
  const auto home = testing::test_home();
  ASSERT_TRUE(below(home, fs::temp_directory_path())) << home;
  EXPECT_TRUE(fs::is_directory(home));
  for (const char* name :
       {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_TRUE(fs::path(value) == home || below(value, home)) << name << "=" << value;
  }
  // What the libraries ask for (WebKit's caches and data, the Videos folder of a fallback save).
  EXPECT_EQ(fs::path(g_get_home_dir()), home);
  EXPECT_TRUE(below(g_get_user_cache_dir(), home)) << g_get_user_cache_dir();
  EXPECT_TRUE(below(g_get_user_data_dir(), home)) << g_get_user_data_dir();
  EXPECT_TRUE(below(g_get_user_config_dir(), home)) << g_get_user_config_dir();
}

TEST(TestHome, TheFolderNobodyCanCreateIsNotCreatedByRootEither) {
  const auto folder = testing::unusable_folder();
  ASSERT_TRUE(below(folder, testing::test_home())) << folder;
  std::error_code ec;
  EXPECT_FALSE(fs::create_directories(folder, ec));
  EXPECT_TRUE(ec) << "made " << folder;
  std::ofstream(folder / "settings.json") << "{}";
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

}  // namespace
}  // namespace zuvan
