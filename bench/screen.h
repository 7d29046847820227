// What the X display shows, read back from the root window: small regions of the screen as
// colours, the root background set to a known colour, and keys typed as a user would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"

namespace zuvan::bench {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// Whether every channel of `a` is within `tolerance` of `b`'s.
bool near(Rgb a, Rgb b, int tolerance);

class Screen {
 public:
  // The display named by $DISPLAY.
  static Result<Screen> open();
  Screen(Screen&&) noexcept;
  Screen& operator=(Screen&&) noexcept;
  ~Screen();

  int width() const;
  int height() const;
  // The pixels of the `width` x `height` rectangle centred on (x, y), row by row, as they are
  // on screen now (whatever window covers them); none when it is not all on the screen.
  std::vector<Rgb> area(int x, int y, int width, int height) const;
  // Paints the root window (the screen where no window is) with `colour`.
  void set_background(Rgb colour);
  // Presses and releases the key named `keysym` (an X key name, "space") in the window that
  // has the keyboard focus.
  Status type_key(const std::string& keysym);
  // Moves the pointer to (x, y) on the screen, as a user's mouse would.
  void move_pointer(int x, int y);

 private:
  struct Display;
  explicit Screen(std::unique_ptr<Display> display);
  std::unique_ptr<Display> display_;
};

// The mean colour of some pixels.
Rgb mean(const std::vector<Rgb>& pixels);

}  // namespace zuvan::bench
