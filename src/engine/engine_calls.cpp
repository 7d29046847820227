/*
 * Wraps every call into an engine instance. Texts are checked for NUL bytes and copied into
 * CommandStrings, the call runs inside EngineApi::with_handle, and checked turns a failure into an
 * error naming what was attempted. engine_ready gates player commands on PlayerState's recorded
 * error and initialised flag. Asynchronous commands record their reply id in pending_commands
 * before sending and remove it again if sending fails.
 */
#include "engine/engine_calls.h"

#include "core/numbers.h"
#include "core/text.h"
#include "core/utf8.h"
#include "engine/player_state.h"

namespace zuvan {

// The pointers are taken after the copies are stored in copies_, so they point into this object's
// strings; the trailing null ends the array the engine reads.
CommandStrings::CommandStrings(std::vector<std::string> copies) : copies_(std::move(copies)) {
  pointers_.reserve(copies_.size() + 1);
  for (const auto& text : copies_)
    pointers_.push_back(text.c_str());
  pointers_.push_back(nullptr);
}

Status check_no_nul(std::string_view text) {
  // A NUL would cut the text short once it is passed on as a C string.
  if (text.find('\0') != std::string_view::npos) {
    // Cut like every echo of a caller's text: a long argument is not answered back whole.
    return error("text contains a NUL character: " + shown_text(debug_quoted(text)));
  }
  return {};
}

Result<std::unique_ptr<CommandStrings>> command_cstrings(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (Status s = check_no_nul(arg); !s) return std::move(s).take_error();
  }
  return std::make_unique<CommandStrings>(args);
}

std::string engine_error_text(const char* (*mpv_error_string)(int), int code) {
  const char* text = mpv_error_string(code);
  // A code with no engine text, say -99, yields "error -99".
  if (text == nullptr) return "error " + numbers::integer(std::int64_t{code});
  return utf8::to_valid(text);
}

namespace {

// A failed call's text: what was attempted (shortened when long), ": ", the engine's text.
Status checked(const EngineApi& api, Result<int> code, const std::string& attempted) {
  // An error here means the instance was already destroyed; its stopped-engine text is passed
  // through unchanged.
  if (!code) return std::move(code).take_error();
  if (*code < 0) {
    return error(shown_text(attempted) + ": " + engine_error_text(api.mpv_error_string, *code));
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<EngineApi>> engine_ready(const PlayerState& state) {
  // A recorded engine error wins even after initialisation; an initialised flag with no engine
  // gives "isn't running".
  if (auto recorded = state.engine_error.copy()) return error(std::move(*recorded));
  if (state.engine_initialized.load()) {
    if (state.engine) return state.engine;
    return error("the playback engine isn't running");
  }
  return error("The player is still starting. Please try again in a moment.");
}

Status engine_command(const EngineApi& api, const std::vector<std::string>& args) {
  auto strings = command_cstrings(args);
  if (!strings) return std::move(strings).take_error();
  const auto code =
      api.with_handle([&](mpv_handle* h) { return api.mpv_command(h, (*strings)->pointers()); });
  return checked(api, code, joined(args, ' '));
}

Status engine_command_async(PlayerState& state, const std::vector<std::string>& args) {
  auto api = engine_ready(state);
  if (!api) return std::move(api).take_error();
  // fetch_add gives each call its own id; the entry is stored before sending so that a reply
  // arriving at once finds it, holding the command name, or an empty text when there are no
  // arguments.
  const std::uint64_t reply_id = state.next_reply_id.fetch_add(1);
  state.pending_commands.with(
      [&](auto& pending) { pending[reply_id] = args.empty() ? std::string() : args.front(); });

  Status sent = [&]() -> Status {
    auto strings = command_cstrings(args);
    if (!strings) return std::move(strings).take_error();
    const auto code = (*api)->with_handle([&](mpv_handle* h) {
      return (*api)->mpv_command_async(h, reply_id, (*strings)->pointers());
    });
    return checked(**api, code, joined(args, ' '));
  }();
  // A failed send never gets a reply, so its entry would otherwise stay.
  if (!sent) state.pending_commands.with([&](auto& pending) { pending.erase(reply_id); });
  return sent;
}

void engine_set_property(PlayerState& state, std::string_view name, std::string_view value) {
  auto api = engine_ready(state);
  if (!api) return;
  const Status set = engine_command(**api, {"set", std::string(name), std::string(value)});
  // The failure is only logged; the caller learns nothing.
  if (!set) log_stderr(std::string(name) + ": " + set.error());
}

std::optional<std::string> engine_get_property_string(const EngineApi& api, std::string_view name) {
  if (!check_no_nul(name)) return std::nullopt;
  const std::string cname(name);
  auto value = api.with_handle([&](mpv_handle* h) -> std::optional<std::string> {
    char* text = api.mpv_get_property_string(h, cname.c_str());
    if (text == nullptr) return std::nullopt;
    // The text is copied before mpv_free, since the engine's text is gone afterwards.
    std::string copy = utf8::to_valid(text);
    api.mpv_free(text);
    return copy;
  });
  // A NUL in the name, a stopped engine and a missing property all give none.
  if (!value) return std::nullopt;
  return std::move(value).value();
}

std::optional<double> engine_get_property_number(const EngineApi& api, std::string_view name) {
  const auto text = engine_get_property_string(api, name);
  // parse_double decides what counts as a number; none passes through.
  return text ? numbers::parse_double(*text) : std::nullopt;
}

Status engine_set_option(const EngineApi& api, std::string_view name, std::string_view value) {
  if (Status s = check_no_nul(name); !s) return s;
  if (Status s = check_no_nul(value); !s) return s;
  const std::string cname(name), cvalue(value);
  const auto code = api.with_handle(
      [&](mpv_handle* h) { return api.mpv_set_option_string(h, cname.c_str(), cvalue.c_str()); });
  // A failure reads, for example, "option hwdec=auto-safe: " followed by the engine's text.
  return checked(api, code, "option " + cname + "=" + cvalue);
}

Status engine_initialize(const EngineApi& api) {
  const auto code = api.with_handle([&](mpv_handle* h) { return api.mpv_initialize(h); });
  return checked(api, code, "mpv_initialize");
}

Status engine_observe(const EngineApi& api, std::uint64_t reply_id, std::string_view name,
                      mpv_format format) {
  if (Status s = check_no_nul(name); !s) return s;
  const std::string cname(name);
  const auto code = api.with_handle(
      [&](mpv_handle* h) { return api.mpv_observe_property(h, reply_id, cname.c_str(), format); });
  return checked(api, code, "observe " + cname);
}

}  // namespace zuvan
