// The desktop shell: a GTK window whose web view (WebKitGTK, in the page's module: desktop/
// page_view.h) draws the page over the video surface. It builds the window and its web view,
// answers the page's script messages through the bridge, delivers events in order on the main loop,
// keeps the window's state between runs, and grants the page a short list of window built-ins. The
// window's operations are in desktop/gtk_main_window.h, the main loop's queue in
// desktop/ui_queue.h, the web view's module in desktop/page_module.h and the built-ins in
// desktop/window_builtins.h.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "bridge/bridge.h"
#include "commands/command_call.h"
#include "core/build.h"
#include "desktop/gtk_main_window.h"
#include "desktop/page_view.h"
#include "desktop/ui_queue.h"
#include "shell/app_handle.h"

namespace zuvan {

struct MainWindowAttributes {
  std::string title = std::string(kProductName);
  int width = 1100, height = 650;  // inner size, logical pixels
  int min_width = 480, min_height = 300;
};

// What the shell is built with: the security policy sent with the page's documents, and the
// shell built-ins that the page of the window "main" may call.
struct ShellConfig {
  std::string content_security_policy;
  std::set<std::string> main_capability;
};

class GtkShell final : public AppHandle, public std::enable_shared_from_this<GtkShell> {
 public:
  // After gtk_init, on the main thread.
  static std::shared_ptr<GtkShell> create(ShellConfig config);

  void emit(std::string_view event, std::string payload_json) override;
  void run_on_ui_thread(std::function<void()> work) override;
  std::shared_ptr<Window> find_window(std::string_view label) override;
  void exit(int code) override;
  ManagedStates& states() override { return states_; }
  ThreadOwner& threads() override { return threads_; }

  // The page's own commands go to this handler (false: no such command).
  void set_command_handler(std::function<bool(Call)> handler) { commands_ = std::move(handler); }
  // A close request of the main window: answer true to hold it back.
  void set_close_handler(std::function<bool()> handler) { on_close_ = std::move(handler); }
  // The main window was resized.
  void set_resize_handler(std::function<void()> handler) { on_resize_ = std::move(handler); }
  // The progress the main window asks the desktop to show (on the UI thread).
  void set_launcher_progress_handler(
      std::function<void(ProgressState, std::optional<std::uint64_t>)> handler) {
    on_launcher_progress_ = std::move(handler);
  }
  // Told the name of each event after it went to the page (on the UI thread).
  void set_event_observer(std::function<void(const std::string& event)> observer) {
    on_event_ = std::move(observer);
  }
  // Told on the UI thread, after each change, the page's picture and the parts of it that show
  // (desktop/page_layer.h), so that video frames can be put on the screen with the page over
  // them without the window's paints; a null picture while something else covers the video
  // (the empty window's backdrop). Answers whether the page reaches the screen that way. Set
  // before build_web_view.
  void set_page_handler(std::function<bool(cairo_surface_t*, const cairo_region_t*)> handler) {
    on_page_ = std::move(handler);
  }
  // Told once, on the UI thread, when the page takes the keys (it asked for the keyboard's
  // focus): the keys typed before it have gone to it.
  void set_keys_taken_handler(std::function<void()> handler) {
    on_keys_taken_ = std::move(handler);
  }
  // Where the main window's size, position and maximised state are kept between runs.
  void set_window_state_folder(std::filesystem::path folder) { state_folder_ = std::move(folder); }

  // A close request from outside the window (a termination signal): handled like the
  // window's own; one that is not held back closes the window.
  void request_close();

  // Builds the main window, hidden, with the video area and no page yet. On the UI thread.
  Result<std::shared_ptr<GtkMainWindow>> build_main_window(const MainWindowAttributes& a);

  // Covers the main window's video area with the page's own background (desktop/backdrop.h)
  // until the page has drawn itself, for a window shown before its page; `drawn` runs once
  // after the backdrop was first painted. On the UI thread, before build_web_view.
  void show_backdrop(std::function<void()> drawn);

  // Puts the page's web view over the main window's video area and starts loading the page;
  // the focus goes to it when the window is shown. Loading its module (with WebKit) and
  // building it keep the UI thread busy for a few hundred milliseconds, so the program may show
  // the first picture before. Once; later calls, and calls after the
  // window has closed, do nothing. An error when the page's module does not load. On the UI thread.
  Status build_web_view();
  // Whether the page's web view has been built. On the UI thread.
  bool has_page() const { return page_ != nullptr; }

  // Runs the main loop until exit() is asked; gives the exit code.
  int run_event_loop();

  // True on the thread that created the shell, which runs its main loop.
  bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }

 private:
  friend class GtkMainWindow;
  explicit GtkShell(ShellConfig config);

  // Work for the main loop, in the order it was posted (events and answers included).
  void post(std::function<void()> work) { queue_.post(std::move(work)); }

  void deliver(const std::string& event, const std::string& payload);

  // The script bridge (desktop/script_bridge.cpp): the page's calls and their answers.
  void on_page_call(std::string message, PageReply reply);

  // The window's events.
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  // Every event of the display, before GTK's own handling (installed while the main window
  // exists).
  static void on_gdk_event(GdkEvent* event, gpointer self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self);
  // A key press or release in the main window, before the widget with the focus sees it
  // (desktop/main_window_keys.cpp): held while the page does not take keys yet.
  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);

  // The window's state (desktop/main_window_state.cpp): full screen and maximised as the
  // window manager tells them, and the normal geometry kept between runs.
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
  void restore_window_state();
  void save_window_state_now();

  ShellConfig config_;
  ManagedStates states_;
  std::function<bool(Call)> commands_;
  std::function<bool()> on_close_;
  std::function<void()> on_resize_;
  std::function<void()> on_keys_taken_;
  std::function<void(ProgressState, std::optional<std::uint64_t>)> on_launcher_progress_;
  std::function<void(const std::string&)> on_event_;
  std::function<bool(cairo_surface_t*, const cairo_region_t*)> on_page_;
  std::thread::id ui_thread_ = std::this_thread::get_id();
  std::filesystem::path state_folder_;
  bridge::Router router_;
  std::shared_ptr<GtkMainWindow> main_;  // written on the UI thread under main_mutex_
  std::unique_ptr<PageView> page_;       // its web view, once built
  std::mutex main_mutex_;
  int last_width_ = -1, last_height_ = -1;

  UiQueue queue_;
  std::optional<int> exit_code_;
  ThreadOwner threads_;
};

}  // namespace zuvan
