#include <gtest/gtest.h>

#include <string>

#include "core/build.h"
#include "core/json_reader.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

std::string member_text(const char* file, const char* key) {
  auto parsed = json::parse(testing::read_file(std::string(ZUVAN_SOURCE_DIR) + "/" + file));
  EXPECT_TRUE(parsed.ok()) << file;
  if (!parsed.ok()) return {};
  const json::Value* member = parsed->find(key);
  EXPECT_TRUE(member != nullptr && member->kind() == json::Kind::String) << file << " " << key;
  return member != nullptr && member->kind() == json::Kind::String ? member->as_string() : "";
}

// The build's constants come from the one identity file, and npm's version of the page says
// the same.
TEST(BuildIdentity, ComesFromTheSharedFile) {
  EXPECT_EQ(kAppIdentifier, member_text("config/identity.json", "identifier"));
  EXPECT_EQ(kProductName, member_text("config/identity.json", "productName"));
  EXPECT_EQ(kAppVersion, member_text("config/identity.json", "version"));
  EXPECT_EQ(kAppVersion, member_text("web/package.json", "version"));
}

}  // namespace
}  // namespace zuvan
