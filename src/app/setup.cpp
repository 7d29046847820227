#include "app/setup.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "app/second_launch.h"
#include "core/clock.h"
#include "desktop/gtk_shell.h"
#include "desktop/mpv_video_surface.h"
#include "desktop/session_services.h"
#include "engine/player_state.h"
#include "engine/property_cache.h"
#include "engine/property_names.h"
#include "player/first_frame.h"
#include "player/player_start.h"

namespace zuvan {

std::shared_ptr<GtkShell> create_desktop_shell(const AppContext& context) {
  return GtkShell::create({content_security_policy(context.config), context.main_capability});
}

Status setup_app(const std::shared_ptr<GtkShell>& shell, LaunchInfo launch) {
  // The engine starts and opens the start-up file while the window is being built: the
  // player's state and the video surface come first, the window after them, and the page's
  // web view last.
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
  state->launch_report.with(
      [&](LaunchReport& l) { l.waits_for_screen = launch.start_file.has_value(); });
  shell->states().player.set(state);

  // The surface lives as long as the program. The first picture of the start-up file shows
  // the window as soon as the engine has it (the engine's empty picture before it does not).
  static std::shared_ptr<MpvVideoSurface> surface;
  surface = MpvVideoSurface::create();
  // Frames reach the screen with the page over them without waiting for the window's paints.
  shell->set_page_handler([](cairo_surface_t* page, const cairo_region_t* visible) {
    return surface->set_page(page, visible);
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
  const Status started =
      state->threads.start("player-start", [shell, start_file = launch.start_file, state,
                                            waiting = launch.waiting_files](std::stop_token) {
        start_player(surface, false, shell, start_file, state);
        if (waiting) open_waiting_files(shell, state, *waiting);
      });
  if (!started) return started;

  auto main = shell->build_main_window(MainWindowAttributes{});
  if (!main) return std::move(main).take_error();
  const double window_created = now_ms();
  state->marks.with([&](TimingMarks& m) { m.window_created = window_created; });
  surface->show_in((*main)->video_area());
  // A reveal asked for while the window was being built found no window to show.
  if (state->window_revealed.load()) {
    state->marks.with([](TimingMarks& m) { m.window_shown = now_ms(); });
    (void)(*main)->show();
    (void)(*main)->set_focus();
  }
  start_session_services(shell, state);

  // The page's web view takes the UI thread for a few hundred milliseconds: it is built once
  // the window shows something, so that it does not hold that back. With a file to open that
  // is the file's first picture; the page comes at once when the file or the engine failed
  // (there is no picture to wait for, and the page tells what went wrong). Without a file the
  // window is shown at once in the page's own background, and the page comes once that is on
  // screen. In any case it comes at the latest kPageWait after the window.
  // A page that cannot be built (its module does not load) ends the program as a failed
  // set-up does, said once: the window would show no controls.
  const auto build_page = [shell, told = std::make_shared<bool>(false)] {
    if (Status s = shell->build_web_view(); !s && !std::exchange(*told, true)) {
      std::fprintf(stderr, "error while running Zuvan: %s\n", s.error().c_str());
      std::fflush(stderr);
      shell->exit(kSetupFailedExitCode);
    }
  };
  if (!launch.start_file) {
    shell->show_backdrop(build_page);
    reveal_main_window(*state, *shell);
  } else {
    // The paint that drew the picture has ended when the queued work runs; a round trip to
    // the display finds the picture drawn there.
    surface->on_first_drawn([shell, state, build_page] {
      shell->run_on_ui_thread([shell, state, build_page] {
        gdk_display_sync(gdk_display_get_default());
        report_launch_picture(*state, *shell, now_ms());
        build_page();
      });
    });
  }
  ZUVAN_CHECK(shell->threads().start("page-wait", [shell, state, build_page](std::stop_token stop) {
    const auto failed = [&] {
      return state->last_error.copy().has_value() || state->engine_error.copy().has_value();
    };
    const auto until = std::chrono::steady_clock::now() + kPageWait;
    while (std::chrono::steady_clock::now() < until && !failed()) {
      if (!wait_unless_stopped(stop, std::chrono::milliseconds(25))) return;
    }
    shell->run_on_ui_thread(build_page);
  }));
  return shell->threads().start("reveal-fallback", [shell, state](std::stop_token stop) {
    if (!wait_unless_stopped(stop, kRevealFallbackDelay)) return;
    reveal_main_window(*state, *shell);
    // A window that was shown but paints nothing (hidden by the window manager) holds the
    // report made at the first frame back no longer than the same delay, counted from the
    // first frame: on a busy machine the first frame itself can come late, and its picture
    // still reaches the screen soon after. Without a first frame (a file that failed) there
    // is nothing to wait for.
    const auto failed = [&] {
      return state->last_error.copy().has_value() || state->engine_error.copy().has_value();
    };
    while (!failed()) {
      const auto [done, overdue] = state->launch_report.with([](const LaunchReport& l) {
        const bool late = l.held.has_value() &&
                          std::chrono::steady_clock::now() - l.held_since >= kRevealFallbackDelay;
        return std::pair(!l.waits_for_screen || l.screen_done, late);
      });
      if (done) return;
      if (overdue) {
        report_launch_picture(*state, *shell, std::nullopt);
        return;
      }
      if (!wait_unless_stopped(stop, std::chrono::milliseconds(25))) return;
    }
  });
}

}  // namespace zuvan
