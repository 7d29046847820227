#include "engine/neighbors.h"

#include "engine/player_state.h"

namespace zuvan {

// Placeholders until the folder scan lands.
std::strong_ordering natural_compare(std::string_view a, std::string_view b) {
  return a <=> b;
}
bool is_video_name(std::string_view) {
  return false;
}
Neighbors find_neighbors(const std::string&) {
  return {};
}
Status start_neighbors_scan(std::shared_ptr<PlayerState>, std::string,
                            std::optional<JoinHandle<ReadAheadResult>>, std::uint64_t) {
  return {};
}
Neighbors rescan_neighbors(PlayerState& state) {
  return state.neighbors.copy();
}
void write_neighbors(json::Writer& out, const Neighbors& n) {
  out.begin_object();
  out.key("prev");
  out.optional(n.prev, [](json::Writer& w, const std::string& p) { w.string(p); });
  out.key("next");
  out.optional(n.next, [](json::Writer& w, const std::string& p) { w.string(p); });
  out.end_object();
}
void emit_neighbors(PlayerState&, const Neighbors&) {}
void emit_notice(PlayerState&, std::string_view) {}

}  // namespace zuvan
