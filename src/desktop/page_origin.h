// The page's own scheme and origin: the shell serves the page under it, and only a page from
// it may load or call.
#pragma once

#include <string>
#include <string_view>

namespace zuvan {

inline constexpr std::string_view kAppScheme = "zuvan";
inline constexpr std::string_view kAppOrigin = "zuvan://app";

// The address the web view loads.
inline std::string app_page_uri() {
  return std::string(kAppOrigin) + "/index.html";
}

// True for an address of the page's own origin.
inline bool is_app_uri(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
}

}  // namespace zuvan
