// The window's video surface with the real engine, in a real window: frames that the engine
// hands over while the GTK main thread is busy are each painted once it comes back, in order,
// none replaced unseen by the next (on a busy machine, the frames replaced before the main
// thread painted them were frames skipped on screen); and once the page over the video is
// known, frames reach the screen with the page over them while the main thread is busy, in
// no more buffers than that needs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/mpv_video_surface.h"
#include "engine/engine_api.h"
#include "engine/engine_calls.h"
#include "engine/engine_options.h"
#include "support/desktop.h"
#include "support/engine.h"
#include "support/media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using testing::pump_until;

class DesktopVideoSurface : public testing::DesktopTest {
 protected:
  // The engine paused on the first picture of a clip of the test picture (which changes from
  // frame to frame), painted by the surface in a window of its own.
  void open_paused_clip() {
    ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 10));
    testing::sound_to_null_device(tmp.path());
    auto loaded = create_player_engine(tmp / "data", Settings{}, window_engine_profile());
    ASSERT_TRUE(loaded.engine.ok()) << loaded.engine.error();
    engine = *loaded.engine;
    ASSERT_TRUE(engine_initialize(*engine));
    surface = MpvVideoSurface::create();
    ASSERT_TRUE(surface->attach(*engine));

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    area = gtk_drawing_area_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
    gtk_widget_show_all(window);
    surface->show_in(area);
    ASSERT_TRUE(engine_command(*engine, {"set", "pause", "yes"}));
    ASSERT_TRUE(engine_command(*engine, {"loadfile", (tmp / "clip.mp4").string()}));
    // The clip's first picture (before it, the engine's empty window may have been painted).
    ASSERT_TRUE(pump_until([&] {
      return testing::property_number(*engine, "time-pos").has_value() &&
             engine_get_property_string(*engine, "video-params/w").has_value() && settled();
    })) << "the clip's first picture was not painted";
  }

  // Steps `count` frames on while the main thread handles no GTK event, then lets the window
  // paint what waits.
  void step_while_busy(std::uint64_t count) {
    const auto rendered = surface->frames();
    for (std::uint64_t step = 1; step <= count; ++step) {
      ASSERT_TRUE(engine_command(*engine, {"frame-step"}));
      ASSERT_TRUE(testing::wait_until([&] { return surface->frames() >= rendered + step; }));
    }
    ASSERT_TRUE(pump_until([&] { return settled(); }));
  }

  // Steps a frame on, which the surface puts on the display without the window's paints (the
  // main thread handles no GTK event until then), then lets the window settle.
  void step_put_directly() {
    const auto rendered = surface->frames(), painted = surface->frames_painted();
    ASSERT_TRUE(engine_command(*engine, {"frame-step"}));
    ASSERT_TRUE(testing::wait_until([&] { return surface->frames() > rendered; }));
    ASSERT_TRUE(testing::wait_until([&] { return surface->frames_painted() > painted; }))
        << "the frame waits for the window's paint";
    ASSERT_TRUE(pump_until([&] { return settled(); }));
  }

  bool settled() const {
    return surface->frames() > 0 &&
           surface->frames_painted() + surface->frames_dropped() == surface->frames();
  }

  void TearDown() override {
    if (engine) engine->destroy();
    if (window != nullptr) gtk_widget_destroy(window);
  }

  testing::TempDir tmp;
  std::shared_ptr<EngineApi> engine;
  std::shared_ptr<MpvVideoSurface> surface;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
};

// What the window shows over the area, read from the X server, in the display's pixels (the
// area's times its scale); empty when it cannot be read.
std::optional<std::vector<std::uint32_t>> screen_of(GtkWidget* area) {
  // The toplevel's own window, as the X server holds it (the area is at its origin).
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(gtk_widget_get_toplevel(area)),
                                               0, 0, gtk_widget_get_allocated_width(area),
                                               gtk_widget_get_allocated_height(area));
  if (shot == nullptr) return std::nullopt;
  const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
  std::vector<std::uint32_t> pixels;
  const guchar* data = gdk_pixbuf_get_pixels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* p = data + y * stride + x * channels;
      pixels.push_back(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  g_object_unref(shot);
  return pixels;
}

TEST_F(DesktopVideoSurface, FramesReachTheScreenWithThePageOverThemWhileTheWindowIsBusy) {
  ASSERT_NO_FATAL_FAILURE(open_paused_clip());
  // The area in its own pixels, and in the display's (the page's picture and the screen's).
  const int own_width = gtk_widget_get_allocated_width(area);
  const int own_height = gtk_widget_get_allocated_height(area);
  const int scale = gtk_widget_get_scale_factor(area);
  const int width = own_width * scale, height = own_height * scale;
  // The page: opaque magenta over the left half of the area, transparent elsewhere.
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_set_device_scale(page, scale, scale);
  cairo_t* cr = cairo_create(page);
  cairo_set_source_rgb(cr, 1, 0, 1);
  cairo_rectangle(cr, 0, 0, own_width / 2, own_height);
  cairo_fill(cr);
  cairo_destroy(cr);
  const cairo_rectangle_int_t half{0, 0, own_width / 2, own_height};
  const int left_width = own_width / 2 * scale;  // the left half on the screen
  cairo_region_t* left = cairo_region_create_rectangle(&half);
  cairo_region_t* none = cairo_region_create();

  struct Case {
    const char* name;
    cairo_surface_t* page;          // null: something else covers the video
    const cairo_region_t* visible;  // where the page shows
    bool on_screen;                 // the new frame reaches the screen without the main thread
  };
  const Case cases[] = {
      {"a page that shows nothing", page, none, true},
      {"a page that shows its left half", page, left, true},
      {"the video covered by something else", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface->set_page(c.page, c.visible);
    ASSERT_TRUE(pump_until([&] { return settled(); }));
    const auto before = screen_of(area);
    ASSERT_TRUE(before.has_value());
    const auto rendered = surface->frames(), painted = surface->frames_painted();
    // The pixels in the columns [from, to) that differ from those before the step.
    const auto changed_in = [&](const std::vector<std::uint32_t>& now, int from, int to) {
      int count = 0;
      for (int y = 0; y < height; ++y) {
        for (int x = from; x < to; ++x) {
          const auto i = static_cast<std::size_t>(y * width + x);
          count += now[i] != (*before)[i] ? 1 : 0;
        }
      }
      return count;
    };

    // The main thread handles no GTK event from here on, while the engine steps a frame on.
    ASSERT_TRUE(engine_command(*engine, {"frame-step"}));
    ASSERT_TRUE(testing::wait_until([&] { return surface->frames() > rendered; }));
    if (c.on_screen) {
      ASSERT_TRUE(testing::wait_until([&] { return surface->frames_painted() > painted; }))
          << "the frame waits for the window's paint";
      // The frame counted may be the engine drawing the last one again (it does as it pauses,
      // later on a busy machine): the step's own frame comes after it, still without the main
      // thread. Its right half, never under the page, tells it.
      testing::wait_until([&] {
        const auto now = screen_of(area);
        return now && changed_in(*now, left_width, width) > 0;
      });
    }
    const auto after = screen_of(area);
    ASSERT_TRUE(after.has_value());
    const int changed_left = changed_in(*after, 0, left_width);
    const int changed_right = changed_in(*after, left_width, width);
    int magenta_left = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < left_width; ++x)
        magenta_left += (*after)[static_cast<std::size_t>(y * width + x)] == 0xff00ff ? 1 : 0;
    }
    // Where the page shows nothing the new frame shows; where it shows, the page over it.
    EXPECT_EQ(changed_right > 0, c.on_screen) << changed_right << " pixels changed on the right";
    if (c.visible == left) {
      EXPECT_EQ(magenta_left, left_width * height)
          << "of the left half's pixels, " << magenta_left << " show the page";
    } else {
      EXPECT_EQ(changed_left > 0, c.on_screen) << changed_left << " pixels changed on the left";
    }
    // Back to the window's own paints before the next case.
    ASSERT_TRUE(pump_until([&] { return settled(); }));
  }
  cairo_region_destroy(left);
  cairo_region_destroy(none);
  cairo_surface_destroy(page);
}

TEST_F(DesktopVideoSurface, TheLastFramesRenderedWhileTheWindowIsBusyAreEachPaintedLater) {
  ASSERT_NO_FATAL_FAILURE(open_paused_clip());
  const auto rendered = surface->frames(), painted = surface->frames_painted();

  // The main thread holds on (no GTK event is handled) while the engine steps two frames on,
  // one after the other: it renders each.
  for (std::uint64_t step = 1; step <= 2; ++step) {
    const Status stepped = engine_command(*engine, {"frame-step"});
    ASSERT_TRUE(stepped) << stepped.error();
    ASSERT_TRUE(testing::wait_until([&] { return surface->frames() >= rendered + step; }))
        << surface->frames() - rendered << " frames rendered after step " << step;
  }
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  // The engine may also draw a frame again as it pauses: the queue keeps the last two, so at
  // least two new frames were painted, one after the other.
  EXPECT_GE(surface->frames_painted() - painted, 2U)
      << "a frame was replaced before it was painted (" << surface->frames() - rendered
      << " rendered, " << surface->frames_dropped() << " dropped)";
}

// The segments of memory shared with the display that this process has attached, of `bytes`
// each (as /proc/self/maps lists them).
std::size_t shared_segments_of(std::size_t bytes) {
  std::ifstream maps("/proc/self/maps");
  std::size_t count = 0;
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/SYSV") == std::string::npos) continue;
    const auto dash = line.find('-');
    const auto space = line.find(' ', dash);
    const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
    const auto end = std::stoull(line.substr(dash + 1, space - dash - 1), nullptr, 16);
    count += end - start == bytes ? 1 : 0;
  }
  return count;
}

TEST_F(DesktopVideoSurface, FramesPutOnTheDisplayHoldOnlyTheBuffersTheyNeed) {
  ASSERT_NO_FATAL_FAILURE(open_paused_clip());
  // Frames painted by the window, two of them rendered at a time while its main thread was
  // busy, fill the surface's buffers in the process's own memory (the engine may draw a frame
  // again meanwhile, so that a round paints one frame at a time: another round then).
  for (int round = 0; round < 10 && surface->buffers_in_own_memory() < 3; ++round)
    ASSERT_NO_FATAL_FAILURE(step_while_busy(2));
  const std::size_t own_before = surface->buffers_in_own_memory();
  ASSERT_GE(own_before, 3U) << "the window's paints used fewer buffers than this test needs";

  // From here the frames are put on the display: each in memory shared with it. The frames and
  // the page's picture are in the display's pixels (the area's times its scale).
  const int own_width = gtk_widget_get_allocated_width(area);
  const int own_height = gtk_widget_get_allocated_height(area);
  const int scale = gtk_widget_get_scale_factor(area);
  const int width = own_width * scale, height = own_height * scale;
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_set_device_scale(page, scale, scale);
  cairo_region_t* none = cairo_region_create();
  surface->set_page(page, none);
  ASSERT_TRUE(pump_until([&] { return settled(); }));
  // The first frame after the page opens the way to the display; the window may paint it.
  const auto before_first = surface->frames();
  ASSERT_TRUE(engine_command(*engine, {"frame-step"}));
  ASSERT_TRUE(pump_until([&] { return surface->frames() > before_first && settled(); }));
  for (int i = 0; i < 4; ++i)
    ASSERT_NO_FATAL_FAILURE(step_put_directly());
  // The buffers of the window's paints are of no more use, also those not on top of the spares.
  EXPECT_EQ(surface->buffers_in_own_memory(), 0U) << "of " << own_before << " before";

  // Frames put directly need the one shown and the next; frames blended with the page a third,
  // and the page's picture, only while the page shows something. The buffers the frames
  // waiting for the window's paints needed are not held on.
  const auto page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t frame_bytes =
      (static_cast<std::size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)) *
           static_cast<std::size_t>(height) +
       page_size - 1) /
      page_size * page_size;
  // While something covers the video, frames wait for the window's paints again: two rendered
  // while its main thread is busy wait in buffers of their own.
  surface->set_page(nullptr, nullptr);
  ASSERT_NO_FATAL_FAILURE(step_while_busy(2));
  ASSERT_GE(shared_segments_of(frame_bytes), 3U) << "the window's paints used fewer buffers";

  const cairo_rectangle_int_t half{0, 0, own_width / 2, own_height};
  cairo_region_t* left = cairo_region_create_rectangle(&half);
  struct Case {
    const char* name;
    const cairo_region_t* visible;
    std::size_t shared, own;
  };
  const Case cases[] = {
      {"a page that shows nothing", none, 2, 0},
      {"a page that shows its left half", left, 3, 1},
      {"a page that shows nothing again", none, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface->set_page(page, c.visible);
    ASSERT_NO_FATAL_FAILURE(step_put_directly());
    EXPECT_EQ(shared_segments_of(frame_bytes), c.shared);
    EXPECT_EQ(surface->buffers_in_own_memory(), c.own);
  }
  cairo_region_destroy(left);
  cairo_region_destroy(none);
  cairo_surface_destroy(page);
}

}  // namespace
}  // namespace zuvan
