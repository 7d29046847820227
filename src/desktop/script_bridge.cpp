#include "desktop/gtk_shell.h"

#include "core/json_reader.h"
#include "desktop/page_origin.h"

namespace zuvan {

gboolean GtkShell::on_message(WebKitUserContentManager*, JSCValue* value,
                              WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkShell*>(self)->on_script_message(value, reply);
  return TRUE;
}

void GtkShell::on_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The answer is sent later, from the main loop, in the order of everything posted there.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  auto answered = std::make_shared<bool>(false);
  std::function<void(Answer)> answer = [self = shared_from_this(), reply, js, answered](Answer a) {
    self->post([reply, js, answered, text = bridge::answer_json(a)] {
      if (*answered) return;
      *answered = true;
      JSCValue* v = jsc_value_new_string(js, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };

  // Only the app's own page may call.
  if (!main_ || main_->web_view_ == nullptr ||
      !is_app_uri(webkit_web_view_get_uri(main_->web_view_))) {
    answer(error("calls are accepted only from the app's own page"));
    return;
  }
  std::string text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  auto message = json::parse(text);
  auto call = message ? bridge::read_call(*message) : std::nullopt;
  if (!call) {
    answer(error("a call is {\"cmd\": name, \"args\": {...}}"));
    return;
  }
  router_.route(std::move(*call), shared_from_this(), std::move(answer));
}

}  // namespace zuvan
