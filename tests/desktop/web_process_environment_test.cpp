// The environment the web process starts with, without a display.
#include "desktop/web_process_environment.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <optional>
#include <string>

namespace zuvan {
namespace {

TEST(WebProcessEnvironment, SetsWhatThePageNeedsUnlessTheUserChose) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string after;
  };
  const Case cases[] = {
      // No extra painting threads.
      {"WEBKIT_SKIA_GPU_PAINTING_THREADS", std::nullopt, "0"},
      {"WEBKIT_SKIA_GPU_PAINTING_THREADS", "2", "2"},  // the user's own choice stays
      {"WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", "0"},
      // The scripts run without the JavaScript engine's compilers.
      {"JSC_useJIT", std::nullopt, "false"},
      {"JSC_useJIT", "true", "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.before.value_or("(not set)"));
    if (c.before) {
      g_setenv(c.name, c.before->c_str(), TRUE);
    } else {
      g_unsetenv(c.name);
    }
    prepare_web_process_environment();
    const char* value = g_getenv(c.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), c.after);
    g_unsetenv(c.name);
  }
}

}  // namespace
}  // namespace zuvan
