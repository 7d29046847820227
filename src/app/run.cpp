#include "app/run.h"

#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/quit.h"
#include "app/second_launch.h"
#include "app/setup.h"
#include "app/single_instance.h"
#include "app/start_file.h"
#include "app/termination_signals.h"
#include "commands/dispatcher.h"
#include "commands/mini_state.h"
#include "core/clock.h"
#include "core/join_handle.h"
#include "core/utf8.h"
#include "desktop/accessibility_bridge.h"
#include "desktop/gtk_shell.h"
#include "desktop/page_rendering.h"
#include "desktop/web_process_environment.h"
#include "editor/edit_state.h"
#include "editor/jobs/work_records.h"
#include "engine/engine_options.h"
#include "services/session_bus.h"
#include "settings/data_dir.h"
#include "settings/settings.h"

namespace zuvan {

namespace {

[[noreturn]] void fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  ::_exit(kSetupFailedExitCode);
}

void build_context(void* out) {
  try {
    *static_cast<std::optional<AppContext>*>(out) = create_app_context();
  } catch (...) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    ::_exit(kSetupFailedExitCode);
  }
}

}  // namespace

void run(int argc, char** argv) {
  // First: no other thread may read the environment yet.
  prepare_web_process_environment();
  leave_out_accessibility_bridge_without_bus();
  keep_libraries_from_starting_a_bus();
  (void)leave_out_opengl_driver_where_unused();
  const bool bridge_held = hold_accessibility_bridge();  // last: see its header
  LaunchInfo launch;
  launch.accessibility_bridge_held = bridge_held;
  launch.run_started = now_ms();
  launch.process_created = program_started_ms();

  const std::vector<std::string> args(argv, argv + argc);
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  launch.start_file = file_from_args(args, ec ? std::filesystem::path() : cwd);
  launch.data_dir = data_dir();

  // One instance per user and data folder: a later launch hands over its command line and
  // working folder and ends before any window exists. This comes first, so that of two quick
  // launches the earlier one becomes the running instance and the later one's file is opened
  // last.
  ForwardedLaunch self_launch{args, utf8::is_valid(cwd.string()) ? cwd.string() : std::string(),
                              this_launch()};
  auto claim =
      SingleInstance::claim_or_forward(SingleInstance::place_for(launch.data_dir), self_launch);
  if (claim.role == SingleInstance::Role::Forwarded) {
    std::fflush(stdout);
    ::_exit(0);
  }
  if (claim.role == SingleInstance::Role::Alone) {
    std::fprintf(stderr, "zuvan: running without the single-instance check: %s\n",
                 claim.problem.c_str());
  }
  remove_stale_save_files(launch.data_dir);
  keep_work_folder_records(launch.data_dir);

  launch.settings = load_settings(launch.data_dir);
  sanitize_settings(launch.settings);

  // GTK would set the locale from the environment; the engine refuses to start unless
  // LC_NUMERIC is "C", and every number here is written without the locale anyway.
  gtk_disable_setlocale();

  auto loader =
      spawn_joinable<EngineLoadResult>([dir = launch.data_dir, settings = launch.settings] {
        return create_player_engine(dir, settings, window_engine_profile());
      });
  if (!loader) fail(loader.error());
  launch.engine_loader = std::move(loader).value();
  if (launch.start_file) {
    auto read =
        spawn_joinable<ReadAheadResult>([path = *launch.start_file] { return read_ahead(path); });
    if (!read) fail(read.error());
    launch.read_ahead = std::move(read).value();
  }

  std::optional<AppContext> context;
  if (Status s = run_with_stack(kContextThreadStack, build_context, &context); !s) {
    fail("unable to create thread with 8MiB stack: " + s.error());
  }

  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    fail("error while running Zuvan: the display could not be opened");
  }
  auto shell = create_desktop_shell(*context);
  shell->states().mini.set(std::make_shared<MiniState>());
  shell->states().edit.set(std::make_shared<EditState>());
  shell->set_command_handler(dispatch_command);
  shell->set_close_handler([shell] { return handle_close_request(shell); });
  shell->set_resize_handler([shell] { handle_resize(shell); });
  shell->set_window_state_folder(launch.data_dir);
  // What a killed run left may take a while to remove: the window does not wait for it. What
  // is left (no thread, a failure, the program's end first) is tried again at the next start.
  (void)shell->threads().start("work-cleanup", [dir = launch.data_dir](std::stop_token) {
    (void)remove_abandoned_work_folders(dir);
  });
  // A termination request counts as a close request.
  if (Status s = watch_termination_signals(shell->threads(), [shell] { shell->request_close(); });
      !s) {
    fail("error while running Zuvan: " + s.error());
  }
  // Files of later launches that come before the player has started wait for it.
  launch.waiting_files =
      std::make_shared<WaitingFiles>(launch.start_file ? self_launch.launched : std::nullopt);
  static std::unique_ptr<InstanceListener> listener = std::move(claim.listener);
  if (listener) {
    listener->start([shell, waiting = launch.waiting_files](ForwardedLaunch later) {
      shell->run_on_ui_thread([shell, waiting, later = std::move(later)] {
        on_second_instance(shell, later, *waiting);
      });
    });
  }

  auto pending = std::make_shared<LaunchInfo>(std::move(launch));
  shell->run_on_ui_thread([shell, pending] {
    if (Status s = setup_app(shell, std::move(*pending)); !s) {
      fail("error while running Zuvan: " + s.error());
    }
  });
  const int code = shell->run_event_loop();
  // No thread of the program's own runs on: each is stopped and joined (one stuck in a call into
  // the engine is named and left to the process's end).
  end_program_threads(*shell);
  listener.reset();
  std::fflush(stdout);
  std::fflush(stderr);
  // The engine and the libraries are never torn down by static destructors.
  ::_exit(code);
}

}  // namespace zuvan
