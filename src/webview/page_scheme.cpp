/*
 * Answers each request for the page's scheme on a web context from the `serve` function the
 * program hands over. `answer_request` serves only URIs that `is_app_uri` accepts or that equal
 * `kAppOrigin`, and finishes every other request, or a path `serve` has no asset for, with a
 * not-found error. A served asset becomes a response of its bytes and type, with its own headers.
 * `serve_page_scheme` registers the handler with a heap `PageFiles` that the context deletes
 * through the destroy callback, then marks the scheme secure and CORS-enabled.
 */
#include "webview/page_scheme.h"

#include <libsoup/soup.h>

#include <optional>
#include <string_view>
#include <utility>

#include "desktop/page_origin.h"

namespace zuvan {

namespace {

// Lives as long as the scheme's registration: made in `serve_page_scheme`, deleted by its destroy
// callback.
struct PageFiles {
  std::string content_security_policy;
  std::function<std::optional<ServedAsset>(std::string_view path)> serve;
};

void answer_request(WebKitURISchemeRequest* request, const PageFiles& files) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> asset;
  if (is_app_uri(uri) || std::string_view(uri) == kAppOrigin) {
    // A request with no path is served as the empty path.
    asset = files.serve(path != nullptr ? path : "");
  }
  if (!asset) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the page");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  const gsize size = asset->bytes.size();
  // `g_bytes_new` copies the data, so the stream does not depend on `asset`, which goes at return.
  GBytes* bytes = g_bytes_new(asset->bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
  // The headers replace the response's own: the type is given again among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime_type.c_str());
  // Chosen by the asset's path, not the request's: "/index.html" gets the policy, "/app.js" does
  // not.
  if (asset->path.ends_with(".html")) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                files.content_security_policy.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

void serve_page_scheme(WebKitWebContext* context, std::string content_security_policy,
                       std::function<std::optional<ServedAsset>(std::string_view path)> serve) {
  webkit_web_context_register_uri_scheme(
      context, std::string(kAppScheme).c_str(),
      +[](WebKitURISchemeRequest* request, gpointer files) {
        answer_request(request, *static_cast<const PageFiles*>(files));
      },
      new PageFiles{std::move(content_security_policy), std::move(serve)},
      +[](gpointer files) { delete static_cast<PageFiles*>(files); });
  // The page's own origin: secure, and allowed to fetch its own files in CORS mode (the
  // built page loads its script and stylesheet with crossorigin).
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(kAppScheme).c_str());
}

}  // namespace zuvan
