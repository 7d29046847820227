// The page module's entry point: the page's web view, built with WebKitGTK.
#include <webkit2/webkit2.h>

#include <string>
#include <type_traits>
#include <utility>

#include "desktop/page_origin.h"
#include "desktop/page_view.h"
#include "webview/navigation_policy.h"
#include "webview/page_calls.h"
#include "webview/page_layer.h"
#include "webview/page_scheme.h"

namespace zuvan {

namespace {

class WebKitPageView final : public PageView {
 public:
  explicit WebKitPageView(WebKitWebView* view) : view_(view) {}

  GtkWidget* widget() const override { return GTK_WIDGET(view_); }

  void open(const std::string& address) override {
    webkit_web_view_load_uri(view_, address.c_str());
  }

  std::string address() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr ? uri : "";
  }

  void deliver(const std::string& event, const std::string& payload) override {
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "name", "s", event.c_str());
    g_variant_dict_insert(&dict, "payload", "s", payload.c_str());
    // The name and payload go in as arguments, never pasted into the code.
    static const char kBody[] = "if (window.__ZUVAN__) window.__ZUVAN__.deliver(name, payload);";
    webkit_web_view_call_async_javascript_function(view_, kBody, -1, g_variant_dict_end(&dict),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr);
  }

 private:
  WebKitWebView* view_;
};

PageView* new_page_view(PageViewSetup setup) {
  // The page keeps nothing in the web view: its settings and state live on the native side,
  // and its files come from the program itself. An ephemeral context keeps WebKit's caches
  // and storage in memory, so that nothing of the web view's is written to the user's folders.
  WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
  serve_page_scheme(web_context, std::move(setup.content_security_policy), std::move(setup.serve));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string allowed = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(setup.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  receive_page_calls(content, std::move(setup.on_call));

  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  if (setup.software_painting) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(web_view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  if (setup.console_to_stdout) {
    webkit_settings_set_enable_write_console_messages_to_stdout(
        webkit_web_view_get_settings(web_view), TRUE);
  }
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(web_view, &clear);
  keep_to_app_page(web_view);
  paint_page_where_it_shows(GTK_WIDGET(web_view), std::move(setup.on_first_paint),
                            std::move(setup.on_change));
  return new WebKitPageView(web_view);
}

}  // namespace

}  // namespace zuvan

// The one name the module exports (its type is zuvan::NewPageView).
extern "C" __attribute__((visibility("default"))) zuvan::PageView* zuvan_new_page_view(
    zuvan::PageViewSetup setup) {
  return zuvan::new_page_view(std::move(setup));
}
static_assert(std::is_same_v<decltype(&zuvan_new_page_view), zuvan::NewPageView>);
