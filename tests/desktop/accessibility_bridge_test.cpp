// GTK's accessibility bridge is left out only where it would start a bus of its own, without a
// display, and elsewhere held back from gtk_init unless the user chose.
#include "desktop/accessibility_bridge.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

TEST(AccessibilityBridge, IsLeftOutOnlyWhereNoBusRuns) {
  testing::TempDir runtime;  // a runtime folder without a bus socket
  struct Case {
    const char* what;
    std::optional<std::string> bus;     // DBUS_SESSION_BUS_ADDRESS
    std::optional<std::string> before;  // NO_AT_BRIDGE as the user left it
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"no bus", std::nullopt, std::nullopt, "1"},
      {"an empty bus address", "", std::nullopt, "1"},
      {"a session bus", "unix:path=/run/user/1000/bus", std::nullopt, std::nullopt},
      {"the user's own choice", std::nullopt, "0", "0"},
      {"the user's own choice with a bus", "unix:path=/run/user/1000/bus", "1", "1"},
  };
  const testing::ScopedEnv display("DISPLAY", std::nullopt);  // no display to name a bus
  const testing::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.bus);
    const testing::ScopedEnv bridge("NO_AT_BRIDGE", c.before);
    leave_out_accessibility_bridge_without_bus();
    const char* value = g_getenv("NO_AT_BRIDGE");
    EXPECT_EQ(value != nullptr ? std::optional<std::string>(value) : std::nullopt, c.after);
  }
}

// Where the bridge would start in gtk_init it is held back by the variable, which the start of
// the held bridge removes again; a value the user set is kept and holds nothing back.
TEST(AccessibilityBridge, IsHeldBackFromGtkInitUnlessTheUserChose) {
  struct Case {
    const char* what;
    std::optional<std::string> before;  // NO_AT_BRIDGE as the user left it
    bool held;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {"not set", std::nullopt, true, "1"},
      {"the user's bridge", "0", false, "0"},
      {"the user's choice of none", "1", false, "1"},
      {"set empty", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedEnv bridge("NO_AT_BRIDGE", c.before);
    EXPECT_EQ(hold_accessibility_bridge(), c.held);
    const char* value = g_getenv("NO_AT_BRIDGE");
    EXPECT_EQ(value != nullptr ? std::optional<std::string>(value) : std::nullopt, c.after);
  }
}

}  // namespace
}  // namespace zuvan
