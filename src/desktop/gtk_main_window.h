// The main window's operations: a GtkOverlay holding the video surface (a drawing area) under
// the transparent web view. Any thread may ask: operations run on the UI thread in the order
// asked, and queries wait for its answer within a time limit.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "shell/app_handle.h"

namespace zuvan {

class GtkShell;

class GtkMainWindow final : public Window {
 public:
  ~GtkMainWindow() override;

  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status unminimize() override;
  Status set_fullscreen(bool on) override;
  Result<bool> is_fullscreen() override { return fullscreen_.load(); }
  Result<bool> is_maximized() override { return maximized_.load(); }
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
  std::optional<WindowFrame> frame() override;
  bool wait_until_placed(const std::function<bool(const WindowFrame&)>& placed,
                         std::chrono::milliseconds limit) override;
  Status set_launcher_progress(ProgressState state, std::optional<std::uint64_t> percent) override;

  GtkWidget* window() const { return window_; }
  GtkWidget* video_area() const { return video_; }
  GtkWidget* web_view() const { return web_view_; }  // a WebKitWebView, once built
  GtkWidget* backdrop() const { return backdrop_; }

  // The page takes the keys from now on: the keys held until now go to it, in the order they
  // came, as if they came now. Once; later calls do nothing. On the UI thread.
  void page_takes_keys();

 private:
  friend class GtkShell;
  std::weak_ptr<GtkShell> shell_;
  GtkWidget* window_ = nullptr;
  GtkWidget* video_ = nullptr;
  GtkWidget* web_view_ = nullptr;
  GtkWidget* backdrop_ = nullptr;  // over the video area until the page has drawn itself
  // Kept by the window's state events, so that any thread may ask.
  std::atomic<bool> fullscreen_{false};
  std::atomic<bool> maximized_{false};
  // The last size and position while neither maximised, full screen nor in mini mode.
  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool known = false;
  } normal_;
  // The keys typed before the page could act on them (it was not built, loading, or not yet
  // set up with the player's state), copies held in order until it takes them; at most
  // kHeldKeysLimit.
  std::vector<GdkEvent*> held_keys_;
  bool keys_to_page_ = false;
  // Holds a key press or release (a copy) while the page does not take keys yet: whether it
  // was held. On the UI thread.
  bool hold_key(const GdkEvent* event);
  // Where the window manager last placed the window, taken on the UI thread from each of its
  // answers (a configure or a state change) for the threads that wait for one.
  std::mutex placed_mutex_;
  std::condition_variable placed_changed_;
  std::optional<WindowFrame> placed_;
  // Takes the window's place as it stands now (on the UI thread) and tells the waiters.
  void note_placed();
  void run(std::function<void(GtkWindow*)> op);
  // Answers `q` on the UI thread (at once when called there); fails when the window is gone
  // or the UI thread does not answer within kQueryLimit.
  template <class T>
  Result<T> query(std::function<Result<T>(GtkWindow*)> q);
};

// The keys held before the page takes them: about a minute of typing, far more than the
// second or two before the page is ready; later ones are dropped.
inline constexpr std::size_t kHeldKeysLimit = 512;

// How long a window query from another thread waits for the UI thread.
inline constexpr auto kQueryLimit = std::chrono::seconds(5);

}  // namespace zuvan
