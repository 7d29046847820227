#include "desktop/gtk_shell.h"

#include "core/json_reader.h"
#include "desktop/page_origin.h"

namespace zuvan {

void GtkShell::on_page_call(std::string message, PageReply reply) {
  // The answer is sent later, from the main loop, in the order of everything posted there.
  auto answered = std::make_shared<bool>(false);
  std::function<void(Answer)> answer = [self = shared_from_this(), reply = std::move(reply),
                                        answered](Answer a) {
    self->post([reply, answered, text = bridge::answer_json(a)] {
      if (*answered) return;
      *answered = true;
      reply(text);
    });
  };

  // Only the app's own page may call.
  if (!main_ || main_->web_view_ == nullptr || !page_ || !is_app_uri(page_->address().c_str())) {
    answer(error("calls are accepted only from the app's own page"));
    return;
  }
  auto parsed = json::parse(message);
  auto call = parsed ? bridge::read_call(*parsed) : std::nullopt;
  if (!call) {
    answer(error("a call is {\"cmd\": name, \"args\": {...}}"));
    return;
  }
  router_.route(std::move(*call), shared_from_this(), std::move(answer));
}

}  // namespace zuvan
