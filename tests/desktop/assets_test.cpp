// The packed page and the application context, without a display.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_context.h"
#include "core/build.h"
#include "desktop/assets.h"
#include "desktop/window_builtins.h"
#include "desktop/window_icon.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

TEST(PageAssets, TheTableDecompressesToTheBuiltPage) {
  std::size_t files = 0;
  // Each built file's table key is "/" followed by its path relative to the page folder with
  // forward slashes, so a/b.js becomes "/a/b.js".
  for (const auto& e : fs::recursive_directory_iterator(ZUVAN_PAGE_DIR)) {
    if (!e.is_regular_file()) continue;
    ++files;
    const std::string path = "/" + fs::relative(e.path(), ZUVAN_PAGE_DIR).generic_string();
    const auto got = asset_get(path);
    ASSERT_TRUE(got) << path;
    EXPECT_EQ(*got, testing::read_file(e.path())) << path;
  }
  // Every table entry must come from the built folder, and nothing built may be left out of the
  // table.
  EXPECT_EQ(files, assets::kAssetCount);
  EXPECT_EQ(files, 3u);  // the page is one document, one script and one stylesheet
  EXPECT_NE(assets::kBridgeScript.find("__ZUVAN__"), std::string_view::npos);
}

TEST(PageAssets, FallbacksEndAtTheEntryDocument) {
  const auto entry = asset_get("/index.html");
  ASSERT_TRUE(entry);
  struct Case {
    const char* requested;
    const char* served;
    const char* type;
  };
  // An empty path, a bare "/", a path missing its extension or leading slash, and an unknown path
  // are all served as the entry document with its HTML type.
  const Case cases[] = {
      {"", "/index.html", "text/html"},           {"/", "/index.html", "text/html"},
      {"/index", "/index.html", "text/html"},     {"/no/such/file.js", "/index.html", "text/html"},
      {"index.html", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const auto served = serve_asset(c.requested);
    ASSERT_TRUE(served) << c.requested;
    EXPECT_EQ(served->path, c.served) << c.requested;
    EXPECT_EQ(served->mime_type, c.type) << c.requested;
    EXPECT_EQ(served->bytes, *entry);
  }
  // Every real asset is served under its own path, with a type taken from its ending.
  for (std::size_t i = 0; i < assets::kAssetCount; ++i) {
    const std::string path = assets::kAssets[i].path;
    const auto served = serve_asset(path);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->path, path);
    EXPECT_EQ(served->mime_type, path.ends_with(".js")    ? "text/javascript"
                                 : path.ends_with(".css") ? "text/css"
                                                          : "text/html");
  }
  // A folder path is not an asset, even though files lie below it.
  EXPECT_FALSE(asset_get("/assets/"));
}

TEST(AppContext, IdentityPolicyAndCapability) {
  const AppContext c = create_app_context();
  EXPECT_EQ(c.config.identifier, kAppIdentifier);
  EXPECT_EQ(c.config.product_name, kProductName);
  EXPECT_EQ(c.config.version, kAppVersion);
  const auto version = parse_semantic_version(kAppVersion);
  ASSERT_TRUE(version.ok()) << version.error();
  EXPECT_EQ(c.package.version, *version);
  // The program's header and the page's test server send the same policy.
  std::string file = testing::read_file(ZUVAN_CSP_FILE);
  // Trailing line ends are stripped from the policy file, because the program's header text has
  // none.
  while (!file.empty() && (file.back() == '\n' || file.back() == '\r'))
    file.pop_back();
  EXPECT_EQ(content_security_policy(c.config), file);
  EXPECT_NE(content_security_policy(c.config).find("style-src 'self' 'unsafe-inline'"),
            std::string::npos);
  // These window and dialog calls are outside the page's capability, while opening a file is
  // inside it.
  for (const char* refused :
       {"shell:window_close", "shell:window_minimize", "shell:window_maximize",
        "shell:dialog_message", "shell:dialog_save"}) {
    EXPECT_FALSE(c.main_capability.contains(refused)) << refused;
  }
  EXPECT_TRUE(c.main_capability.contains("shell:dialog_open"));
  // What the page may call is what the window answers: nothing allowed goes unanswered, and
  // nothing answered is out of the page's reach.
  EXPECT_EQ(c.main_capability, window_builtin_names());
}

TEST(AppContext, SemanticVersions) {
  // The text after "-" becomes the pre-release part and the text after "+" the build part. Both
  // are kept as written.
  EXPECT_EQ(*parse_semantic_version("1.22.3-rc.1+b5"), (SemanticVersion{1, 22, 3, "rc.1", "b5"}));
  // Exactly three numeric parts are required.
  for (const char* bad : {"", "1.2", "1.2.x", "1..3", "a.b.c", "1.2.3.4"}) {
    EXPECT_FALSE(parse_semantic_version(bad).ok()) << bad;
  }
}

TEST(AppContext, WindowIconIsTheRoundedSquareWithAPlayTriangle) {
  const auto& icon = window_icon();
  // The icon is 32 pixels wide with four bytes per pixel, and the fourth byte is read as opacity.
  // For example, at(6, 16) points to byte (16 * 32 + 6) * 4 = 2072.
  const auto at = [&](int x, int y) { return &icon[static_cast<std::size_t>((y * 32 + x) * 4)]; };
  EXPECT_LT(at(0, 0)[3], 16);     // outside: transparent
  EXPECT_EQ(at(6, 16)[3], 255);   // inside the square
  EXPECT_EQ(at(6, 16)[0], 0x4f);  // accent blue
  EXPECT_EQ(at(6, 16)[1], 0x8d);
  EXPECT_EQ(at(15, 16)[0], 255);  // the white triangle
  EXPECT_LT(at(3, 3)[3], 255);    // a rounded corner
}

}  // namespace
}  // namespace zuvan
