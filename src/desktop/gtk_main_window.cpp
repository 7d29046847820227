/*
 * Carries out window operations and queries for the shell on the GTK main thread. Operations are
 * posted through run and return at once with an empty Status. Queries go through query, which runs
 * directly on the UI thread and otherwise waits up to kQueryLimit for the posted answer. Sizes and
 * positions are converted between the callers' physical pixels and GTK's logical ones using the
 * widget's scale factor. note_placed records the window's frame under placed_mutex_ and wakes
 * wait_until_placed, which takes the frame afresh after the operations already posted.
 */
#include "desktop/gtk_main_window.h"

#include <algorithm>
#include <climits>
#include <future>

#include "desktop/gtk_shell.h"

namespace zuvan {

void GtkMainWindow::run(std::function<void(GtkWindow*)> op) {
  // With the shell gone nothing is posted, and the operation is skipped without an error.
  if (auto shell = shell_.lock()) {
    // The shell keeps this window record for its whole life; the GTK window may be gone by
    // the time the operation runs, and then takes no more operations.
    shell->run_on_ui_thread([shell, self = this, op = std::move(op)] {
      if (self->window_ != nullptr) op(GTK_WINDOW(self->window_));
    });
  }
}

Status GtkMainWindow::show() {
  run([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
  return {};
}

Status GtkMainWindow::hide() {
  run([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
  return {};
}

Status GtkMainWindow::set_focus() {
  run([this](GtkWindow* w) {
    if (!gtk_widget_get_visible(GTK_WIDGET(w))) return;  // focusing never shows a window
    gtk_window_present(w);
    // The web view takes the focus when it comes, if it is not there yet.
    if (web_view_ != nullptr) gtk_widget_grab_focus(web_view_);
  });
  return {};
}

Status GtkMainWindow::unminimize() {
  run([](GtkWindow* w) { gtk_window_deiconify(w); });
  return {};
}

Status GtkMainWindow::set_fullscreen(bool on) {
  run([on](GtkWindow* w) {
    if (on) {
      gtk_window_fullscreen(w);
    } else {
      gtk_window_unfullscreen(w);
    }
  });
  return {};
}

Status GtkMainWindow::set_maximized(bool on) {
  run([on](GtkWindow* w) {
    if (on) {
      gtk_window_maximize(w);
    } else {
      gtk_window_unmaximize(w);
    }
  });
  return {};
}

Status GtkMainWindow::set_decorations(bool on) {
  run([on](GtkWindow* w) { gtk_window_set_decorated(w, on); });
  return {};
}

Status GtkMainWindow::set_always_on_top(bool on) {
  run([on](GtkWindow* w) { gtk_window_set_keep_above(w, on); });
  return {};
}

Status GtkMainWindow::set_min_size(WindowSize logical) {
  run([logical](GtkWindow* w) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(logical.width);
    hints.min_height = static_cast<int>(logical.height);
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  });
  return {};
}

namespace {

// GTK speaks in logical pixels; the window's operations in physical ones.
int logical(std::int64_t physical, int scale) {
  // Integer division truncates: 1921 physical pixels at scale 2 give 960 logical. A scale under 1
  // counts as 1, and the clamp keeps very large values inside int.
  return static_cast<int>(
      std::clamp<std::int64_t>(physical / std::max(scale, 1), INT_MIN, INT_MAX));
}

std::uint32_t physical_size(int logical_size, int scale) {
  // Negative logical sizes count as 0; for example, 960 at scale 2 gives 1920.
  return static_cast<std::uint32_t>(std::max(logical_size, 0)) *
         static_cast<std::uint32_t>(std::max(scale, 1));
}

Monitor monitor_record(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // Reports the monitor's work area rather than its full geometry, converted to physical pixels.
  return Monitor{static_cast<double>(scale), area.x * scale, area.y * scale,
                 physical_size(area.width, scale), physical_size(area.height, scale)};
}

}  // namespace

Status GtkMainWindow::set_size(WindowSize physical) {
  run([physical](GtkWindow* w) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    // At least one logical pixel each way, even when the physical size rounds down to zero.
    gtk_window_resize(w, std::max(logical(physical.width, scale), 1),
                      std::max(logical(physical.height, scale), 1));
  });
  return {};
}

Status GtkMainWindow::set_position(WindowPosition physical) {
  run([physical](GtkWindow* w) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    gtk_window_move(w, logical(physical.x, scale), logical(physical.y, scale));
  });
  return {};
}

template <class T>
Result<T> GtkMainWindow::query(std::function<Result<T>(GtkWindow*)> q) {
  auto shell = shell_.lock();
  if (!shell) return error("no window");
  const auto ask = [this, q] {
    // The window may be destroyed between posting and running, which answers an error.
    return window_ != nullptr ? q(GTK_WINDOW(window_)) : Result<T>(error("no window"));
  };
  // On the UI thread a posted task could run only after this returns, so waiting would always time
  // out; it asks directly instead.
  if (shell->on_ui_thread()) return ask();
  // The promise is shared with the posted task, so an answer that arrives after the wait has given
  // up still has somewhere to go.
  auto answer = std::make_shared<std::promise<Result<T>>>();
  auto future = answer->get_future();
  shell->run_on_ui_thread([answer, ask] { answer->set_value(ask()); });
  if (future.wait_for(kQueryLimit) != std::future_status::ready) {
    return error("the window did not answer");
  }
  return future.get();
}

Result<WindowPosition> GtkMainWindow::outer_position() {
  return query<WindowPosition>([](GtkWindow* w) -> Result<WindowPosition> {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    return WindowPosition{x * scale, y * scale};
  });
}

Result<WindowSize> GtkMainWindow::inner_size() {
  return query<WindowSize>([](GtkWindow* w) -> Result<WindowSize> {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return WindowSize{physical_size(width, scale), physical_size(height, scale)};
  });
}

Result<std::optional<Monitor>> GtkMainWindow::current_monitor() {
  return query<std::optional<Monitor>>([](GtkWindow* w) -> Result<std::optional<Monitor>> {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w));
    // A window that is not realized has no monitor; that is an empty answer, not an error.
    if (gdk_window == nullptr) return std::optional<Monitor>();
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(w)), gdk_window);
    if (monitor == nullptr) return std::optional<Monitor>();
    return std::optional<Monitor>(monitor_record(monitor));
  });
}

Result<std::vector<Monitor>> GtkMainWindow::available_monitors() {
  return query<std::vector<Monitor>>([](GtkWindow* w) -> Result<std::vector<Monitor>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    std::vector<Monitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_record(gdk_display_get_monitor(display, i)));
    }
    return monitors;
  });
}

namespace {

// Where the window stands as the X server has it; none while it is not on screen.
std::optional<WindowFrame> frame_now(GtkWindow* w, bool maximized, bool fullscreen) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(w))) return std::nullopt;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(w, &x, &y);
  // A shown window's size is the one of the window manager's last configure.
  gtk_window_get_size(w, &width, &height);
  // Maximized and fullscreen come from the flags the caller passes, not from GTK.
  return WindowFrame{{x * scale, y * scale},
                     {physical_size(width, scale), physical_size(height, scale)},
                     maximized,
                     fullscreen};
}

}  // namespace

void GtkMainWindow::note_placed() {
  // With the window gone, the frame recorded last stays and no waiter is woken.
  if (window_ == nullptr) return;
  const auto now = frame_now(GTK_WINDOW(window_), maximized_.load(), fullscreen_.load());
  {
    std::lock_guard lock(placed_mutex_);
    placed_ = now;
  }
  // Notified after the lock is released, so woken waiters can take it at once.
  placed_changed_.notify_all();
}

std::optional<WindowFrame> GtkMainWindow::frame() {
  auto answer = query<std::optional<WindowFrame>>([this](GtkWindow* w) {
    return Result<std::optional<WindowFrame>>(frame_now(w, maximized_.load(), fullscreen_.load()));
  });
  // A failed or timed-out query reads the same as a window that is not on screen.
  return answer ? *answer : std::nullopt;
}

bool GtkMainWindow::wait_until_placed(const std::function<bool(const WindowFrame&)>& placed,
                                      std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto shell = shell_.lock();
  if (!shell) return false;
  // On the UI thread only the current frame can be checked, since waiting would block the loop
  // that delivers the window manager's answers.
  if (shell->on_ui_thread()) {
    const auto now = window_ != nullptr
                         ? frame_now(GTK_WINDOW(window_), maximized_.load(), fullscreen_.load())
                         : std::nullopt;
    return now && placed(*now);
  }
  // The operations asked before are carried out first; the window's place is then taken
  // afresh, and again at each answer of the window manager.
  auto refreshed = std::make_shared<std::promise<void>>();
  auto done = refreshed->get_future();
  shell->run_on_ui_thread([this, refreshed] {
    note_placed();
    refreshed->set_value();
  });
  // Both waits share one deadline, so limit bounds the whole call.
  if (done.wait_until(deadline) != std::future_status::ready) return false;
  std::unique_lock lock(placed_mutex_);
  // Woken at each note_placed; it returns false if the predicate has not held by the deadline.
  return placed_changed_.wait_until(lock, deadline,
                                    [&] { return placed_.has_value() && placed(*placed_); });
}

Status GtkMainWindow::set_launcher_progress(ProgressState state,
                                            std::optional<std::uint64_t> percent) {
  if (auto shell = shell_.lock()) {
    // Runs the shell's progress callback on the UI thread; with no callback set, nothing happens.
    shell->run_on_ui_thread([shell, state, percent] {
      if (shell->on_launcher_progress_) shell->on_launcher_progress_(state, percent);
    });
  }
  return {};
}

}  // namespace zuvan
