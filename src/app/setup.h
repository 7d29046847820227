// The setup step of the windowed program: the main window, the player state, the player
// start and the reveal fallback; and the window's close request.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.h"
#include "core/join_handle.h"
#include "core/result.h"
#include "engine/engine_options.h"
#include "engine/neighbors_record.h"
#include "settings/settings.h"

namespace zuvan {

class GtkShell;
class WaitingFiles;

// The desktop shell for this context: its security policy and the page's capability. After
// gtk_init, on the main thread.
std::shared_ptr<GtkShell> create_desktop_shell(const AppContext& context);

// What process start hands to the setup step.
struct LaunchInfo {
  std::optional<double> process_created;
  double run_started = 0;
  std::filesystem::path data_dir;
  Settings settings;
  std::optional<std::string> start_file;
  JoinHandle<EngineLoadResult> engine_loader;
  std::optional<JoinHandle<ReadAheadResult>> read_ahead;
  // Later launches' files that arrive before the player has started; opened after it.
  std::shared_ptr<WaitingFiles> waiting_files;
  // GTK's accessibility bridge was held back from gtk_init: it starts with the page's web view.
  bool accessibility_bridge_held = false;
};

// The exit code of a program whose set-up failed (its reason on standard error).
inline constexpr int kSetupFailedExitCode = 101;

// On the UI thread, once the event loop runs.
Status setup_app(const std::shared_ptr<GtkShell>& shell, LaunchInfo launch);

inline constexpr auto kRevealFallbackDelay = std::chrono::milliseconds(2500);
// How long the page waits for the window to show something (the start-up file's first picture,
// or the empty window's backdrop) before it is built anyway.
inline constexpr auto kPageWait = std::chrono::milliseconds(1000);

}  // namespace zuvan
