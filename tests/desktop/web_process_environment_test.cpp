// The environment the web process starts with, without a display.
#include "desktop/web_process_environment.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <optional>
#include <string>

namespace zuvan {
namespace {

constexpr const char* kPaintingThreads = "WEBKIT_SKIA_GPU_PAINTING_THREADS";

TEST(WebProcessEnvironment, PaintsWithoutExtraThreadsUnlessTheUserChose) {
  struct Case {
    std::optional<std::string> before;
    std::string after;
  };
  const Case cases[] = {
      {std::nullopt, "0"},  // not set: no extra painting threads
      {"2", "2"},           // the user's own choice stays
      {"0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.value_or("(not set)"));
    if (c.before) {
      g_setenv(kPaintingThreads, c.before->c_str(), TRUE);
    } else {
      g_unsetenv(kPaintingThreads);
    }
    prepare_web_process_environment();
    const char* value = g_getenv(kPaintingThreads);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::string(value), c.after);
  }
  g_unsetenv(kPaintingThreads);
}

}  // namespace
}  // namespace zuvan
