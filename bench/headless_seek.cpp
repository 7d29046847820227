// Seek times of the player, driven as its page drives it through zuvan-headless (an engine
// without video or sound output):
//   headless_seek PROGRAM FILE POSITION...
// The program opens FILE at its start; at the first "player://ready" it is paused, then each
// seek of the plan (see seek_plan.h) is timed from the command line written to the position
// event that follows it: the player holds the position back while a seek settles and sends
// it when the engine restarts playback, and a paused player sends no other.
#include <chrono>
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

Status run(HeadlessDriver& driver, const std::vector<Seek>& plan) {
  ZUVAN_CHECK(driver.event("player://ready"));
  driver.send("mpv_command", R"({"args":["set","pause","yes"]})");
  ZUVAN_CHECK(driver.event("player://prop", "pause"));
  // A position read before the pause may still be on its way.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  driver.drain();
  for (const Seek& seek : plan) {
    const auto start = Clock::now();
    driver.send("mpv_command", R"({"args":["seek",)" + json::to_string_literal(seek.target) + "," +
                                   json::to_string_literal(seek.mode) + "]}");
    ZUVAN_TAKE(position, driver.event("player://prop", "time-pos"));
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    print_seek(seek, took.count(), number(position));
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
