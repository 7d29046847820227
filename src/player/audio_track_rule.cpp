/*
 * Picks a replacement audio track from the engine's track-list JSON. The first selected audio
 * track must have codec "apac" in any case, and the first audio track with codec "aac" gives its
 * integer id, written back as decimal text for a "set aid" command. A malformed list, a missing
 * member or a non-integer id yields nothing, and prefer_aac_over_apac then sends no command.
 */
#include "player/audio_track_rule.h"

#include <cstdint>

#include "core/json_reader.h"
#include "core/numbers.h"
#include "core/text.h"
#include "engine/engine_calls.h"
#include "engine/property_names.h"

namespace zuvan {

namespace {

// Empty when the member is missing or not a string, so every comparison on it fails.
std::string_view text_member(const json::Value& v, const char* key) {
  const json::Value* m = v.find(key);
  return m != nullptr && m->kind() == json::Kind::String ? std::string_view(m->as_string())
                                                         : std::string_view();
}

}  // namespace

std::optional<std::string> aac_track_for_apac(std::string_view track_list_json) {
  auto list = json::parse(track_list_json);
  if (!list || list->kind() != json::Kind::Array) return std::nullopt;
  const json::Value* selected = nullptr;
  const json::Value* aac = nullptr;
  for (const auto& track : list->items()) {
    if (track.kind() != json::Kind::Object || text_member(track, "type") != "audio") continue;
    const json::Value* sel = track.find("selected");
    if (selected == nullptr && sel != nullptr && sel->kind() == json::Kind::Bool &&
        sel->as_bool()) {
      selected = &track;
    }
    if (aac == nullptr && equals_ignore_ascii_case(text_member(track, "codec"), "aac"))
      aac = &track;
  }
  if (selected == nullptr || !equals_ignore_ascii_case(text_member(*selected, "codec"), "apac") ||
      aac == nullptr) {
    return std::nullopt;
  }
  const json::Value* id = aac->find("id");
  if (id == nullptr || id->kind() != json::Kind::Int) return std::nullopt;
  const auto& i = id->as_integer();
  // Keeps the id within int64: a negative magnitude may reach 2^63 and a positive one 2^63-1, so
  // -9223372036854775808 passes and 9223372036854775808 does not.
  if (i.negative ? i.magnitude > (std::uint64_t{1} << 63) : i.magnitude > INT64_MAX) {
    return std::nullopt;
  }
  return (i.negative ? "-" : "") + numbers::integer(i.magnitude);
}

void prefer_aac_over_apac(const EngineApi& engine) {
  const auto text = engine_get_property_string(engine, property::kTrackList);
  if (!text) return;
  if (const auto id = aac_track_for_apac(*text)) {
    (void)engine_command(engine, {"set", property::kAid, *id});
  }
}

}  // namespace zuvan
