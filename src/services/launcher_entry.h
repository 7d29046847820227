// The progress bar on the program's launcher icon (docks and panels that follow
// com.canonical.Unity.LauncherEntry): an "Update" signal for the program's desktop entry.
#pragma once

#include <gio/gio.h>

#include <optional>

namespace zuvan {

inline constexpr const char* kLauncherAppUri = "application://com.brenic.zuvan.desktop";
inline constexpr const char* kLauncherObjectPath = "/com/brenic/zuvan/LauncherEntry";

// Sends the progress (0 to 1) with the bar shown, or none to hide the bar. A failure is
// dropped: the launcher shows what it last understood.
void send_launcher_progress(GDBusConnection* bus, std::optional<double> fraction);

}  // namespace zuvan
