// Serving the page: the "zuvan" scheme answers from the page's files that the program hands
// over (desktop/assets.h), with the content-security policy on its documents and no type
// sniffing.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/assets.h"

namespace zuvan {

// Serves the page's files, as `serve` gives them by path, under its scheme on `context`;
// `content_security_policy` is sent with every HTML document. Both are kept with the context.
void serve_page_scheme(WebKitWebContext* context, std::string content_security_policy,
                       std::function<std::optional<ServedAsset>(std::string_view path)> serve);

}  // namespace zuvan
