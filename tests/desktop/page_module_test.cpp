// The page's module, without a display: the programs load no WebKit library at their start,
// the windowed program finds its module and loads it, and a module that is missing or no
// module at all gives an error that says which file and why.
#include "desktop/page_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// The libraries a program names to be loaded with it (its ELF's DT_NEEDED entries), one a line.
std::string needed_libraries(const std::string& program) {
  std::istringstream dynamic(testing::command_output("readelf -d '" + program + "'"));
  std::string needed;
  for (std::string line; std::getline(dynamic, line);) {
    const auto open = line.find("(NEEDED)");
    const auto name = line.find('[');
    if (open == std::string::npos || name == std::string::npos) continue;
    needed += line.substr(name + 1, line.find(']') - name - 1) + "\n";
  }
  return needed;
}

TEST(ProgramLibraries, NeitherProgramLoadsWebKitAtItsStart) {
  struct Case {
    const char* program;
    std::vector<std::string> left_out;  // names that begin a library it must not need
    std::string needs;                  // one it does need (the list is read at all)
  };
  const std::vector<std::string> webkit = {"libwebkit2gtk", "libjavascriptcoregtk", "libsoup"};
  std::vector<std::string> windowless = webkit;
  windowless.insert(windowless.end(), {"libgtk", "libgdk-"});
  const Case cases[] = {
      {ZUVAN_PROGRAM, webkit, "libgtk-3.so.0"},
      {ZUVAN_HEADLESS, windowless, "libglib-2.0.so.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const std::string needed = needed_libraries(c.program);
    EXPECT_NE(("\n" + needed).find("\n" + c.needs + "\n"), std::string::npos) << needed;
    for (const auto& name : c.left_out)
      EXPECT_EQ(("\n" + needed).find("\n" + name), std::string::npos) << name << " in\n" << needed;
  }
}

TEST(PageModule, LoadsTheFirstModuleFoundOrSaysWhichFileFailedAndWhy) {
  testing::TempDir tmp;
  fs::create_directories(tmp / "empty");
  fs::create_directories(tmp / "text");
  testing::write_file(tmp / "text" / kPageModuleName, "not a library\n");
  const fs::path built = ZUVAN_PAGE_MODULE;
  struct Case {
    const char* name;
    std::vector<fs::path> candidates;
    std::string error;  // a part of the error; empty when it loads
  };
  const Case cases[] = {
      {"the built module", {built}, ""},
      {"the second place, when the first has none", {tmp / "empty" / kPageModuleName, built}, ""},
      {"no module anywhere",
       {tmp / "empty" / kPageModuleName, tmp / "none" / kPageModuleName},
       std::string(kPageModuleName) + " was not found. Looked in: " + (tmp / "empty").string() +
           "; " + (tmp / "none").string()},
      {"a file that is no library",
       {tmp / "text" / kPageModuleName, built},
       "could not load " + (tmp / "text" / kPageModuleName).string() + ": "},
      {"a library without the entry point",
       {NOT_A_PAGE_MODULE},
       std::string(NOT_A_PAGE_MODULE) + " is not Zuvan's page module: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto loaded = load_page_module(c.candidates);
    if (c.error.empty()) {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_NE(*loaded, nullptr);
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_NE(loaded.error().find(c.error), std::string::npos) << loaded.error();
    }
  }
}

}  // namespace
}  // namespace zuvan
