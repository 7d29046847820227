/*
 * Turns a parsed page message into a call, sends the call to the shell's built-ins or to the
 * command dispatcher, and writes the one answer as JSON text, with the id in front when the
 * shell's frame carries one.
 */
#include "bridge/bridge.h"

#include "commands/dispatcher.h"
#include "core/json_writer.h"
#include "core/text.h"

namespace zuvan::bridge {

std::optional<PageCall> read_call(const json::Value& message) {
  const json::Value* cmd = message.find("cmd");
  if (cmd == nullptr || cmd->kind() != json::Kind::String) return std::nullopt;
  const json::Value* args = message.find("args");
  // A message without "args" gets an empty object, so commands always receive some value to look
  // keys up in.
  return PageCall{cmd->as_string(), args != nullptr ? *args : json::Value::object()};
}

std::string answer_json(const Answer& answer, const json::Value* id) {
  std::string text = "{";
  if (id != nullptr) text += "\"id\":" + json::to_json(*id) + ",";
  // The ok value is already JSON text and goes in unquoted, while the error text is quoted; id 7
  // with error "x" gives {"id":7,"err":"x"}.
  if (answer.ok()) return text + "\"ok\":" + answer.value() + "}";
  return text + "\"err\":" + json::to_string_literal(answer.error()) + "}";
}

void Router::route(PageCall call, std::shared_ptr<AppHandle> app,
                   std::function<void(Answer)> reply) const {
  if (builtins_ && call.name.starts_with("shell:")) {
    if (!builtins_->allowed.contains(call.name)) {
      reply(error(shown_text(call.name) + " not allowed on window main"));
      return;
    }
    builtins_->answer(call.name, call.args, std::move(reply));
    return;
  }
  const std::string name = call.name;
  // The dispatcher leaves a call with a name it does not know unanswered.
  auto unanswered = reply;
  // The reply is moved into the Call, so the copy taken above is the only way left to answer when
  // commands_ is empty or declines the name.
  if (!commands_ || !commands_(Call{std::move(call.name), std::move(call.args), std::move(app),
                                    std::move(reply)})) {
    unanswered(error(command_not_found(name)));
  }
}

}  // namespace zuvan::bridge
