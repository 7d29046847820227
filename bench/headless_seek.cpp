// Seek times of the player, driven as its page drives it through zuvan-headless (an engine
// without video or sound output):
//   headless_seek PROGRAM FILE POSITION...
// The program opens FILE at its start; at the first "player://ready" it is paused, then each
// seek of the plan (see seek_plan.h) is timed from the command line written to the position
// event that follows it: the player holds the position back from the seek command on while
// the seek settles and sends it when the engine restarts playback. A paused player sends no
// other; a playing one may have sent one just before it took the command, so while playing
// the position counts only after the command's answer and away from where the clip was.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json_writer.h"
#include "headless_driver.h"
#include "seek_plan.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;
using Clock = HeadlessDriver::Clock;

double number(const json::Value& payload) {
  const auto* v = payload.find("value");
  return v != nullptr && (v->kind() == json::Kind::Float || v->kind() == json::Kind::Int)
             ? v->number_as_double()
             : -1;
}

bool is_position(const json::Value& v) {
  const auto* e = v.find("event");
  if (e == nullptr || e->as_string() != "player://prop") return false;
  const auto* p = v.find("payload")->find("name");
  return p != nullptr && p->as_string() == "time-pos";
}

// Throws away what the program writes for `length`; the last position it sent, if any.
std::optional<double> drain_positions(HeadlessDriver& driver, std::chrono::milliseconds length) {
  std::optional<double> position;
  driver.read_for(length, [&](const json::Value& v) {
    if (is_position(v)) position = number(*v.find("payload"));
  });
  return position;
}

Status run(HeadlessDriver& driver, const std::vector<Seek>& plan) {
  ZUVAN_CHECK(driver.event("player://ready"));
  driver.send("mpv_command", R"({"args":["set","pause","yes"]})");
  ZUVAN_CHECK(driver.event("player://prop", "pause"));
  // A position read before the pause may still be on its way.
  drain_positions(driver, std::chrono::milliseconds(500));
  bool playing = false;
  for (const Seek& seek : plan) {
    std::optional<double> before;
    if (seek.playing && !playing) {
      driver.send("mpv_command", R"({"args":["set","pause","no"]})");
      ZUVAN_CHECK(driver.event("player://prop", "pause"));
      playing = true;
    }
    if (playing) before = drain_positions(driver, kPlayBetween);
    const auto start = Clock::now();
    const int id =
        driver.send("mpv_command", R"({"args":["seek",)" + json::to_string_literal(seek.target) +
                                       "," + json::to_string_literal(seek.mode) + "]}");
    bool answered = !playing;
    ZUVAN_TAKE(found, driver.until("the position after the seek", [&](const json::Value& v) {
      if (!answered) {
        const auto* answer = v.find("id");
        answered = answer != nullptr && answer->kind() == json::Kind::Int &&
                   answer->number_as_double() == id;
        return false;
      }
      if (!is_position(v)) return false;
      const double at = number(*v.find("payload"));
      return !before || std::abs(at - *before) > 1;
    }));
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    print_seek(seek, took.count(), number(*found.find("payload")));
  }
  return Status::success();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return stop_with("usage", "headless_seek PROGRAM FILE POSITION...", 2);
  const auto plan = seek_plan(std::vector<std::string>(argv + 3, argv + argc));
  if (!plan) return stop_with("headless_seek", plan.error(), 2);
  HeadlessDriver driver({argv[1], argv[2]});
  if (!driver.started())
    return stop_with("headless_seek", std::string("could not start ") + argv[1], 1);
  const Status done = run(driver, *plan);
  return done ? 0 : stop_with("headless_seek", done.error(), 1);
}
