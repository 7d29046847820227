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

  // Throws away what the program has written so far.
  void drain() {
    while (process_.read_line(std::chrono::milliseconds(20))) {
    }
  }

 private:
  testing::ChildProcess process_;
  int id_ = 0;
};

double number(const json::Value& payload) {
  const auto* v = payload.find("value");
  return v != nullptr && (v->kind() == json::Kind::Float || v->kind() == json::Kind::Int)
             ? v->number_as_double()
             : -1;
}

Status run(Driver& driver, const std::vector<Seek>& plan) {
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
  Driver driver(argv[1], argv[2]);
  if (!driver.started())
    return stop_with("headless_seek", std::string("could not start ") + argv[1], 1);
  const Status done = run(driver, *plan);
  return done ? 0 : stop_with("headless_seek", done.error(), 1);
}
