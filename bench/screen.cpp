/*
 * Implements Screen on Xlib. open() connects to the $DISPLAY server, requires a TrueColor visual
 * and the XTEST extension, and hands a filled Display to the private constructor. The other
 * methods read the root window with XGetImage, repaint its background, and fake key and pointer
 * events through XTEST, ending with XSync so the server has handled the requests before they
 * return. Display converts raw pixel values to 8-bit Rgb and back using the visual's channel
 * masks.
 */
#include "screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// Xlib's own name for int; this file means zuvan::Status by it.
#undef Status

#include <bit>
#include <cstdlib>

namespace zuvan::bench {

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

Rgb mean(const std::vector<Rgb>& pixels) {
  if (pixels.empty()) return {};
  long r = 0, g = 0, b = 0;
  for (const Rgb& p : pixels) {
    r += p.r;
    g += p.g;
    b += p.b;
  }
  // Integer division truncates: reds of 10 and 11 average to 10.
  const long n = static_cast<long>(pixels.size());
  return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

struct Screen::Display {
  ::Display* x = nullptr;
  Window root = 0;
  Visual* visual = nullptr;
  int width = 0, height = 0;

  ~Display() {
    if (x != nullptr) XCloseDisplay(x);
  }

  // One 8-bit channel of a pixel, by its mask in the visual.
  static int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    // Scales the channel's bits to 0..255: a mask 0xF800 gives shift 11 and max 31, so a raw 31
    // becomes 255 and a raw 16 becomes 131.
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
  }
  Rgb colour(unsigned long pixel) const {
    return {channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
            channel(pixel, visual->blue_mask)};
  }
  unsigned long pixel(Rgb c) const {
    const auto part = [](int value, unsigned long mask) {
      const int shift = std::countr_zero(mask);
      // The inverse of channel, also truncating: 128 under a 31-level mask gives 15. The final &
      // mask keeps a value above 255 from spilling into the neighbouring channel.
      return ((static_cast<unsigned long>(value) * (mask >> shift) / 255) << shift) & mask;
    };
    return part(c.r, visual->red_mask) | part(c.g, visual->green_mask) |
           part(c.b, visual->blue_mask);
  }
};

Screen::Screen(std::unique_ptr<Display> display) : display_(std::move(display)) {}
Screen::Screen(Screen&&) noexcept = default;
Screen& Screen::operator=(Screen&&) noexcept = default;
Screen::~Screen() = default;

Result<Screen> Screen::open() {
  auto d = std::make_unique<Display>();
  d->x = XOpenDisplay(nullptr);
  // On this and the later error returns, d's destructor closes any connection already opened.
  if (d->x == nullptr) return error("no X display (is $DISPLAY set?)");
  const int screen = DefaultScreen(d->x);
  d->root = RootWindow(d->x, screen);
  d->visual = DefaultVisual(d->x, screen);
  if (d->visual->c_class != TrueColor) return error("the display's visual is not true colour");
  d->width = DisplayWidth(d->x, screen);
  d->height = DisplayHeight(d->x, screen);
  int event = 0, err = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d->x, &event, &err, &major, &minor)) {
    return error("the display has no XTEST extension");
  }
  return Screen(std::move(d));
}

int Screen::width() const {
  return display_->width;
}

int Screen::height() const {
  return display_->height;
}

std::vector<Rgb> Screen::area(int x, int y, int width, int height) const {
  std::vector<Rgb> pixels;
  // The rectangle is centred, so x = 100 with width 51 gives left = 75; any part off the screen
  // yields an empty vector, which callers read as nothing seen.
  const int left = x - width / 2, top = y - height / 2;
  if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > display_->width ||
      top + height > display_->height) {
    return pixels;
  }
  XImage* image = XGetImage(display_->x, display_->root, left, top, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col)
      pixels.push_back(display_->colour(XGetPixel(image, col, row)));
  }
  // The pixels are already copied into Rgb values, so the image can be freed here.
  XDestroyImage(image);
  return pixels;
}

void Screen::set_background(Rgb colour) {
  XSetWindowBackground(display_->x, display_->root, display_->pixel(colour));
  XClearWindow(display_->x, display_->root);
  XSync(display_->x, False);
}

Status Screen::type_key(const std::string& keysym) {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  // An unknown name and a keysym with no key on this keyboard map both end as code 0.
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_->x, sym);
  if (code == 0) return error("no key for \"" + keysym + "\" on this display");
  // A press followed by a release, so no key is left held down.
  XTestFakeKeyEvent(display_->x, code, True, CurrentTime);
  XTestFakeKeyEvent(display_->x, code, False, CurrentTime);
  XSync(display_->x, False);
  return Status::success();
}

void Screen::move_pointer(int x, int y) {
  // Coordinates are absolute on the default screen, not relative to the pointer's current place.
  XTestFakeMotionEvent(display_->x, DefaultScreen(display_->x), x, y, CurrentTime);
  XSync(display_->x, False);
}

}  // namespace zuvan::bench
