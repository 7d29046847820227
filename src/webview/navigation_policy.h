// What the web view may navigate to: only the page's own origin loads; links, new windows and
// dropped files are refused, and the web view's own menu (Back, Forward, Stop, Reload) is
// never shown, since a reload would drop the player's state (the page draws its own menus).
#pragma once

#include <webkit2/webkit2.h>

namespace zuvan {

void keep_to_app_page(WebKitWebView* web_view);

}  // namespace zuvan
