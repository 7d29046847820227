// Every command, property read, option, initialisation and observation sent to an engine
// instance. Texts become NUL-terminated copies; the instance's read lock is held only across
// the one engine call; a negative engine result becomes an error text naming what was
// attempted.
#pragma once

#include <mpv/client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/engine_api.h"

namespace zuvan {

class PlayerState;

// NUL-terminated copies of a command's texts and the null-terminated pointer array the
// engine takes. Not copyable: the pointers point into the copies.
class CommandStrings {
 public:
  explicit CommandStrings(std::vector<std::string> copies);
  CommandStrings(const CommandStrings&) = delete;
  CommandStrings& operator=(const CommandStrings&) = delete;
  CommandStrings(CommandStrings&&) = delete;

  const char** pointers() { return pointers_.data(); }

 private:
  std::vector<std::string> copies_;
  std::vector<const char*> pointers_;
};

// "text contains a NUL character: \"a\0b\"" when a text holds a NUL byte.
Status check_no_nul(std::string_view text);
Result<std::unique_ptr<CommandStrings>> command_cstrings(const std::vector<std::string>& args);

// The engine's text of an error code, or "error {code}" when it has none.
std::string engine_error_text(const char* (*mpv_error_string)(int), int code);

// The gate of every player command: the recorded engine error, else the engine once it has
// been initialised, else "The player is still starting. Please try again in a moment."
Result<std::shared_ptr<EngineApi>> engine_ready(const PlayerState& state);

Status engine_command(const EngineApi& api, const std::vector<std::string>& args);
// Queues a command; its reply id is recorded in pending_commands until the event loop sees
// the reply.
Status engine_command_async(PlayerState& state, const std::vector<std::string>& args);
// "set" for a property, when nobody waits for the outcome: nothing while the engine is not
// ready; a failure is written to the standard error stream.
void engine_set_property(PlayerState& state, std::string_view name, std::string_view value);
std::optional<std::string> engine_get_property_string(const EngineApi& api, std::string_view name);
// A property read as text and taken as a decimal number; none when either fails.
std::optional<double> engine_get_property_number(const EngineApi& api, std::string_view name);
Status engine_set_option(const EngineApi& api, std::string_view name, std::string_view value);
Status engine_initialize(const EngineApi& api);
Status engine_observe(const EngineApi& api, std::uint64_t reply_id, std::string_view name,
                      mpv_format format);

}  // namespace zuvan
