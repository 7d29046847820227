// The zuvan-headless program driven as the page drives the native side: one command a line,
// its answer awaited, the events and answers read meanwhile kept for later waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan::testing {

// How to start the program: added environment, working folder (this process's when empty)
// and which program (the built one unless another is named).
struct HeadlessOptions {
  std::vector<std::string> env;
  std::string cwd;
  std::string program = ZUVAN_HEADLESS;
};

class HeadlessDriver {
 public:
  // The program with its data folder under `home`.
  explicit HeadlessDriver(const TempDir& home, std::vector<std::string> args = {},
                          HeadlessOptions options = {})
      : process_(with_program(std::move(options.program), std::move(args)),
                 with_home(home, std::move(options.env)), options.cwd) {}

  // Sends a command and waits for its answer; events read meanwhile are kept.
  json::Value call(int id, const std::string& cmd, const std::string& args = "{}") {
    send(id, cmd, args);
    return answer(id);
  }

  void send(int id, const std::string& cmd, const std::string& args = "{}") {
    process_.write_line(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" +
                        args + "}");
  }

  // Waits for the answer to the command `id`; events and other answers read meanwhile are
  // kept.
  json::Value answer(int id) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
      if (answers(*it, id)) {
        json::Value found = std::move(*it);
        lines_.erase(it);
        return found;
      }
    }
    while (auto line = process_.read_line(kStuckLimit)) {
      auto v = parse(*line);
      if (answers(v, id)) return v;
      lines_.push_back(std::move(v));
    }
    ADD_FAILURE() << "no answer to the command " << id;
    return json::Value();
  }

  // Opens a file, asking again while the player is still starting; the open's answer.
  json::Value open_when_started(int& id, const std::string& path) {
    json::Value opened;
    wait_until(
        [&] {
          opened = call(++id, "open_file", R"({"path":)" + json::to_string_literal(path) + "}");
          const auto* err = opened.find("err");
          return err == nullptr ||
                 err->as_string() != "The player is still starting. Please try again in a moment.";
        },
        kStuckLimit, std::chrono::milliseconds(50));
    return opened;
  }

  // Waits for an event named `name` whose payload `match` accepts; the events before it are
  // dropped.
  std::optional<json::Value> event(const std::string& name,
                                   std::function<bool(const json::Value&)> match = nullptr) {
    const auto take = [&](const json::Value& v) -> bool {
      const auto* e = v.find("event");
      return e != nullptr && e->kind() == json::Kind::String && e->as_string() == name &&
             (!match || match(*v.find("payload")));
    };
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
      if (take(*it)) {
        json::Value found = *it->find("payload");
        lines_.erase(lines_.begin(), it + 1);
        return found;
      }
    }
    lines_.clear();
    while (auto line = process_.read_line(kStuckLimit)) {
      auto v = parse(*line);
      if (take(v)) return *v.find("payload");
    }
    return std::nullopt;
  }

  // The snapshot's engine properties, or null.
  json::Value props(int id) {
    const auto snapshot = call(id, "get_snapshot");
    const auto* ok = snapshot.find("ok");
    const auto* props = ok != nullptr ? ok->find("props") : nullptr;
    return props != nullptr ? *props : json::Value();
  }

  // The snapshot's engine property `name`, or null.
  json::Value prop(int id, const std::string& name) {
    const auto all = props(id);
    const auto* value = all.find(name);
    return value != nullptr ? *value : json::Value();
  }

  // Drops the events and answers read so far and not yet waited for.
  void forget_read_lines() { lines_.clear(); }

  ChildProcess& process() { return process_; }

  // Ends the input, which the program takes as the window's close request, and gives its
  // exit code (none when it did not end within `limit`).
  std::optional<int> close(std::chrono::seconds limit = kStuckLimit) {
    process_.close_input();
    return process_.wait(limit);
  }

 private:
  static std::vector<std::string> with_program(std::string program, std::vector<std::string> args) {
    args.insert(args.begin(), std::move(program));
    return args;
  }
  static std::vector<std::string> with_home(const TempDir& home, std::vector<std::string> env) {
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    return env;
  }
  static bool answers(const json::Value& v, int id) {
    const auto* answered = v.find("id");
    return answered != nullptr && answered->kind() == json::Kind::Int &&
           answered->as_integer().magnitude == static_cast<unsigned>(id);
  }
  static json::Value parse(const std::string& line) {
    auto v = json::parse(line);
    EXPECT_TRUE(v.ok()) << "not one JSON value: " << line;
    return v.ok() ? std::move(v).value() : json::Value();
  }

  ChildProcess process_;
  std::vector<json::Value> lines_;
};

inline bool path_is(const json::Value& payload, const std::string& path) {
  const auto* p = payload.find("path");
  return p != nullptr && p->kind() == json::Kind::String && p->as_string() == path;
}

inline double number_or(const json::Value& v, double fallback) {
  return v.kind() == json::Kind::Float || v.kind() == json::Kind::Int ? v.number_as_double()
                                                                      : fallback;
}

}  // namespace zuvan::testing
