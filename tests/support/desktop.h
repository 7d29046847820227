// The real window in a test: the GTK shell with the packed page and the real engine in this
// process, the main loop pumped by the test, and the page driven with JavaScript through
// WebKit. Needs a display; `DesktopTest` skips its tests without one.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/app_context.h"
#include "app/quit.h"
#include "app/setup.h"
#include "commands/dispatcher.h"
#include "commands/mini_state.h"
#include "core/clock.h"
#include "core/join_handle.h"
#include "desktop/gtk_shell.h"
#include "desktop/web_process_environment.h"
#include "editor/edit_state.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "engine/player_state.h"
#include "settings/settings.h"
#include "settings/settings_sanitize.h"
#include "support/waits.h"

namespace zuvan::testing {

using namespace std::chrono_literals;

// The scale the windows are shown at (GDK_SCALE; 1 on most displays): the display's pixels,
// which the X server and the window manager count, are the windows' own times this. GTK must
// be set up.
inline int display_scale() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display != nullptr ? gdk_display_get_monitor(display, 0) : nullptr;
  return monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
}

// Runs the main loop until `done` or the limit; true when done.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = kStuckLimit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Runs the main loop for a while (redraws, events, answers).
inline void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

// Starts a shell command (xdotool input, typically); the flag it gives turns true once the
// command has ended, seen by the main loop. Null when it could not start.
inline std::shared_ptr<bool> start_command(const std::string& command) {
  GPid pid = 0;
  gchar* argv[] = {const_cast<gchar*>("/bin/sh"), const_cast<gchar*>("-c"),
                   const_cast<gchar*>(command.c_str()), nullptr};
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                     nullptr)) {
    return nullptr;
  }
  auto ended = std::make_shared<bool>(false);
  g_child_watch_add_full(
      G_PRIORITY_DEFAULT, pid,
      +[](GPid child, gint, gpointer done) {
        **static_cast<std::shared_ptr<bool>*>(done) = true;
        g_spawn_close_pid(child);
      },
      new std::shared_ptr<bool>(ended),
      +[](gpointer done) { delete static_cast<std::shared_ptr<bool>*>(done); });
  return ended;
}

// Runs a shell command (xdotool input, typically) to its end while the main loop keeps
// running, so that the window can take the input it sends; false when it could not start or
// did not end in time.
inline bool run_pumping(const std::string& command, std::chrono::milliseconds limit = kStuckLimit) {
  const auto ended = start_command(command);
  return ended && pump_until([&] { return *ended; }, limit);
}

// Runs an async function body in the page and gives its result as JSON, or the error text.
inline std::string page_call(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    std::string text;
  } outcome;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                            result, &e);
        if (v != nullptr) {
          char* json = jsc_value_to_json(v, 0);
          out->text = json != nullptr ? json : "undefined";
          g_free(json);
          g_object_unref(v);
        } else {
          out->text = std::string("error: ") + (e != nullptr ? e->message : "?");
          if (e != nullptr) g_error_free(e);
        }
        out->done = true;
      },
      &outcome);
  pump_until([&] { return outcome.done; });
  return outcome.text;
}

// The shell with the main window set up as the program does it, with the settings saved in
// `data_dir` and opening `start_file` when given; the engine runs with a real video and sound
// output. Null (and a test failure) when the set-up failed.
inline std::shared_ptr<GtkShell> start_desktop(const std::filesystem::path& data_dir,
                                               std::optional<std::string> start_file) {
  auto shell = create_desktop_shell(create_app_context());
  shell->states().mini.set(std::make_shared<MiniState>());
  shell->states().edit.set(std::make_shared<EditState>());
  shell->set_command_handler(dispatch_command);
  shell->set_resize_handler([shell] { handle_resize(shell); });

  LaunchInfo launch;
  launch.run_started = now_ms();  // as the program's start does, for the start-up timing
  launch.data_dir = data_dir;
  launch.start_file = std::move(start_file);
  // The settings saved in the data folder, as the program reads them at start.
  launch.settings = load_settings(data_dir);
  sanitize_settings(launch.settings);
  launch.engine_loader = std::move(
      spawn_joinable<EngineLoadResult>([dir = launch.data_dir, settings = launch.settings] {
        return create_player_engine(dir, settings, window_engine_profile());
      }).value());
  const Status set_up = setup_app(shell, std::move(launch));
  if (!set_up.ok()) {
    ADD_FAILURE() << "setup_app: " << set_up.error();
    return nullptr;
  }
  return shell;
}

inline std::shared_ptr<GtkMainWindow> main_window(GtkShell& shell) {
  return std::static_pointer_cast<GtkMainWindow>(shell.find_window("main"));
}

// The main window's web view, from the page's module; null before it is built.
inline WebKitWebView* page_view(GtkMainWindow& main) {
  return WEBKIT_WEB_VIEW(main.web_view());
}

// With a file to open the page's web view is built after the first picture: waits for it.
inline bool web_view_built(GtkMainWindow& main) {
  return pump_until([&] { return main.web_view() != nullptr; });
}

// Quits the engine, waits for its event thread to end and destroys the main window with its
// video surface, so that the next test in this process starts from none.
inline void close_desktop(PlayerState& state, GtkWidget* window) {
  (void)engine_command(*state.engine, {"quit"});
  auto done = state.event_thread_done.copy();
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->wait_for(kStuckLimit));
  gtk_widget_destroy(window);
  pump_for(300ms);
}

// Without a sound card (a virtual display on a build machine) the engine drops an audio
// track that it cannot play. This points ALSA's default device at its null device, which
// takes the sound and discards it; a sound server, where one runs, is tried before ALSA and
// keeps playing. The configuration file goes into `folder`, which must outlive the engine.
inline void sound_to_null_device(const std::filesystem::path& folder) {
  const auto config = folder / "asound.conf";
  std::ofstream(config) << "pcm.!default { type null }\nctl.!default { type hw card 0 }\n";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
}

// Writes what the window shows to a PNG file.
inline bool save_window_png(GtkWidget* window, const std::filesystem::path& file) {
  GdkWindow* w = gtk_widget_get_window(window);
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(w, 0, 0, gdk_window_get_width(w), gdk_window_get_height(w));
  if (shot == nullptr) return false;
  const bool saved = gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return saved;
}

// What the window shows now (page over video), as a pixbuf the caller unrefs; null on failure.
inline GdkPixbuf* capture_window(GtkWidget* window) {
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  return gdk_pixbuf_get_from_window(gtk_widget_get_window(window), 0, 0, width, height);
}

// The names of the suites that open real windows begin with this: the sanitizer run of
// scripts/test.sh leaves them out by that rule alone.
inline constexpr std::string_view kRealWindowSuitePrefix = "Desktop";

// Tests that need the display: GTK is set up once (X11, the program's locale rules).
class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (display_ || g_getenv("DISPLAY") == nullptr) return;
    prepare_web_process_environment();
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
    display_ = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    const std::string_view suite =
        ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    ASSERT_TRUE(suite.starts_with(kRealWindowSuitePrefix))
        << "a real-window suite's name begins with " << kRealWindowSuitePrefix
        << ", or the sanitizer run would not leave it out: " << suite;
    if (!display_) GTEST_SKIP() << "no display";
  }

  // Starts the window and the player as the program's setup step does.
  void start(const std::filesystem::path& data_dir, std::optional<std::string> file) {
    shell = start_desktop(data_dir, std::move(file));
    ASSERT_TRUE(shell);
    main = main_window(*shell);
    ASSERT_TRUE(main);
    hidden_at_start = !gtk_widget_get_visible(main->window());
    player = shell->states().player.copy();
    ASSERT_TRUE(web_view_built(*main));
    shown_before_page = gtk_widget_get_visible(main->window());
    page_built_at = now_ms();
  }

  // Starts the window playing `file` and waits for its first frame, the page's bridge and the
  // page's controls: from then on the page takes keys.
  void start_playing(const std::filesystem::path& data_dir, const std::string& file) {
    start(data_dir, file);
    ASSERT_TRUE(pump_until([&] { return player->last_ready.copy().has_value(); }));
    ASSERT_TRUE(page_ready());
    ASSERT_TRUE(pump_until([&] {
      return page_call(page_view(*main), "return document.querySelector('.controls') !== null;") ==
             "true";
    }));
  }

  // Waits until the page's bridge exists.
  bool page_ready() {
    return pump_until([&] {
      return page_call(page_view(*main), "return typeof window.__ZUVAN__;") == "\"object\"";
    });
  }

  // Presses keys in the main window as a user would (through the X server's test extension),
  // while the main loop keeps running. The window must be the active one (it was focused when
  // it was shown): the keys are typed without naming a window, so that they come as real
  // input rather than as sent events, which the web view ignores.
  void press_keys(const std::string& keys) {
    ASSERT_TRUE(gtk_window_is_active(GTK_WINDOW(main->window())));
    ASSERT_TRUE(run_pumping(key_command(keys)));
  }

  // Starts pressing keys as press_keys does; the flag turns true once they have been pressed
  // (seen by the main loop, which the caller keeps running). Null when it could not start.
  std::shared_ptr<bool> start_keys(const std::string& keys) {
    if (!gtk_window_is_active(GTK_WINDOW(main->window()))) return nullptr;
    return start_command(key_command(keys));
  }

  static std::string key_command(const std::string& keys) {
    return "xdotool key --delay 80 " + keys;
  }

  // Stops the engine and destroys the window, so that another test can start its own.
  void stop_engine() {
    if (player && player->engine && main) close_desktop(*player, main->window());
  }

  std::shared_ptr<GtkShell> shell;
  std::shared_ptr<GtkMainWindow> main;
  std::shared_ptr<PlayerState> player;
  bool hidden_at_start = false;    // the window was hidden when the set-up had built it
  bool shown_before_page = false;  // the window was shown when its web view was first seen
  double page_built_at = 0;        // when the web view was first seen (now_ms)
  static inline bool display_ = false;
};

}  // namespace zuvan::testing
