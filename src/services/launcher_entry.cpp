/*
 * Broadcasts the launcher entry's Update signal with the progress fraction and whether the bar is
 * visible.
 */
#include "services/launcher_entry.h"

namespace zuvan {

void send_launcher_progress(GDBusConnection* bus, std::optional<double> fraction) {
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // With no fraction, the progress is sent as 0 and the bar is hidden.
  g_variant_builder_add(&properties, "{sv}", "progress",
                        g_variant_new_double(fraction.value_or(0)));
  g_variant_builder_add(&properties, "{sv}", "progress-visible",
                        g_variant_new_boolean(fraction.has_value()));
  (void)g_dbus_connection_emit_signal(
      bus, nullptr, kLauncherObjectPath, "com.canonical.Unity.LauncherEntry", "Update",
      g_variant_new("(sa{sv})", kLauncherAppUri, &properties), nullptr);
}

}  // namespace zuvan
