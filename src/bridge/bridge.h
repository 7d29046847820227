// The page-to-native protocol that both programs speak. A call names a command and gives its
// arguments; a shell built-in ("shell:...") passes the window's capability check and goes to
// the shell; every other name goes to the command dispatcher; the one answer is the object
// {"ok":VALUE} or {"err":"text"}. The shells frame it: the window's page sends script
// messages, the headless program reads lines that also carry an id.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "commands/command_call.h"
#include "core/json_value.h"

namespace zuvan {

class AppHandle;

namespace bridge {

// A call as the page sends it: {"cmd": name, "args": {...}}.
struct PageCall {
  std::string name;
  json::Value args;  // an empty object when the call gives none
};

// The call in a parsed message; none when the message has no string "cmd".
std::optional<PageCall> read_call(const json::Value& message);

// The answer's JSON object; with an id, {"id":ID,"ok":VALUE} or {"id":ID,"err":"text"}.
std::string answer_json(const Answer& answer, const json::Value* id = nullptr);

// The shell built-ins a shell offers: the names the page may call and who answers them.
struct ShellBuiltins {
  std::set<std::string> allowed;
  std::function<void(const std::string& name, const json::Value& args,
                     std::function<void(Answer)> reply)>
      answer;
};

class Router {
 public:
  // `commands` takes a call whose name it knows (the dispatcher) and gives false for any
  // other. A shell without `builtins` passes "shell:" names to the commands like any other.
  explicit Router(std::function<bool(Call)> commands,
                  std::optional<ShellBuiltins> builtins = std::nullopt)
      : commands_(std::move(commands)), builtins_(std::move(builtins)) {}

  // Answers the call through `reply`, exactly once: a built-in that the capability does not
  // hold, and a name that nobody takes, are refused with their texts.
  void route(PageCall call, std::shared_ptr<AppHandle> app,
             std::function<void(Answer)> reply) const;

 private:
  std::function<bool(Call)> commands_;
  std::optional<ShellBuiltins> builtins_;
};

}  // namespace bridge
}  // namespace zuvan
