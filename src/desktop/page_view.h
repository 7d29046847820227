// The page's web view as the shell sees it. The web view's code, and WebKit with it, is in a
// module of the program's own (zuvan-page.so, desktop/page_module.h), loaded when the page is
// built: a program that linked WebKit would load its hundred-odd libraries before main, ahead
// of the first picture. The module takes from the program only what this setup hands it, so
// that it holds no copy of the program's state (settings, loggers, lock ranks).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/assets.h"

namespace zuvan {

// The answer to one call of the page, sent back to the page. Called at most once, on the UI
// thread; an answer never sent keeps the call's resources.
using PageReply = std::function<void(const std::string& answer_json)>;

struct PageViewSetup {
  // Sent with every HTML document of the page.
  std::string content_security_policy;
  // Injected at document start into the top frame of the page's own origin.
  std::string bridge_script;
  // The page's files by their path under its origin (desktop/assets.h); on the UI thread.
  std::function<std::optional<ServedAsset>(std::string_view path)> serve;
  // Paint without hardware acceleration (OpenGL renders in software here: desktop/
  // page_rendering.h); else WebKit's own choice stays.
  bool software_painting = false;
  // The page's console messages on the standard output (for developers).
  bool console_to_stdout = false;
  // A call of the page (the text it posted, "" when it was no string), with its reply; on the
  // UI thread.
  std::function<void(std::string message, PageReply reply)> on_call;
  // Once, on the UI thread, after the page has first painted a visible pixel.
  std::function<void()> on_first_paint;
  // After each change of the page, on the UI thread: its picture and the parts of it that show
  // (webview/page_layer.h); answers whether the video surface puts the page on the screen
  // itself, past GTK's paints.
  std::function<bool(cairo_surface_t* picture, const cairo_region_t* visible)> on_change;
};

// One web view, transparent, that loads only the page's own origin and paints over the video
// only where the page shows something (its widget must be put in a GtkOverlay above it).
class PageView {
 public:
  virtual ~PageView() = default;
  // The web view's widget, which its container owns: gone with the window.
  virtual GtkWidget* widget() const = 0;
  // Starts loading `address`.
  virtual void open(const std::string& address) = 0;
  // The address of the document shown now ("" before any).
  virtual std::string address() const = 0;
  // Calls the page's window.__ZUVAN__.deliver(event, payload), both given as arguments.
  virtual void deliver(const std::string& event, const std::string& payload) = 0;
};

// The module's entry point, looked up by this name: a new web view, owned by the caller. On the
// UI thread, after gtk_init.
using NewPageView = PageView* (*)(PageViewSetup setup);
inline constexpr const char* kNewPageViewEntry = "zuvan_new_page_view";

}  // namespace zuvan
