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

// The stand-in main window: records what it was asked to do, in order.
class HeadlessWindow final : public Window {
 public:
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  Status set_fullscreen(bool on) override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_maximized() override;

  int shows() const;
  int focuses() const;
  // "show", "hide", "focus", "unminimize", "fullscreen on", "fullscreen off".
  std::vector<std::string> operations() const;
  void set_maximized(bool on);

 private:
  void record(std::string operation);

  mutable std::mutex mutex_;
  std::vector<std::string> operations_;
  bool fullscreen_ = false;
  bool maximized_ = false;
  bool visible_ = false;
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
  std::thread ui_thread_;
};

// A sink that writes {"event":NAME,"payload":PAYLOAD} lines to the standard output.
HeadlessApp::Sink json_lines_sink();

// Writes one line to the standard output and flushes it; lines of different threads never
// mix (events and command answers share the output).
void write_stdout_line(std::string_view line);

}  // namespace zuvan
