// The real window in a test process: the GTK shell with the packed page in WebKitGTK and the
// real engine, started as the program's setup step starts them. Needs a display.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/app_context.h"
#include "app/setup.h"
#include "commands/dispatcher.h"
#include "commands/mini_state.h"
#include "core/clock.h"
#include "editor/edit_state.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "shell/gtk_shell.h"

namespace zuvan::testing {

// Runs the main loop until `done` or the limit; true when done.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

// Runs the main loop for a while.
inline void pump_for(std::chrono::milliseconds time) {
  pump_until([] { return false; }, time);
}

// Runs an async function body in the page; its result as JSON, or "error: ..." when it threw.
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

// A test that starts the real window; skipped without a display.
class DesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (g_getenv("DISPLAY") == nullptr || display_) return;
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
    display_ = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no display";
  }

  // Starts the window and the player as the program's setup step does.
  void start(const std::filesystem::path& data_dir, std::optional<std::string> file) {
    shell = GtkShell::create(create_app_context());
    shell->states().mini.set(std::make_shared<MiniState>());
    shell->states().edit.set(std::make_shared<EditState>());
    shell->set_command_handler(dispatch_command);
    LaunchInfo launch;
    launch.run_started = now_ms();
    launch.process_created = process_created_ms();
    launch.data_dir = data_dir;
    launch.start_file = std::move(file);
    launch.engine_loader =
        std::move(spawn_joinable<EngineLoadResult>([data_dir] {
                    return create_player_engine(data_dir, Settings{}, window_engine_profile());
                  }).value());
    ASSERT_TRUE(setup_app(shell, std::move(launch)).ok());
    main = std::static_pointer_cast<GtkMainWindow>(shell->find_window("main"));
    player = shell->states().player.copy();
  }

  // Waits until the page's bridge exists.
  bool page_ready() {
    return pump_until([&] {
      return page_call(main->web_view(), "return typeof window.__ZUVAN__;") == "\"object\"";
    });
  }

  void stop_engine() {
    if (!player || !player->engine) return;
    (void)engine_command(*player->engine, {"quit"});
    if (auto done = player->event_thread_done.copy()) done->wait_for(std::chrono::seconds(5));
  }

  std::shared_ptr<GtkShell> shell;
  std::shared_ptr<GtkMainWindow> main;
  std::shared_ptr<PlayerState> player;

 private:
  static inline bool display_ = false;
};

}  // namespace zuvan::testing
