// The window's video surface with the real engine, in a real window: frames that the engine
// hands over while the GTK main thread is busy are each painted once it comes back, in order,
// none replaced unseen by the next (on a busy machine, the frames replaced before the main
// thread painted them were frames skipped on screen).
#include <gtest/gtest.h>

#include <memory>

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

class DesktopVideoSurface : public testing::DesktopTest {};

TEST_F(DesktopVideoSurface, TheLastFramesRenderedWhileTheWindowIsBusyAreEachPaintedLater) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 10));
  testing::sound_to_null_device(tmp.path());
  auto loaded = create_player_engine(tmp / "data", Settings{}, window_engine_profile());
  ASSERT_TRUE(loaded.engine.ok()) << loaded.engine.error();
  std::shared_ptr<EngineApi> engine = *loaded.engine;
  ASSERT_TRUE(engine_initialize(*engine));
  auto surface = MpvVideoSurface::create();
  ASSERT_TRUE(surface->attach(*engine));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* area = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  gtk_window_set_default_size(GTK_WINDOW(window), 320, 240);
  gtk_widget_show_all(window);
  surface->show_in(area);
  ASSERT_TRUE(engine_command(*engine, {"set", "pause", "yes"}));
  ASSERT_TRUE(engine_command(*engine, {"loadfile", (tmp / "clip.mp4").string()}));
  const auto settled = [&] {
    return surface->frames() > 0 &&
           surface->frames_painted() + surface->frames_dropped() == surface->frames();
  };
  // The clip's first picture (before it, the engine's empty window may have been painted).
  ASSERT_TRUE(pump_until([&] {
    return testing::property_number(*engine, "time-pos").has_value() &&
           engine_get_property_string(*engine, "video-params/w").has_value() && settled();
  })) << "the clip's first picture was not painted";
  const auto rendered = surface->frames(), painted = surface->frames_painted();

  // The main thread holds on (no GTK event is handled) while the engine steps one frame on:
  // it renders the next frame, and draws again as it pauses once more.
  const Status stepped = engine_command(*engine, {"frame-step"});
  ASSERT_TRUE(stepped) << stepped.error();
  ASSERT_TRUE(testing::wait_until([&] { return surface->frames() >= rendered + 2; }))
      << surface->frames() - rendered << " frames rendered after the step";
  ASSERT_TRUE(pump_until(settled));
  // The step may render a frame more (the engine draws again as it settles): the queue keeps
  // the last two, so at least two new frames were painted, one after the other.
  EXPECT_GE(surface->frames_painted() - painted, 2U)
      << "a frame was replaced before it was painted (" << surface->frames() - rendered
      << " rendered, " << surface->frames_dropped() << " dropped)";

  engine->destroy();
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace zuvan
