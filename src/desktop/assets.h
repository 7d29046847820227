// The built page, compiled into the program: each file stored as one brotli stream and
// decompressed when the web view asks for it; and the bridge script the shell injects.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zuvan {

namespace assets {

struct Asset {
  const char* path;  // "/index.html", "/assets/index-<tag>.js", ...
  const unsigned char* stored;
  std::size_t stored_size;
  std::size_t size;  // of the page file
};

// Sorted by path. Generated at build time from the built page.
extern const Asset kAssets[];
extern const std::size_t kAssetCount;
// The page-to-native bridge, injected at document start.
extern const std::string_view kBridgeScript;

}  // namespace assets

// A page file, decompressed; none when the table has no entry for the path.
std::optional<std::string> asset_get(std::string_view path);

// What the web view is served for a requested path: the file itself, else the path with
// ".html", else the path's "/index.html", else the entry document "/index.html". An empty path
// means the entry document.
struct ServedAsset {
  std::string path;  // the entry actually served
  std::string bytes;
  std::string mime_type;
};
std::optional<ServedAsset> serve_asset(std::string_view requested);

// The MIME type of a served path, by its extension.
std::string_view mime_type_of(std::string_view path);

}  // namespace zuvan
