#include "headless/request_lines.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>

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

// The requests taken and not yet answered. The reader takes no further line while
// kRequestsInFlight are waiting, so that requests sent together queue in the input, not in
// memory; with a reader that stops reading the answers, the input stops being read too.
class InFlight {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return count_ < kRequestsInFlight; });
    ++count_;
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --count_;
    }
    room_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t count_ = 0;
};

InFlight& in_flight() {
  static auto* requests = new InFlight();  // never destroyed: answers may come at exit
  return *requests;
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
  in_flight().enter();
  router.route(std::move(*call), app, [id_value](Answer a) {
    answer(id_value, a);
    in_flight().leave();
  });
}

}  // namespace zuvan
