// Save times of the editor, driven as its page drives it through zuvan-headless:
//   headless_edit PROGRAM COMMANDS
// COMMANDS is a file of one command a line, {"cmd":"...","args":{...}}. Every line but the
// last is sent and its answer awaited: what the page asks before it saves (edit_info,
// edit_plan, edit_join_check). The last line is the save (edit_export). The user waits for
// all of it, so once the program has started it is timed from the moment the first line is
// written to the job's final "player://edit" event; the save alone from the moment its own
// line is written. On "done" it prints both in milliseconds on the first line ("WHOLE
// SAVE"), then each path the save wrote, a line each; a save that failed or was cancelled
// says why on standard error and exits with 1. A last line that is no save (a plan) is timed
// to its answer instead, printed the same way ("WHOLE LAST"); a refusal fails as above.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/json_writer.h"
#include "core/numbers.h"
#include "headless_driver.h"
#include "seek_plan.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;
using Clock = HeadlessDriver::Clock;

// Generous: a save of a large file on a busy machine.
constexpr auto kLongestSave = std::chrono::minutes(30);

struct Command {
  std::string name;
  std::string args;  // JSON
};

Result<std::vector<Command>> read_commands(const std::string& file) {
  std::ifstream in(file);
  if (!in) return error("could not read " + file);
  std::vector<Command> commands;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    auto value = json::parse(line);
    if (!value) return error("not one JSON value: " + line);
    const auto* cmd = value->find("cmd");
    const auto* args = value->find("args");
    if (cmd == nullptr || cmd->kind() != json::Kind::String || args == nullptr) {
      return error("not a command line: " + line);
    }
    commands.push_back({cmd->as_string(), json::to_json(*args)});
  }
  if (commands.empty()) return error("no commands in " + file);
  return commands;
}

Status run(HeadlessDriver& driver, const std::vector<Command>& commands) {
  // The program as the user has it when they save.
  ZUVAN_CHECK(driver.wait_until_started());
  const auto first = Clock::now();
  for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
    const int id = driver.send(commands[i].name, commands[i].args);
    ZUVAN_CHECK(driver.answer(id, std::chrono::minutes(10)));
  }
  const auto start = Clock::now();
  const int last_id = driver.send(commands.back().name, commands.back().args);
  if (commands.back().name != "edit_export") {
    ZUVAN_TAKE(answered, driver.answer(last_id, kLongestSave));
    static_cast<void>(answered);
    const auto end = Clock::now();
    const std::chrono::duration<double, std::milli> whole = end - first;
    const std::chrono::duration<double, std::milli> answer = end - start;
    std::printf("%s %s\n", numbers::fixed_decimals(whole.count(), 1).c_str(),
                numbers::fixed_decimals(answer.count(), 1).c_str());
    return Status::success();
  }
  ZUVAN_TAKE(last, driver.final_edit_event(kLongestSave));
  const auto end = Clock::now();
  const std::chrono::duration<double, std::milli> whole = end - first;
  const std::chrono::duration<double, std::milli> save = end - start;
  const json::Value& payload = *last.find("payload");
  const std::string state = payload.find("state")->as_string();
  if (state != "done") {
    const auto* why = payload.find("error");
    return error("the save ended " + state + (why != nullptr ? ": " + why->as_string() : ""));
  }
  std::printf("%s %s\n", numbers::fixed_decimals(whole.count(), 1).c_str(),
              numbers::fixed_decimals(save.count(), 1).c_str());
  for (const auto& output : payload.find("result")->find("outputs")->items())
    std::printf("%s\n", output.as_string().c_str());
  return Status::success();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return stop_with("usage", "headless_edit PROGRAM COMMANDS", 2);
  const auto commands = read_commands(argv[2]);
  if (!commands) return stop_with("headless_edit", commands.error(), 2);
  HeadlessDriver driver({argv[1]});
  if (!driver.started()) {
    return stop_with("headless_edit", std::string("could not start ") + argv[1], 1);
  }
  const Status done = run(driver, *commands);
  return done ? 0 : stop_with("headless_edit", done.error(), 1);
}
