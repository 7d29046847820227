// Serving the page: the "zuvan" scheme answers from the packed page (desktop/assets.h), with
// the content-security policy on its documents and no type sniffing.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace zuvan {

// Serves the page's files under its scheme on `context`; `content_security_policy` is sent
// with every HTML document. The string must outlive the context.
void serve_page_scheme(WebKitWebContext* context, const std::string& content_security_policy);

}  // namespace zuvan
