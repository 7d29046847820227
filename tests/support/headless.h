// The zuvan-headless program driven as the page drives the native side: one command a line,
// its answer awaited, the events read meanwhile kept for later waits.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json_reader.h"
#include "core/json_value.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace zuvan::testing {

class HeadlessDriver {
 public:
  // The program with its data folder under `home`, started in the working folder `cwd`
  // (this process's when empty); `program` is the built one unless another is named.
  HeadlessDriver(const TempDir& home, std::vector<std::string> args = {},
                 const std::string& cwd = "", const std::string& program = ZUVAN_HEADLESS)
      : process_(with_program(program, std::move(args)),
                 {"XDG_CONFIG_HOME=" + (home / "config").string()}, cwd) {}

  // Sends a command and waits for its answer; events read meanwhile are kept.
  json::Value call(int id, const std::string& cmd, const std::string& args = "{}") {
    process_.write_line(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + cmd + R"(","args":)" +
                        args + "}");
    while (auto line = process_.read_line(std::chrono::seconds(20))) {
      auto v = parse(*line);
      const auto* answered = v.find("id");
      if (answered != nullptr && answered->kind() == json::Kind::Int &&
          answered->as_integer().magnitude == static_cast<unsigned>(id)) {
        return v;
      }
      events_.push_back(std::move(v));
    }
    ADD_FAILURE() << "no answer to " << cmd;
    return json::Value();
  }

  // Waits for an event named `name` whose payload `match` accepts.
  std::optional<json::Value> event(const std::string& name,
                                   std::function<bool(const json::Value&)> match = nullptr) {
    const auto take = [&](const json::Value& v) -> bool {
      const auto* e = v.find("event");
      return e != nullptr && e->kind() == json::Kind::String && e->as_string() == name &&
             (!match || match(*v.find("payload")));
    };
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (take(*it)) {
        json::Value found = *it->find("payload");
        events_.erase(events_.begin(), it + 1);
        return found;
      }
    }
    events_.clear();
    while (auto line = process_.read_line(std::chrono::seconds(20))) {
      auto v = parse(*line);
      if (take(v)) return *v.find("payload");
    }
    return std::nullopt;
  }

  ChildProcess& process() { return process_; }

  // Ends the input, which the program takes as the window's close request, and gives its
  // exit code (none when it did not end within `limit`).
  std::optional<int> close(std::chrono::seconds limit = std::chrono::seconds(10)) {
    process_.close_input();
    return process_.wait(limit);
  }

 private:
  static std::vector<std::string> with_program(const std::string& program,
                                               std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return args;
  }
  static json::Value parse(const std::string& line) {
    auto v = json::parse(line);
    EXPECT_TRUE(v.ok()) << "not one JSON value: " << line;
    return v.ok() ? std::move(v).value() : json::Value();
  }

  ChildProcess process_;
  std::vector<json::Value> events_;
};

}  // namespace zuvan::testing
