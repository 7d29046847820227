// The page over the video in the real window: after each panel, the save dialog, a menu and
// edit mode open and close, paused and playing, what the X screen shows is WebKit's own
// snapshot of the page over the picture, nothing more (no pixel of what the page drew before
// and no longer draws). The clip is one flat colour at the window's shape, so that the picture
// under the page is that colour everywhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/numbers.h"
#include "support/edit_window.h"
#include "support/engine.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using testing::js_text;
using testing::page_call;
using testing::pump_until;

// The window's size and the clip's, of the same shape: the picture fills the window.
constexpr int kWidth = 960, kHeight = 600;
constexpr char kClipPicture[] = "color=c=0x40a0e0:size=320x200:rate=25";
// A pixel differs when a channel is off by more than this (rounding of the blend).
constexpr int kTolerance = 24;
// At most this many pixels of the window's own may differ: none should, but the caret of a
// focused field may be in one picture and not in the other, and while the clip plays the seek
// bar's fill may have moved on between the two.
constexpr int kAllowed = 64;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// WebKit's snapshot of the visible page on a transparent background; null on failure.
cairo_surface_t* page_snapshot(WebKitWebView* view) {
  struct Outcome {
    bool done = false;
    cairo_surface_t* surface = nullptr;
  } outcome;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
      static_cast<WebKitSnapshotOptions>(WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND |
                                         WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING),
      nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* e = nullptr;
        out->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &e);
        if (e != nullptr) g_error_free(e);
        out->done = true;
      },
      &outcome);
  testing::pump_until([&] { return outcome.done; });
  return outcome.surface;
}

// The premultiplied pixel of an ARGB32 image at (x, y): alpha, red, green, blue.
struct Argb {
  int a, r, g, b;
};
Argb pixel_at(cairo_surface_t* image, int x, int y) {
  const auto* row = reinterpret_cast<const std::uint32_t*>(
      cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image));
  const std::uint32_t p = row[x];
  return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xff),
          static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}

class DesktopPageLayer : public testing::EditWindowTest {
 protected:
  // The pixels of the display that may differ: kAllowed of the window's own.
  int allowed() {
    const int scale = gtk_widget_get_scale_factor(main->window());
    return kAllowed * scale * scale;
  }

  // The screen and the page now: how many pixels of the window differ from the snapshot over
  // `under`; -1 when either picture could not be had. Where they differ by more than allowed,
  // both are written to test-output/ under `name`.
  int differing_pixels(const std::string& name) {
    GdkPixbuf* screen = testing::capture_window(main->window());
    cairo_surface_t* page = page_snapshot(view());
    int count = -1;
    if (screen != nullptr && page != nullptr &&
        cairo_surface_get_type(page) == CAIRO_SURFACE_TYPE_IMAGE &&
        cairo_image_surface_get_width(page) == gdk_pixbuf_get_width(screen) &&
        cairo_image_surface_get_height(page) == gdk_pixbuf_get_height(screen)) {
      cairo_surface_flush(page);
      count = 0;
      const int stride = gdk_pixbuf_get_rowstride(screen);
      const int channels = gdk_pixbuf_get_n_channels(screen);
      const guchar* pixels = gdk_pixbuf_get_pixels(screen);
      for (int y = 0; y < gdk_pixbuf_get_height(screen); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(screen); ++x) {
          const guchar* s = pixels + y * stride + x * channels;
          const Argb p = pixel_at(page, x, y);
          const auto over = [&](int top, int bottom) { return top + bottom * (255 - p.a) / 255; };
          if (std::abs(s[0] - over(p.r, under.r)) > kTolerance ||
              std::abs(s[1] - over(p.g, under.g)) > kTolerance ||
              std::abs(s[2] - over(p.b, under.b)) > kTolerance) {
            ++count;
          }
        }
      }
      if (count > allowed()) {
        testing::save_window(main->window(), "page-layer-" + name + "-screen");
        const std::string path =
            std::string(ZUVAN_TEST_OUTPUT_DIR) + "/page-layer-" + name + "-page.png";
        cairo_surface_write_to_png(page, path.c_str());
      }
    }
    if (screen != nullptr) g_object_unref(screen);
    if (page != nullptr) cairo_surface_destroy(page);
    return count;
  }

  // Waits until the window shows the page over the picture.
  void shows_the_page(const std::string& name) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(testing::page_at_rest(view()));
    int differing = -1;
    ASSERT_TRUE(pump_until([&] {
      differing = differing_pixels(name);
      return differing >= 0 && differing <= allowed();
    })) << differing
        << " pixels of the window are not the page over the picture after " << name
        << " (test-output/page-layer-" << name << "-*.png)";
  }

  // Plays `clip` in the window at kWidth x kHeight of its own pixels (the page's too, unless
  // WebKit zooms it with the text's DPI: GDK_DPI_SCALE), once the page has that shape.
  void start_at_size(const std::filesystem::path& clip) {
    testing::sound_to_null_device(tmp.path());
    start_playing(tmp / "data", clip.string());
    ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));
    gtk_window_resize(GTK_WINDOW(main->window()), kWidth, kHeight);
    ASSERT_TRUE(pump_until([&] { return page_fills(kWidth, kHeight); }))
        << page_call(view(), "return [innerWidth, innerHeight];");
  }

  // The clip's colour as the window shows it: at the middle of the page's widest transparent
  // row, where the page draws nothing. Both pictures are in the display's pixels, the window's
  // scale times its own.
  void measure_the_picture() {
    cairo_surface_t* page = page_snapshot(view());
    GdkPixbuf* screen = testing::capture_window(main->window());
    ASSERT_TRUE(page != nullptr && screen != nullptr);
    cairo_surface_flush(page);
    const int scale = gtk_widget_get_scale_factor(main->window());
    const int width = kWidth * scale, height = kHeight * scale;
    ASSERT_EQ(gdk_pixbuf_get_width(screen), width);
    bool found = false;
    for (int y = height / 2; y < height && !found; ++y) {
      if (pixel_at(page, width / 2, y).a != 0) continue;
      const guchar* s = gdk_pixbuf_get_pixels(screen) + y * gdk_pixbuf_get_rowstride(screen) +
                        width / 2 * gdk_pixbuf_get_n_channels(screen);
      under = {s[0], s[1], s[2]};
      found = true;
    }
    g_object_unref(screen);
    cairo_surface_destroy(page);
    ASSERT_TRUE(found) << "the page covers the whole middle column";
  }

  // One change of the page: what the user does, and the page's condition (JavaScript) that
  // tells it is done.
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* until;
  };

  std::function<void()> keys(const char* keys) {
    return [this, keys] { press_keys(keys); };
  }
  std::function<void()> clicks(const char* selector, const char* text = "") {
    return [this, selector, text] {
      ASSERT_TRUE(pump_until([&] { return testing::click(view(), selector, text); }))
          << selector << " " << text;
    };
  }

  Rgb under;
  testing::TempDir tmp;
};

TEST_F(DesktopPageLayer, TheWindowShowsWhatThePageDrawsAfterEachPanelDialogMenuAndBar) {
  // Long enough not to end while it plays through the steps, however slowly they go (a busy
  // machine, a window at twice the scale).
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 120, "", kClipPicture));
  ASSERT_NO_FATAL_FAILURE(start_at_size(tmp / "clip.mp4"));
  ASSERT_TRUE(pump_until([&] { return click(".controls button[aria-label=\"Pause (Space)\"]"); }));
  ASSERT_TRUE(testing::page_at_rest(view()));
  ASSERT_NO_FATAL_FAILURE(measure_the_picture());
  shows_the_page("start");

  const char* subtitles = ".controls button[aria-label=\"Subtitles (C)\"]";
  const char* no_box = "!document.querySelector('[role=dialog]')";
  const Step steps[] = {
      {"shortcuts-open", keys("question"), "document.querySelector('.shortcuts')"},
      {"shortcuts-closed", keys("Escape"), no_box},
      {"info-open", keys("i"),
       "document.querySelector('[aria-label=\"File info and open speed\"]')"},
      {"info-closed", keys("Escape"), no_box},
      {"settings-open", keys("ctrl+comma"), "document.querySelector('[aria-label=Settings]')"},
      {"settings-closed", keys("Escape"), no_box},
      {"menu-open", clicks(subtitles), "document.querySelector('.menu')"},
      {"menu-closed", keys("Escape"), "!document.querySelector('.menu')"},
      {"sub-style-open",
       [&] {
         clicks(subtitles)();
         clicks(".menu .item", "Subtitle style")();
       },
       "document.querySelector('[aria-label=\"Subtitle style\"]')"},
      {"sub-style-closed", keys("Escape"), no_box},
      // Playing, the video's frames reach the screen past the window's paints, with the page
      // over them: the page's changes must show there alike.
      {"playing", clicks(".controls button[aria-label=\"Play (Space)\"]"),
       "document.querySelector('.controls button[aria-label=\"Pause (Space)\"]')"},
      {"info-open-playing", keys("i"),
       "document.querySelector('[aria-label=\"File info and open speed\"]')"},
      {"info-closed-playing", keys("Escape"), no_box},
      {"paused-again", clicks(".controls button[aria-label=\"Pause (Space)\"]"),
       "document.querySelector('.controls button[aria-label=\"Play (Space)\"]')"},
      {"edit-on", keys("e"), "document.querySelector('.edit-bar')"},
      {"edit-off", keys("e"), "!document.querySelector('.edit-bar')"},
      {"edit-again", keys("e"), "document.querySelector('.edit-bar .time .dim')"},
      {"part-marked", [this] { mark(4, 8); }, "true"},
      {"save-open",
       clicks(".edit-bar button[aria-label=\"Save the edited video as a new file (the original is "
              "never changed)\"]"),
       "document.querySelector('.save-dialog')"},
      {"save-sound-tab", clicks(".save-tabs [role=tab]", "Sound only"),
       "document.querySelector('[role=tab][aria-selected=true]')?.textContent.includes('Sound')"},
      {"save-started", clicks(".save-dialog .primary"), "!document.querySelector('.save-dialog')"},
      {"saved", [] {}, "!document.querySelector('.job')"},
      {"toast-gone", [] {}, "!document.querySelector('.toast')"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_NO_FATAL_FAILURE(step.act());
    ASSERT_TRUE(pump_until([&] {
      return page_call(view(), std::string("return Boolean(") + step.until + ");") == "true";
    })) << step.until
        << "; the page's messages: "
        << page_call(view(),
                     "return [...document.querySelectorAll('.toast, .job')]"
                     ".map((e) => e.textContent.trim());");
    ASSERT_NO_FATAL_FAILURE(shows_the_page(step.name));
  }
  bool sound_saved = false;
  for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
    sound_saved = sound_saved || entry.path().extension() == ".m4a";
  EXPECT_TRUE(sound_saved) << "the save made no sound file";
  stop_engine();
}

// While the clip plays, the screen follows the player as the page does: the read-out and the
// seek bar's fill as the seconds pass (the pointer rests on the bar, which keeps it up), the
// play button after Space, the shortcuts panel whole over the paused picture. At every scale of
// the window (GDK_SCALE), where WebKit's snapshots come in the display's pixels.
TEST_F(DesktopPageLayer, TheScreenFollowsTheReadOutTheSeekBarAndThePlayButtonWhilePlaying) {
  // Long enough not to end before Space, however slowly the steps go: on a busy machine at
  // twice the scale the page was ready with the clip 18 s in, and a look at the screen while it
  // plays took 20 s. Space on an ended clip plays it again instead of pausing it.
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 120, "", kClipPicture));
  ASSERT_NO_FATAL_FAILURE(start_at_size(tmp / "clip.mp4"));
  ASSERT_NO_FATAL_FAILURE(measure_the_picture());
  ASSERT_TRUE(pump_until([&] { return pointer_move(".controls .volnum"); }));
  // The seconds are counted from where the engine is once the bar is up: the clip may be well
  // under way by then, and a read-out that stood still would not reach them.
  const auto from = testing::property_number(*player->engine, "time-pos");
  ASSERT_TRUE(from.has_value());
  // The bar holds its read-out while it is hidden, and shows while the pointer moves over it: a
  // move the page did not see (made while the bar was still coming up) would let it hide, so
  // the pointer goes on moving between two of its items while the seconds are waited for.
  int moves = 0;
  for (const int second : {2, 4}) {
    const std::string name = "played-" + std::to_string(second) + "s";
    SCOPED_TRACE(name);
    ASSERT_TRUE(pump_until([&] {
      pointer_move(++moves % 2 == 0 ? ".controls .volnum" : ".controls .time");
      return page_call(view(),
                       "const [m, s] = document.querySelector('.controls .time').firstChild"
                       ".textContent.trim().split(':').map(Number); return m * 60 + s >= " +
                           numbers::fixed_decimals(*from + second, 3) + ";") == "true";
    })) << text(".controls .time")
        << " from " << *from << " s";
    ASSERT_NO_FATAL_FAILURE(shows_the_page(name));
  }
  ASSERT_EQ(
      page_call(
          view(),
          "return document.querySelector('.controls button.play')?.getAttribute('aria-label');"),
      "\"Pause (Space)\"")
      << "the clip is no longer playing: " << text(".controls .time");
  press_keys("space");
  ASSERT_TRUE(pump_until([&] {
    return page_call(view(),
                     "return Boolean(document.querySelector('.controls "
                     "button[aria-label=\"Play (Space)\"]'));") == "true";
  }));
  ASSERT_NO_FATAL_FAILURE(shows_the_page("paused-by-space"));
  press_keys("question");
  ASSERT_TRUE(pump_until([&] {
    return page_call(view(), "return Boolean(document.querySelector('.shortcuts'));") == "true";
  }));
  ASSERT_NO_FATAL_FAILURE(shows_the_page("shortcuts-over-the-pause"));
  stop_engine();
}

}  // namespace
}  // namespace zuvan
