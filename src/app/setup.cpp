#include "app/setup.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include "app/quit.h"
#include "app/second_launch.h"
#include "core/clock.h"
#include "desktop/accessibility_bridge.h"
#include "desktop/gtk_shell.h"
#include "desktop/mpv_video_surface.h"
#include "desktop/session_services.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "player/first_frame.h"
#include "player/player_start.h"
#include "player/preview_skips.h"

namespace zuvan {

std::shared_ptr<GtkShell> create_desktop_shell(const AppContext& context) {
  return GtkShell::create({content_security_policy(context.config), context.main_capability});
}

namespace {

// The surface lives as long as the program.
std::shared_ptr<MpvVideoSurface>& video_surface() {
  static std::shared_ptr<MpvVideoSurface> surface;
  return surface;
}

// The engine or the start-up file's open has failed: there is no picture to wait for.
bool start_failed(PlayerState& state) {
  return state.last_error.copy().has_value() || state.engine_error.copy().has_value();
}

// The player's state, from what the engine loader gave, registered with the shell.
std::shared_ptr<PlayerState> new_launch_state(GtkShell& shell, LaunchInfo& launch) {
  auto joined = launch.engine_loader.join();
  EngineLoadResult loaded;
  if (joined) {
    loaded = std::move(joined).value();
  } else {
    loaded.engine = error("the engine loader crashed");
    loaded.audio_status = {StartupAudioStatus::Kind::Unchecked, {}};
    loaded.loaded_at = now_ms();
  }
  auto state =
      new_player_state(std::move(loaded.engine), loaded.warnings, launch.data_dir, launch.settings);
  store_startup_handles(*state, loaded.audio_status, std::move(launch.read_ahead));
  state->marks.with([&](TimingMarks& m) {
    m.process_created = launch.process_created;
    m.run_started = launch.run_started;
    m.engine_loaded = loaded.loaded_at;
  });
  // The start-up file's ready report ends its time where the picture is on the screen.
  state->launch_report.with([&](LaunchReport& l) {
    l.waits_for_screen = l.waits_for_keys = launch.start_file.has_value();
  });
  shell.states().player.set(state);
  return state;
}

// The player's job: the video surface, then the player's start on a thread of its own, which
// opens the start-up file and then the files of later launches that waited for it.
Status start_launch_player(const std::shared_ptr<GtkShell>& shell,
                           const std::shared_ptr<PlayerState>& state, const LaunchInfo& launch) {
  // The first picture of the start-up file shows the window as soon as the engine has it (the
  // engine's empty picture before it does not).
  auto& surface = video_surface();
  surface = MpvVideoSurface::create();
  // Frames reach the screen with the page over them without waiting for the window's paints.
  shell->set_page_handler([](cairo_surface_t* page, const cairo_region_t* visible) {
    return video_surface()->set_page(page, visible);
  });
  surface->on_new_picture([shell, state] {
    if (state->window_revealed.load()) return true;
    // Before the file's video has a size the engine shows only its empty picture.
    const bool has_video = state->props.with([](const PropertyCache& p) {
      const json::Value width = p.get(property::kWidth);
      return width.is_number() && width.number_as_double() > 0;
    });
    if (!state->awaiting_first_frame.load() || !has_video) return false;
    reveal_main_window(*state, *shell);
    return true;
  });
  // The frame after a still picture goes to the screen before its time unless it may be one of
  // a part that the editor's preview plays past: the player's jump past the part goes only as
  // the engine reports the last picture before it.
  surface->on_early_frame([state] { return !near_preview_part(*state); });
  return state->threads.start("player-start", [shell, start_file = launch.start_file, state,
                                               waiting = launch.waiting_files](std::stop_token) {
    start_player(video_surface(), false, shell, start_file, state);
    if (waiting) open_waiting_files(shell, state, *waiting);
  });
}

// The page-wait thread: the page is built at kPageWait after the window at the latest, or at once
// when the start has failed, and then the window is shown too (a page that was ready before the
// failure did not show it: the start-up file's picture was still to come).
void build_page_when_due(const std::shared_ptr<GtkShell>& shell, PlayerState& state,
                         const std::function<void()>& build_page, const std::stop_token& stop) {
  const auto due = std::chrono::steady_clock::now() + kPageWait;
  while (true) {
    const auto seen = state.launch_changed.count();
    if (start_failed(state)) break;
    if (!state.launch_changed.wait_past(seen, due, stop)) {
      if (stop.stop_requested()) return;
      break;
    }
  }
  shell->run_on_ui_thread(build_page);
  if (start_failed(state)) reveal_main_window(state, *shell);
}

// The reveal-fallback thread: the window is shown kRevealFallbackDelay after the start whatever
// came before. A window that was shown but paints nothing (hidden by the window manager) holds
// the report made at the first frame back no longer than the same delay, counted from the first
// frame: on a busy machine the first frame itself can come late, and its picture still reaches
// the screen soon after. Once the picture is there the report waits for the page to take the
// keys, however long that takes. Without a first frame (a file that failed) there is nothing
// to wait for.
void reveal_when_late(const std::shared_ptr<GtkShell>& shell, PlayerState& state,
                      const std::stop_token& stop) {
  if (!wait_unless_stopped(stop, kRevealFallbackDelay)) return;
  reveal_main_window(state, *shell);
  while (true) {
    const auto seen = state.launch_changed.count();
    if (start_failed(state)) return;
    const auto [done, overdue_at] = state.launch_report.with([](const LaunchReport& l) {
      std::optional<std::chrono::steady_clock::time_point> overdue;
      // Only the picture is given up on: the page takes the keys once it is ready, and the
      // report says when.
      if (l.held && l.waits_for_screen && !l.screen_done) {
        overdue = l.held_since + kRevealFallbackDelay;
      }
      return std::pair(!l.waits(), overdue);
    });
    if (done) return;
    if (overdue_at && std::chrono::steady_clock::now() >= *overdue_at) {
      report_launch_picture(state, *shell, std::nullopt);
      return;
    }
    if (!state.launch_changed.wait_past(seen, overdue_at, stop) && stop.stop_requested()) return;
  }
}

// The window's job: the main window over the video surface, then the page's web view once the
// window shows something, and the reveal fallback.
Status build_launch_window(const std::shared_ptr<GtkShell>& shell,
                           const std::shared_ptr<PlayerState>& state, bool start_file,
                           bool bridge_held) {
  auto main = shell->build_main_window(MainWindowAttributes{});
  if (!main) return std::move(main).take_error();
  const double window_created = now_ms();
  state->marks.with([&](TimingMarks& m) { m.window_created = window_created; });
  video_surface()->show_in((*main)->video_area());
  // A reveal asked for while the window was being built found no window to show.
  if (state->window_revealed.load()) {
    state->marks.with([](TimingMarks& m) { m.window_shown = now_ms(); });
    (void)(*main)->show();
    (void)(*main)->set_focus();
  }
  start_session_services(shell, state);
  // From the moment the page takes the keys a key acts: the start-up file's report says when.
  shell->set_keys_taken_handler([weak_shell = std::weak_ptr<GtkShell>(shell),
                                 weak_state = std::weak_ptr<PlayerState>(state)] {
    const auto shell = weak_shell.lock();
    const auto state = weak_state.lock();
    if (shell && state) report_launch_keys(*state, *shell, now_ms());
  });

  // The page's web view takes the UI thread for a while: it is built once the window shows
  // something, so that it does not hold that back. With a file to open that is the file's
  // first picture; the page comes at once when the file or the engine failed (there is no
  // picture to wait for, and the page tells what went wrong). Without a file the window is
  // shown at once in the page's own background, and the page comes once that is on screen. In
  // any case it comes at the latest kPageWait after the window.
  // A page that cannot be built (its module does not load) ends the program as a failed
  // set-up does, said once: the window would show no controls.
  // The accessibility bridge held back from gtk_init starts first: the web view's accessible
  // joins the page's tree to the window's only through a started bridge.
  const std::function<void()> build_page = [shell, weak_state = std::weak_ptr<PlayerState>(state),
                                            told = std::make_shared<bool>(false),
                                            bridge = std::make_shared<bool>(bridge_held)] {
    if (std::exchange(*bridge, false)) start_held_accessibility_bridge();
    const bool had_page = shell->has_page();
    if (Status s = shell->build_web_view(); !s && !std::exchange(*told, true)) {
      std::fprintf(stderr, "error while running Zuvan: %s\n", s.error().c_str());
      std::fflush(stderr);
      quit_after_failed_setup(shell, kSetupFailedExitCode);
    }
    if (const auto state = weak_state.lock(); state && !had_page && shell->has_page()) {
      state->marks.with([](TimingMarks& m) { m.page_built = now_ms(); });
    }
  };
  if (!start_file) {
    shell->show_backdrop(build_page);
    reveal_main_window(*state, *shell);
  } else {
    // The paint that drew the picture has ended when the queued work runs; a round trip to
    // the display finds the picture drawn there.
    video_surface()->on_first_drawn([shell, state, build_page] {
      shell->run_on_ui_thread([shell, state, build_page] {
        gdk_display_sync(gdk_display_get_default());
        report_launch_picture(*state, *shell, now_ms());
        build_page();
      });
    });
  }
  ZUVAN_CHECK(shell->threads().start("page-wait", [shell, state, build_page](std::stop_token stop) {
    build_page_when_due(shell, *state, build_page, stop);
  }));
  return shell->threads().start("reveal-fallback", [shell, state](std::stop_token stop) {
    reveal_when_late(shell, *state, stop);
  });
}

}  // namespace

Status setup_app(const std::shared_ptr<GtkShell>& shell, LaunchInfo launch) {
  // The engine starts and opens the start-up file while the window is being built: the
  // player's state and the video surface come first, the window after them, and the page's
  // web view last.
  auto state = new_launch_state(*shell, launch);
  ZUVAN_CHECK(start_launch_player(shell, state, launch));
  return build_launch_window(shell, state, launch.start_file.has_value(),
                             launch.accessibility_bridge_held);
}

}  // namespace zuvan
