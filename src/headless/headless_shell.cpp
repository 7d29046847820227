/*
 * Gives the program a shell with no display. The window methods each take the window's mutex,
 * change its kept state and append the operation's name to a bounded log; its queries answer from
 * that state, or with the failure text a test set. The app passes events to its sink one at a time
 * and runs queued closures in order on its own UI thread. exit records a code that wait_for_exit
 * hands back. stop tears down in a fixed order: worker threads, then the UI thread's queue, then
 * the sink, then the managed states.
 */
#include "headless/headless_shell.h"

#include "core/caught.h"
#include "core/json_writer.h"
#include "headless/stdout_lines.h"

namespace zuvan {

// Callers already hold mutex_; record takes no lock of its own. With 1000 kept, the 1001st
// operation drops the oldest one.
void HeadlessWindow::record(std::string operation) {
  // The launcher's progress comes once a second while a file plays: a long run keeps only the
  // newest operations.
  if (operations_.size() >= kKeptOperations) operations_.pop_front();
  operations_.push_back(std::move(operation));
}

Status HeadlessWindow::show() {
  std::lock_guard lock(mutex_);
  visible_ = true;
  // Counts every call, even when the window is already visible.
  ++shows_;
  record("show");
  return {};
}

Status HeadlessWindow::hide() {
  std::lock_guard lock(mutex_);
  visible_ = false;
  record("hide");
  return {};
}

Status HeadlessWindow::set_focus() {
  std::lock_guard lock(mutex_);
  ++focuses_;
  record("focus");
  return {};
}

Status HeadlessWindow::unminimize() {
  std::lock_guard lock(mutex_);
  record("unminimize");
  return {};
}

Status HeadlessWindow::set_fullscreen(bool on) {
  std::lock_guard lock(mutex_);
  fullscreen_ = on;
  record(on ? "fullscreen on" : "fullscreen off");
  return {};
}

// Unlike the position and size queries, these never fail.
Result<bool> HeadlessWindow::is_fullscreen() {
  std::lock_guard lock(mutex_);
  return fullscreen_;
}

Result<bool> HeadlessWindow::is_maximized() {
  std::lock_guard lock(mutex_);
  return maximized_;
}

// Changes the state without adding to operations(), unlike set_maximized.
void HeadlessWindow::set_maximized_state(bool on) {
  std::lock_guard lock(mutex_);
  maximized_ = on;
}

Status HeadlessWindow::set_maximized(bool on) {
  std::lock_guard lock(mutex_);
  maximized_ = on;
  record(on ? "maximize" : "unmaximize");
  return {};
}

Status HeadlessWindow::set_decorations(bool on) {
  std::lock_guard lock(mutex_);
  decorated_ = on;
  record(on ? "decorations on" : "decorations off");
  return {};
}

Status HeadlessWindow::set_always_on_top(bool on) {
  std::lock_guard lock(mutex_);
  on_top_ = on;
  record(on ? "always on top on" : "always on top off");
  return {};
}

namespace {

std::string size_text(WindowSize s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

}  // namespace

Status HeadlessWindow::set_min_size(WindowSize logical) {
  std::lock_guard lock(mutex_);
  min_size_ = logical;
  record("min size " + size_text(logical));
  return {};
}

Status HeadlessWindow::set_size(WindowSize physical) {
  std::lock_guard lock(mutex_);
  size_ = physical;
  record("size " + size_text(physical));
  return {};
}

Status HeadlessWindow::set_position(WindowPosition physical) {
  std::lock_guard lock(mutex_);
  position_ = physical;
  record("position " + std::to_string(physical.x) + "," + std::to_string(physical.y));
  return {};
}

Result<WindowPosition> HeadlessWindow::outer_position() {
  std::lock_guard lock(mutex_);
  // The set failure text affects only this query and inner_size.
  if (query_failure_) return error(*query_failure_);
  return position_;
}

Result<WindowSize> HeadlessWindow::inner_size() {
  std::lock_guard lock(mutex_);
  if (query_failure_) return error(*query_failure_);
  return size_;
}

Result<std::optional<Monitor>> HeadlessWindow::current_monitor() {
  std::lock_guard lock(mutex_);
  // An index past the list counts as no monitor: current 2 with two monitors gives none.
  if (!current_monitor_ || *current_monitor_ >= monitors_.size()) {
    return std::optional<Monitor>();
  }
  return std::optional<Monitor>(monitors_[*current_monitor_]);
}

Result<std::vector<Monitor>> HeadlessWindow::available_monitors() {
  std::lock_guard lock(mutex_);
  return monitors_;
}

Status HeadlessWindow::set_launcher_progress(ProgressState state,
                                             std::optional<std::uint64_t> percent) {
  std::lock_guard lock(mutex_);
  std::string text = "progress ";
  // Any state other than Normal and Paused is written as "none"; Paused with 25 gives "progress
  // paused 25".
  text += state == ProgressState::Normal   ? "normal"
          : state == ProgressState::Paused ? "paused"
                                           : "none";
  if (percent) text += " " + std::to_string(*percent);
  record(std::move(text));
  return {};
}

void HeadlessWindow::set_monitors(std::vector<Monitor> monitors,
                                  std::optional<std::size_t> current) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
  current_monitor_ = current;
}

void HeadlessWindow::fail_geometry_queries(std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  query_failure_ = std::move(text);
}

WindowPosition HeadlessWindow::position() const {
  std::lock_guard lock(mutex_);
  return position_;
}

WindowSize HeadlessWindow::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

bool HeadlessWindow::decorated() const {
  std::lock_guard lock(mutex_);
  return decorated_;
}

bool HeadlessWindow::always_on_top() const {
  std::lock_guard lock(mutex_);
  return on_top_;
}

WindowSize HeadlessWindow::min_size() const {
  std::lock_guard lock(mutex_);
  return min_size_;
}

int HeadlessWindow::shows() const {
  std::lock_guard lock(mutex_);
  return shows_;
}

int HeadlessWindow::focuses() const {
  std::lock_guard lock(mutex_);
  return focuses_;
}

std::vector<std::string> HeadlessWindow::operations() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so the caller reads a snapshot.
  return {operations_.begin(), operations_.end()};
}

// ui_thread_ is declared after the mutex, condition variable, queue and flag that ui_loop uses, so
// they are built before the loop starts.
HeadlessApp::HeadlessApp(Sink sink) : sink_(std::move(sink)), ui_thread_([this] { ui_loop(); }) {}

HeadlessApp::~HeadlessApp() {
  stop();
}

void HeadlessApp::stop() {
  // The shell's threads end first, so whatever they queued is already in the queue; the UI loop
  // runs it all before it returns.
  threads_.stop_and_join();
  {
    std::lock_guard lock(ui_mutex_);
    stopping_ = true;
  }
  ui_cv_.notify_all();
  if (ui_thread_.joinable()) {
    // Stopped from a closure of its own queue: the loop ends after it, by itself.
    if (ui_thread_.get_id() == std::this_thread::get_id()) {
      // Joining its own thread would throw std::system_error.
      ui_thread_.detach();
    } else {
      ui_thread_.join();
    }
  }
  {
    // Whoever gave the sink may take it away now: nothing reaches it any more.
    std::lock_guard lock(emit_mutex_);
    // Closed only after the UI thread ends, so events from the last closures still reach the sink.
    sink_closed_ = true;
  }
  // The player's state holds this shell too: letting go of the states lets both go.
  states_.player.set(nullptr);
  states_.mini.set(nullptr);
  states_.edit.set(nullptr);
}

void HeadlessApp::emit(std::string_view event, std::string payload_json) {
  // One emit at a time, so that the sink sees events in the order they were sent.
  std::lock_guard lock(emit_mutex_);
  // With an empty sink, events are dropped.
  if (sink_ && !sink_closed_) sink_(event, payload_json);
}

void HeadlessApp::run_on_ui_thread(std::function<void()> work) {
  {
    std::lock_guard lock(ui_mutex_);
    ui_queue_.push_back(std::move(work));
  }
  // The condition variable is shared with wait_for_exit; each waiter checks its own condition
  // again.
  ui_cv_.notify_all();
}

std::shared_ptr<Window> HeadlessApp::find_window(std::string_view label) {
  // Any label other than "main" gives null.
  if (label == "main") return window_;
  return nullptr;
}

void HeadlessApp::exit(int code) {
  {
    std::lock_guard lock(ui_mutex_);
    // The first code wins: exit(0) then exit(1) keeps 0.
    if (!exit_code_) exit_code_ = code;
  }
  ui_cv_.notify_all();
}

std::optional<int> HeadlessApp::wait_for_exit(std::chrono::milliseconds limit) {
  std::unique_lock lock(ui_mutex_);
  // Returns at once when a code is already set, and none when the limit passes first.
  ui_cv_.wait_for(lock, limit, [this] { return exit_code_.has_value(); });
  return exit_code_;
}

void HeadlessApp::ui_loop() {
  std::unique_lock lock(ui_mutex_);
  while (true) {
    // Once stopping, the loop still runs the queue empty and returns only then.
    ui_cv_.wait(lock, [this] { return stopping_ || !ui_queue_.empty(); });
    if (ui_queue_.empty()) return;  // stopping, nothing left
    auto work = std::move(ui_queue_.front());
    ui_queue_.pop_front();
    // Unlocked while the closure runs, so it may queue more work, call exit or call stop without
    // deadlock.
    lock.unlock();
    try {
      work();
    } catch (...) {
      // A failing closure ends only itself.
      log_caught("a closure of the UI queue failed");
    }
    lock.lock();
  }
}

HeadlessApp::Sink json_lines_sink() {
  return [](std::string_view event, const std::string& payload) {
    std::string line = "{\"event\":";
    json::append_string(line, event);
    line += ",\"payload\":";
    // An empty payload becomes null; any other payload goes in as it is, so it must already be
    // JSON text: emit("x", "") writes {"event":"x","payload":null}.
    line += payload.empty() ? "null" : payload;
    line += "}";
    write_stdout_line(line);
  };
}

}  // namespace zuvan
