/*
 * Serves the page files compiled into the program. asset_get finds a path in the asset table and
 * decompresses its brotli stream, serve_asset maps a request onto a series of candidate paths, and
 * mime_type_of labels the result by its extension.
 */
#include "desktop/assets.h"

#include <brotli/decode.h>

#include "core/paths.h"

namespace zuvan {

std::optional<std::string> asset_get(std::string_view path) {
  for (std::size_t i = 0; i < assets::kAssetCount; ++i) {
    const assets::Asset& a = assets::kAssets[i];
    if (path != a.path) continue;
    std::string out(a.size, '\0');
    std::size_t size = out.size();
    // The output buffer is exactly the recorded size. A failed decode or a different length gives
    // none, the same as an absent path.
    if (BrotliDecoderDecompress(a.stored_size, a.stored, &size,
                                reinterpret_cast<uint8_t*>(out.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        size != a.size) {
      return std::nullopt;
    }
    return out;
  }
  return std::nullopt;
}

std::string_view mime_type_of(std::string_view path) {
  const auto ext = path_extension(path).value_or("");
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "png") return "image/png";
  if (ext == "json") return "application/json";
  if (ext == "woff2") return "font/woff2";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(std::string_view requested) {
  std::string base(requested);
  if (base.empty() || base == "/") base = "/index.html";
  if (!base.starts_with('/')) base.insert(0, "/");
  // Example: "about" becomes "/about", then "/about.html", "/about/index.html" and "/index.html"
  // are tried in turn. The last one makes any unknown path serve the entry document.
  for (const std::string& candidate :
       {base, base + ".html", base + (base.ends_with('/') ? "" : "/") + "index.html",
        std::string("/index.html")}) {
    if (auto bytes = asset_get(candidate)) {
      return ServedAsset{candidate, std::move(*bytes), std::string(mime_type_of(candidate))};
    }
  }
  return std::nullopt;
}

}  // namespace zuvan
