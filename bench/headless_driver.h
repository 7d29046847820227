// zuvan-headless driven as the page drives it: command lines written to its standard input,
// answers and events read back from its standard output, one JSON value a line.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/json_reader.h"
#include "core/result.h"
#include "support/process.h"

namespace zuvan::bench {

class HeadlessDriver {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts `argv` (the program and its arguments) with `env` added to the environment.
  explicit HeadlessDriver(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {})
      : process_(argv, env) {}

  bool started() const { return process_.started(); }
  pid_t pid() const { return process_.pid(); }

  // Sends one command; its id.
  int send(const std::string& cmd, const std::string& args) {
    process_.write_line(R"({"id":)" + std::to_string(++id_) + R"(,"cmd":")" + cmd + R"(","args":)" +
                        args + "}");
    return id_;
  }

  // Reads lines until `take` accepts one; a refused command fails the wait (unless
  // `refusals` is Refusals::Pass), and so does nothing accepted within `limit`.
  enum class Refusals { Fail, Pass };
  template <class Take>
  Result<json::Value> until(const std::string& what, Take take,
                            std::chrono::milliseconds limit = std::chrono::minutes(1),
                            Refusals refusals = Refusals::Fail) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      const auto line = process_.read_line(std::chrono::seconds(1));
      if (!line) continue;
      auto value = json::parse(*line);
      if (!value) return error("not one JSON value: " + *line);
      if (refusals == Refusals::Fail && value->find("err") != nullptr) {
        return error("a command failed: " + *line);
      }
      if (take(*value)) return std::move(value).value();
    }
    return error("no " + what + " in time");
  }

  // The payload of the next event `name` (with `prop` as its "name", for "player://prop").
  Result<json::Value> event(const std::string& name, const std::string& prop = "",
                            std::chrono::milliseconds limit = std::chrono::minutes(1)) {
    ZUVAN_TAKE(found, until(
                          name + (prop.empty() ? "" : " " + prop),
                          [&](const json::Value& v) {
                            const auto* e = v.find("event");
                            if (e == nullptr || e->as_string() != name) return false;
                            if (prop.empty()) return true;
                            const auto* p = v.find("payload")->find("name");
                            return p != nullptr && p->as_string() == prop;
                          },
                          limit));
    return *found.find("payload");
  }

  // The answer to the command `id` (its "ok" value).
  Result<json::Value> answer(int id, std::chrono::milliseconds limit) {
    ZUVAN_TAKE(found, answer_line(id, limit, Refusals::Fail));
    return *found.find("ok");
  }

  // The save's final "player://edit" event (its state no longer "running").
  Result<json::Value> final_edit_event(std::chrono::milliseconds limit) {
    return until(
        "final save event",
        [](const json::Value& v) {
          const auto* e = v.find("event");
          if (e == nullptr || e->as_string() != "player://edit") return false;
          return v.find("payload")->find("state")->as_string() != "running";
        },
        limit);
  }

  // The whole answer line of the command `id`, also when the command was refused.
  Result<json::Value> answer_line(int id, std::chrono::milliseconds limit,
                                  Refusals refusals = Refusals::Pass) {
    return until(
        "answer to command " + std::to_string(id),
        [&](const json::Value& v) {
          const auto* i = v.find("id");
          return i != nullptr && i->kind() == json::Kind::Int && i->number_as_double() == id;
        },
        limit, refusals);
  }

  // Waits until the program has started, with its engine up (the snapshot names the engine's
  // version once it is).
  Status wait_until_started() {
    const auto until = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < until) {
      ZUVAN_TAKE(snapshot, answer(send("get_snapshot", "{}"), std::chrono::minutes(1)));
      const auto* version = snapshot.find("engineVersion");
      if (version != nullptr && version->kind() == json::Kind::String) return Status::success();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return error("the engine did not start");
  }

  // Throws away what the program has written so far.
  void drain() {
    while (process_.read_line(std::chrono::milliseconds(20))) {
    }
  }

  // Reads for `length`, handing each JSON line to `see`.
  template <class See>
  void read_for(std::chrono::milliseconds length, See see) {
    const auto until = Clock::now() + length;
    while (Clock::now() < until) {
      const auto line = process_.read_line(std::chrono::milliseconds(20));
      if (!line) continue;
      if (auto value = json::parse(*line)) see(*value);
    }
  }

 private:
  testing::ChildProcess process_;
  int id_ = 0;
};

}  // namespace zuvan::bench
