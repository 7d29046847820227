// The page events of the engine side and their payloads.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/json_value.h"
#include "core/json_writer.h"
#include "engine/playback_error.h"

namespace zuvan {

class AppHandle;

namespace events {
inline constexpr std::string_view kProp = "player://prop";
inline constexpr std::string_view kFileStart = "player://file-start";
inline constexpr std::string_view kReady = "player://ready";
inline constexpr std::string_view kError = "player://error";
inline constexpr std::string_view kCommandError = "player://command-error";
inline constexpr std::string_view kEngineError = "player://engine-error";
inline constexpr std::string_view kEngineStopped = "player://engine-stopped";
inline constexpr std::string_view kNeighbors = "player://neighbors";
inline constexpr std::string_view kNotice = "player://notice";
inline constexpr std::string_view kRaw = "player://raw";
inline constexpr std::string_view kMini = "player://mini";
inline constexpr std::string_view kEdit = "player://edit";

// Every name above, for the protocol's report.
inline constexpr std::array<std::string_view, 12> kAll = {
    kProp,          kFileStart, kReady,  kError, kCommandError, kEngineError,
    kEngineStopped, kNeighbors, kNotice, kRaw,   kMini,         kEdit,
};
}  // namespace events

// "player://prop" {name, value}.
void emit_prop(AppHandle& app, std::string_view name, const json::Value& value);
// "player://error" with the record (not stored anywhere).
void emit_error(AppHandle& app, const PlaybackError& e);
void write_playback_error(json::Writer& out, const PlaybackError& e);

// The user's message for an engine's end-of-file error text.
std::string end_file_message(std::string_view engine_text);

}  // namespace zuvan
