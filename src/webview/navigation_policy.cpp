/*
 * Decides the web view's navigations: a navigation action to an app URI is used, any other
 * navigation and every new-window request is ignored, and other decision types are left to WebKit.
 * keep_to_app_page also answers the context-menu signal with TRUE, so no menu is shown.
 */
#include "webview/navigation_policy.h"

#include "desktop/page_origin.h"

namespace zuvan {

namespace {

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* target = webkit_navigation_action_get_request(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      is_app_uri(webkit_uri_request_get_uri(target))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // Returning TRUE tells WebKit the decision has been taken here.
  return TRUE;
}

}  // namespace

void keep_to_app_page(WebKitWebView* web_view) {
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(&decide_policy), nullptr);
  g_signal_connect(web_view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
}

}  // namespace zuvan
