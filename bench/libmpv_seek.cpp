// Seek times of bare libmpv (video and sound outputs "null", every other option at its
// default), the reference for the player's own seeks:
//   libmpv_seek FILE POSITION...
// The file plays until its first picture, is paused, then each seek of the plan (see
// seek_plan.h) is timed from the command to the engine's playback-restart event; playing
// again for the seeks made while playing.
#include <mpv/client.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "seek_plan.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;
using Clock = std::chrono::steady_clock;

// Waits for the next event `wanted`; a file that fails to play or a minute without it fails.
Status wait_for(mpv_handle* mpv, mpv_event_id wanted) {
  const auto until = Clock::now() + std::chrono::minutes(1);
  while (Clock::now() < until) {
    const mpv_event* e = mpv_wait_event(mpv, 1.0);
    if (e->event_id == wanted) return Status::success();
    if (e->event_id == MPV_EVENT_SHUTDOWN) return error("the engine shut down");
    if (e->event_id == MPV_EVENT_END_FILE) {
      const auto* end = static_cast<const mpv_event_end_file*>(e->data);
      if (end->reason == MPV_END_FILE_REASON_ERROR) {
        return error(std::string("the file did not play: ") + mpv_error_string(end->error));
      }
    }
  }
  return error(std::string("no ") + mpv_event_name(wanted) + " within a minute");
}

Status check(int code, const std::string& what) {
  if (code >= 0) return Status::success();
  return error(what + ": " + mpv_error_string(code));
}

Status run(mpv_handle* mpv, const std::string& file, const std::vector<Seek>& plan) {
  ZUVAN_CHECK(check(mpv_set_option_string(mpv, "vo", "null"), "vo"));
  ZUVAN_CHECK(check(mpv_set_option_string(mpv, "ao", "null"), "ao"));
  ZUVAN_CHECK(check(mpv_initialize(mpv), "mpv_initialize"));
  const char* load[] = {"loadfile", file.c_str(), nullptr};
  ZUVAN_CHECK(check(mpv_command(mpv, load), "loadfile"));
  ZUVAN_CHECK(wait_for(mpv, MPV_EVENT_PLAYBACK_RESTART));
  ZUVAN_CHECK(check(mpv_set_property_string(mpv, "pause", "yes"), "pause"));
  bool playing = false;
  for (const Seek& seek : plan) {
    if (seek.playing && !playing) {
      ZUVAN_CHECK(check(mpv_set_property_string(mpv, "pause", "no"), "pause"));
      playing = true;
    }
    if (playing) {
      // Plays on, and no event of before the seek is taken for its own.
      const auto until = Clock::now() + kPlayBetween;
      while (Clock::now() < until) {
        const double left = std::chrono::duration<double>(until - Clock::now()).count();
        (void)mpv_wait_event(mpv, left > 0 ? left : 0);
      }
    }
    const auto start = Clock::now();
    const char* command[] = {"seek", seek.target.c_str(), seek.mode.c_str(), nullptr};
    ZUVAN_CHECK(check(mpv_command(mpv, command), "seek"));
    ZUVAN_CHECK(wait_for(mpv, MPV_EVENT_PLAYBACK_RESTART));
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    double landed = -1;
    (void)mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &landed);
    print_seek(seek, took.count(), landed);
  }
  return Status::success();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return stop_with("usage", "libmpv_seek FILE POSITION...", 2);
  const auto plan = seek_plan(std::vector<std::string>(argv + 2, argv + argc));
  if (!plan) return stop_with("libmpv_seek", plan.error(), 2);
  mpv_handle* mpv = mpv_create();
  if (mpv == nullptr) return stop_with("libmpv_seek", "mpv_create failed", 1);
  const Status done = run(mpv, argv[1], *plan);
  mpv_terminate_destroy(mpv);
  return done ? 0 : stop_with("libmpv_seek", done.error(), 1);
}
