// The page's calls to the native side: script messages named "zuvan" that wait for a reply.
// Each is handed on as the text the page posted, with a reply that returns the answer's text
// to the page.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "desktop/page_view.h"

namespace zuvan {

// Registers the "zuvan" message handler on `content` and hands each call to `on_call`, for as
// long as `content` exists.
void receive_page_calls(WebKitUserContentManager* content,
                        std::function<void(std::string message, PageReply reply)> on_call);

}  // namespace zuvan
