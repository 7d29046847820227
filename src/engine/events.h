// The page events of the engine side and their payloads.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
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

// The payload of "player://command-error": an engine command of the page that the engine
// refused, by its verb, and the engine's reason for the user.
struct CommandError {
  std::string command;
  std::string message;
};

// "player://prop" {name, value}.
void emit_prop(AppHandle& app, std::string_view name, const json::Value& value);
// "player://error" with the record (not stored anywhere).
void emit_error(AppHandle& app, const PlaybackError& e);
void write_playback_error(json::Writer& out, const PlaybackError& e);
// "player://command-error" with the record.
void emit_command_error(AppHandle& app, const CommandError& e);

// The field tables of the payloads above (PropChange, PlaybackError, CommandError), for the
// protocol's report.
std::vector<json::RecordKeys> event_record_keys();

// The user's message for an engine's end-of-file error text.
std::string end_file_message(std::string_view engine_text);

}  // namespace zuvan
