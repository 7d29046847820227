#include "engine/video_filter_chain.h"

#include <array>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "engine/engine_options.h"

namespace zuvan {

namespace {

constexpr std::string_view kDeinterlaceLabel = "zuvan-deint";

// The deinterlacer's FFmpeg graph for each mode that deinterlaces. One frame out per field,
// as the engine's own deinterlacer gives; "deint=interlaced" hands progressive frames on
// untouched.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kDeinterlacers = {{
    {"auto", "bwdif=mode=send_field:deint=interlaced"},
    {"yes", "bwdif=mode=send_field:deint=all"},
}};

const mpv_node* member(const mpv_node& map, std::string_view key) {
  if (map.format != MPV_FORMAT_NODE_MAP || map.u.list == nullptr) return nullptr;
  for (int i = 0; i < map.u.list->num; ++i) {
    if (key == map.u.list->keys[i]) return &map.u.list->values[i];
  }
  return nullptr;
}

std::string_view text(const mpv_node* node) {
  return node != nullptr && node->format == MPV_FORMAT_STRING && node->u.string != nullptr
             ? std::string_view(node->u.string)
             : std::string_view();
}

}  // namespace

std::string video_filter_chain(double brightness, double contrast, std::string_view deinterlace,
                               bool interlaced) {
  std::vector<std::string> filters;
  if (brightness != 0 || contrast != 0) {
    // "eq" adds brightness in -1..1 and multiplies by contrast around the middle grey.
    filters.push_back("@zuvan-eq:lavfi=[eq=brightness=" + numbers::plain_decimal(brightness / 100) +
                      ":contrast=" + numbers::plain_decimal(1 + contrast / 100) + "]");
  }
  for (const auto& [mode, graph] : kDeinterlacers) {
    if (mode != deinterlace) continue;
    // "!" puts the filter in the chain disabled: the engine passes it by.
    const bool disabled = mode == "auto" && !interlaced;
    filters.push_back("@" + std::string(kDeinterlaceLabel) + ":" + (disabled ? "!" : "") +
                      "lavfi=[" + std::string(graph) + "]");
  }
  return join_filters(filters);
}

json::Value deinterlace_in_force(const mpv_node* vf) {
  if (vf == nullptr) return json::Value();
  if (vf->format == MPV_FORMAT_NODE_ARRAY && vf->u.list != nullptr) {
    for (int i = 0; i < vf->u.list->num; ++i) {
      const mpv_node& filter = vf->u.list->values[i];
      if (text(member(filter, "label")) != kDeinterlaceLabel) continue;
      const mpv_node* enabled = member(filter, "enabled");
      const bool disabled =
          enabled != nullptr && enabled->format == MPV_FORMAT_FLAG && enabled->u.flag == 0;
      const mpv_node* params = member(filter, "params");
      const std::string_view graph = params != nullptr ? text(member(*params, "graph")) : "";
      for (const auto& [mode, known] : kDeinterlacers) {
        // "auto" waits disabled for the file's first interlaced frame; any other disabled
        // deinterlacer works on nothing.
        if (graph == known && (!disabled || mode == "auto")) {
          return json::Value::string(std::string(mode));
        }
      }
    }
  }
  return json::Value::string("no");
}

}  // namespace zuvan
