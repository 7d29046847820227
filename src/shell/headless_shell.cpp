/*
 * Stands in for the GTK shell without a display. HeadlessApp runs posted work on one thread of its
 * own, hands emitted events to a sink under a lock, and records the first exit code for
 * wait_for_exit. HeadlessWindow only counts its shows and focuses. json_lines_sink prints each
 * event as one JSON line on standard output, and write_stdout_line's lock keeps lines from
 * different threads whole.
 */
#include "shell/headless_shell.h"

#include <cstdio>

#include "core/json_writer.h"

namespace zuvan {

Status HeadlessWindow::show() {
  std::lock_guard lock(mutex_);
  ++shows_;
  return {};
}

Status HeadlessWindow::set_focus() {
  std::lock_guard lock(mutex_);
  ++focuses_;
  return {};
}

int HeadlessWindow::shows() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

int HeadlessWindow::focuses() const {
  std::lock_guard lock(mutex_);
  return focuses_;
}

HeadlessApp::HeadlessApp(Sink sink) : sink_(std::move(sink)), ui_thread_([this] { ui_loop(); }) {}

// Setting stopping_ under the lock and then notifying wakes ui_loop, which still runs everything
// already queued before it returns, so the join also waits for that work.
HeadlessApp::~HeadlessApp() {
  {
    std::lock_guard lock(ui_mutex_);
    stopping_ = true;
  }
  ui_cv_.notify_all();
  ui_thread_.join();
}

void HeadlessApp::emit(std::string_view event, std::string payload_json) {
  // One emit at a time, so that the sink sees events in the order they were sent.
  std::lock_guard lock(emit_mutex_);
  if (sink_) sink_(event, payload_json);
}

void HeadlessApp::run_on_ui_thread(std::function<void()> work) {
  {
    std::lock_guard lock(ui_mutex_);
    ui_queue_.push_back(std::move(work));
  }
  ui_cv_.notify_all();
}

std::shared_ptr<Window> HeadlessApp::find_window(std::string_view label) {
  if (label == "main") return window_;
  return nullptr;
}

void HeadlessApp::exit(int code) {
  {
    std::lock_guard lock(ui_mutex_);
    // Only the first exit counts: later calls keep the code already set and only wake the waiters
    // again.
    if (!exit_code_) exit_code_ = code;
  }
  ui_cv_.notify_all();
}

std::optional<int> HeadlessApp::wait_for_exit(std::chrono::milliseconds limit) {
  std::unique_lock lock(ui_mutex_);
  // Returns none when no exit was asked for within `limit`.
  ui_cv_.wait_for(lock, limit, [this] { return exit_code_.has_value(); });
  return exit_code_;
}

void HeadlessApp::ui_loop() {
  std::unique_lock lock(ui_mutex_);
  while (true) {
    ui_cv_.wait(lock, [this] { return stopping_ || !ui_queue_.empty(); });
    if (ui_queue_.empty()) return;  // stopping, nothing left
    auto work = std::move(ui_queue_.front());
    ui_queue_.pop_front();
    // The lock is released while the work runs, so the work itself can queue more work or call
    // exit without deadlocking.
    lock.unlock();
    try {
      work();
    } catch (...) {
      // A failing closure ends only itself.
    }
    lock.lock();
  }
}

void write_stdout_line(std::string_view line) {
  static std::mutex stdout_mutex;
  std::lock_guard lock(stdout_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

HeadlessApp::Sink json_lines_sink() {
  return [](std::string_view event, const std::string& payload) {
    std::string line = "{\"event\":";
    json::append_string(line, event);
    line += ",\"payload\":";
    // An empty payload becomes null, so emit("ready", "") prints {"event":"ready","payload":null}.
    line += payload.empty() ? "null" : payload;
    line += "}";
    write_stdout_line(line);
  };
}

}  // namespace zuvan
