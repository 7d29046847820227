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

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "seek_plan.h"
#include "support/process.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;
using Clock = std::chrono::steady_clock;

class Driver {
 public:
  Driver(const std::string& program, const std::string& file) : process_({program, file}, {}) {}

  bool started() const { return process_.started(); }

  void send(const std::string& cmd, const std::string& args) {
    process_.write_line(R"({"id":)" + std::to_string(++id_) + R"(,"cmd":")" + cmd + R"(","args":)" +
                        args + "}");
  }

  // Reads lines until `take` accepts one (a refused command fails the wait).
  template <class Take>
  Result<json::Value> until(const std::string& what, Take take) {
    const auto until = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < until) {
      const auto line = process_.read_line(std::chrono::seconds(1));
      if (!line) continue;
      auto value = json::parse(*line);
      if (!value) return error("not one JSON value: " + *line);
      if (const auto* err = value->find("err")) return error("a command failed: " + *line);
      if (take(*value)) return std::move(value).value();
    }
    return error("no " + what + " within a minute");
  }

  // The payload of the next event `name`.
  Result<json::Value> event(const std::string& name, const std::string& prop = "") {
    ZUVAN_TAKE(found, until(name + (prop.empty() ? "" : " " + prop), [&](const json::Value& v) {
                 const auto* e = v.find("event");
                 if (e == nullptr || e->as_string() != name) return false;
                 if (prop.empty()) return true;
                 const auto* p = v.find("payload")->find("name");
                 return p != nullptr && p->as_string() == prop;
               }));
    return *found.find("payload");
  }

  // Throws away what the program writes for `length`; the last position it sent, if any.
  std::optional<double> drain(std::chrono::milliseconds length) {
    std::optional<double> position;
    const auto until = Clock::now() + length;
    while (Clock::now() < until) {
      const auto line = process_.read_line(std::chrono::milliseconds(20));
      if (!line) continue;
      if (auto value = json::parse(*line); value && is_position(*value)) {
        position = number(*value->find("payload"));
      }
    }
    return position;
  }

  int last_id() const { return id_; }

  static bool is_position(const json::Value& v) {
    const auto* e = v.find("event");
    if (e == nullptr || e->as_string() != "player://prop") return false;
    const auto* p = v.find("payload")->find("name");
    return p != nullptr && p->as_string() == "time-pos";
  }

  static double number(const json::Value& payload) {
    const auto* v = payload.find("value");
    return v != nullptr && (v->kind() == json::Kind::Float || v->kind() == json::Kind::Int)
               ? v->number_as_double()
               : -1;
  }

 private:
  testing::ChildProcess process_;
  int id_ = 0;
};

Status run(Driver& driver, const std::vector<Seek>& plan) {
  ZUVAN_CHECK(driver.event("player://ready"));
  driver.send("mpv_command", R"({"args":["set","pause","yes"]})");
  ZUVAN_CHECK(driver.event("player://prop", "pause"));
  // A position read before the pause may still be on its way.
  driver.drain(std::chrono::milliseconds(500));
  bool playing = false;
  for (const Seek& seek : plan) {
    std::optional<double> before;
    if (seek.playing && !playing) {
      driver.send("mpv_command", R"({"args":["set","pause","no"]})");
      ZUVAN_CHECK(driver.event("player://prop", "pause"));
      playing = true;
    }
    if (playing) before = driver.drain(kPlayBetween);
    const auto start = Clock::now();
    driver.send("mpv_command", R"({"args":["seek",)" + json::to_string_literal(seek.target) + "," +
                                   json::to_string_literal(seek.mode) + "]}");
    bool answered = !playing;
    ZUVAN_TAKE(found, driver.until("the position after the seek", [&](const json::Value& v) {
      if (!answered) {
        const auto* id = v.find("id");
        answered = id != nullptr && id->kind() == json::Kind::Int &&
                   id->number_as_double() == driver.last_id();
        return false;
      }
      if (!Driver::is_position(v)) return false;
      const double at = Driver::number(*v.find("payload"));
      return !before || std::abs(at - *before) > 1;
    }));
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    print_seek(seek, took.count(), Driver::number(*found.find("payload")));
  }
  return Status::success();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return stop_with("usage", "headless_seek PROGRAM FILE POSITION...", 2);
  const auto plan = seek_plan(std::vector<std::string>(argv + 3, argv + argc));
  if (!plan) return stop_with("headless_seek", plan.error(), 2);
  Driver driver(argv[1], argv[2]);
  if (!driver.started())
    return stop_with("headless_seek", std::string("could not start ") + argv[1], 1);
  const Status done = run(driver, *plan);
  return done ? 0 : stop_with("headless_seek", done.error(), 1);
}
