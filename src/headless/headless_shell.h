// A shell without a display: events go to a sink (a test's recorder, or JSON lines on the
// standard output), the main window is a recording stand-in, and UI work runs in order on a
// thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/app_handle.h"

namespace zuvan {

// The stand-in main window: records what it was asked to do, in order, and keeps the
// geometry that those operations give it, on monitors that a test may set.
class HeadlessWindow final : public Window {
 public:
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  Status set_fullscreen(bool on) override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_maximized() override;
  Status set_maximized(bool on) override;
  Status set_decorations(bool on) override;
  Status set_always_on_top(bool on) override;
  Status set_min_size(WindowSize logical) override;
  Status set_size(WindowSize physical) override;
  Status set_position(WindowPosition physical) override;
  Result<WindowPosition> outer_position() override;
  Result<WindowSize> inner_size() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;
  Status set_launcher_progress(ProgressState state, std::optional<std::uint64_t> percent) override;

  int shows() const;
  int focuses() const;
  // The newest operations (at most kKeptOperations), oldest first: "show", "hide", "focus",
  // "unminimize", "fullscreen on", "fullscreen off", "maximize", "unmaximize", "decorations on",
  // "decorations off", "always on top on", "always on top off", "min size 200x112", "size 400x225",
  // "position 1504,799", "progress none", "progress normal 25", "progress paused 25".
  std::vector<std::string> operations() const;
  static constexpr std::size_t kKeptOperations = 1000;
  void set_maximized_state(bool on);
  // The monitors' work areas and the one that holds the window (none: on no monitor). At
  // first one monitor of 1920 x 1040 at scale 1, holding the window.
  void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> current);
  // Makes the position and size queries fail with `text` (none: they answer again).
  void fail_geometry_queries(std::optional<std::string> text);

  WindowPosition position() const;
  WindowSize size() const;
  bool decorated() const;
  bool always_on_top() const;
  WindowSize min_size() const;

 private:
  void record(std::string operation);

  mutable std::mutex mutex_;
  std::deque<std::string> operations_;
  int shows_ = 0;
  int focuses_ = 0;
  bool fullscreen_ = false;
  bool maximized_ = false;
  bool visible_ = false;
  bool decorated_ = true;
  bool on_top_ = false;
  WindowPosition position_{100, 100};
  WindowSize size_{1100, 650};
  WindowSize min_size_{480, 300};
  std::vector<Monitor> monitors_{Monitor{1, 0, 0, 1920, 1040}};
  std::optional<std::size_t> current_monitor_ = 0;
  std::optional<std::string> query_failure_;
};

class HeadlessApp final : public AppHandle {
 public:
  using Sink = std::function<void(std::string_view event, const std::string& payload_json)>;

  explicit HeadlessApp(Sink sink);
  ~HeadlessApp() override;

  void emit(std::string_view event, std::string payload_json) override;
  void run_on_ui_thread(std::function<void()> work) override;
  std::shared_ptr<Window> find_window(std::string_view label) override;
  void exit(int code) override;
  ManagedStates& states() override { return states_; }
  ThreadOwner& threads() override { return threads_; }

  // Stops and joins the shell's threads, then lets the UI thread run what is queued and joins
  // it; from then on emits go nowhere, and the shell holds no managed state. The destructor
  // does it too.
  void stop();

  const std::shared_ptr<HeadlessWindow>& main_window() const { return window_; }
  // The exit code asked for, once exit() was called.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit);

 private:
  void ui_loop();

  Sink sink_;
  ManagedStates states_;
  std::mutex emit_mutex_;
  std::shared_ptr<HeadlessWindow> window_ = std::make_shared<HeadlessWindow>();

  std::mutex ui_mutex_;
  std::condition_variable ui_cv_;
  std::deque<std::function<void()>> ui_queue_;
  bool stopping_ = false;
  std::optional<int> exit_code_;
  bool sink_closed_ = false;  // under emit_mutex_
  std::thread ui_thread_;
  ThreadOwner threads_;
};

// A sink that queues {"event":NAME,"payload":PAYLOAD} lines for the standard output
// (write_stdout_line): an emit waits for the reader only while the output's queue is at its
// bound.
HeadlessApp::Sink json_lines_sink();

}  // namespace zuvan
