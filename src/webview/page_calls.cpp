#include "webview/page_calls.h"

#include <utility>

namespace zuvan {

namespace {

using OnCall = std::function<void(std::string message, PageReply reply)>;

constexpr char kKey[] = "zuvan-page-calls";

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer on_call) {
  std::string text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  // The answer may come later, from the main loop: the reply and its context are held until
  // it is sent.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  (*static_cast<OnCall*>(on_call))(std::move(text), [reply, js](const std::string& answer) {
    JSCValue* v = jsc_value_new_string(js, answer.c_str());
    webkit_script_message_reply_return_value(reply, v);
    g_object_unref(v);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  });
  return TRUE;
}

}  // namespace

void receive_page_calls(WebKitUserContentManager* content, OnCall on_call) {
  auto* handler = new OnCall(std::move(on_call));
  // Freed with the content manager.
  g_object_set_data_full(G_OBJECT(content), kKey, handler,
                         [](gpointer h) { delete static_cast<OnCall*>(h); });
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "zuvan", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::zuvan", G_CALLBACK(&on_message),
                   handler);
}

}  // namespace zuvan
