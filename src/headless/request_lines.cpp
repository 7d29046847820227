#include "headless/request_lines.h"

#include "bridge/bridge.h"
#include "commands/dispatcher.h"
#include "core/json_reader.h"
#include "headless/headless_shell.h"
#include "headless/stdout_lines.h"

namespace zuvan {

namespace {

void answer(const json::Value& id, const Answer& a) {
  write_stdout_line(bridge::answer_json(a, &id));
}

}  // namespace

void answer_request_line(std::string_view line, const std::shared_ptr<HeadlessApp>& app) {
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
  auto request = json::parse(line);
  if (!request || request->kind() != json::Kind::Object) {
    answer(json::Value(), error("a request is one JSON object: " +
                                (request ? std::string("not an object") : request.error())));
    return;
  }
  const json::Value* id = request->find("id");
  const json::Value id_value = id != nullptr ? *id : json::Value();
  auto call = bridge::read_call(*request);
  if (!call) {
    answer(id_value, error("a request needs \"cmd\", the command's name"));
    return;
  }
  // No shell built-ins here: their names reach the dispatcher, which does not know them.
  static const bridge::Router router(dispatch_command);
  router.route(std::move(*call), app, [id_value](Answer a) { answer(id_value, a); });
}

}  // namespace zuvan
