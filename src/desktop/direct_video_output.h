// Video frames put on the X display straight from the render thread, without the GTK main
// thread. Where the page over the video shows nothing (while a file plays with the controls
// hidden), what the window shows over the video area is the frame itself, and the render thread
// can put it there as soon as it is due: on a busy machine the main thread can come 100 ms late
// to a paint, while one thread that only renders and puts keeps time as a plain player does.
// The frames live in shared memory that the X server reads (MIT-SHM), so a put copies nothing
// in this process. The connection is an XCB one of its own: XCB is thread-safe and reports a
// request's error to its caller, where Xlib's errors go to GDK's handler for the whole process.
#pragma once

#include <gdk/gdk.h>

#include <cstdint>
#include <memory>
#include <string>

namespace zuvan {

// The name of `display` where it is an X11 one, else empty.
std::string x11_display_name(GdkDisplay* display);
// The X window of `window` where it has one of its own on X11, else 0.
std::uint32_t x11_window_id(GdkWindow* window);

class DirectVideoOutput {
 public:
  // Connects to the X display named `display` (as GDK's own connection names it). Null where
  // it cannot: no X display, no shared memory extension, or a server that lays out pixels
  // otherwise than the frames (32 bits per pixel of depth 24, least significant byte first).
  static std::shared_ptr<DirectVideoOutput> open(const std::string& display);
  ~DirectVideoOutput();
  DirectVideoOutput(const DirectVideoOutput&) = delete;
  DirectVideoOutput& operator=(const DirectVideoOutput&) = delete;

  // A frame buffer (CAIRO_FORMAT_RGB24) in memory shared with the X server; null where no
  // segment could be made or attached. The buffer keeps the output alive, and gives its segment
  // back when it is destroyed, on any thread.
  cairo_surface_t* new_buffer(int width, int height);
  // Whether `buffer` was made by new_buffer.
  static bool is_shared(cairo_surface_t* buffer);

  // Whether `window` has a visual whose pixels are laid out as the frames are (depth 24, red,
  // green and blue in the usual masks). Asked again whenever the window may have changed.
  bool window_takes_frames(std::uint32_t window);

  // Puts `buffer` (made by new_buffer) at (x, y) of `window`, and waits until the server has
  // drawn it, so that the buffer may be rendered into again and a paint sent afterwards on
  // another connection lands after it. False when the server refused it (the window is gone).
  bool put(std::uint32_t window, cairo_surface_t* buffer, int x, int y);

  struct Connection;

 private:
  explicit DirectVideoOutput(std::shared_ptr<Connection> connection);
  std::shared_ptr<Connection> connection_;
};

}  // namespace zuvan
