// Opening files: every way of opening ends in load_file, which checks the path, saves the
// position of the file being left, resets the per-file engine options, records the opening
// and asks the engine to load the file. Also previous/next in the folder and a second
// launch's file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.h"
#include "core/result.h"

namespace zuvan {

class AppHandle;
class EngineApi;
class PlayerState;
class PropertyCache;

// Transport-stream-like files seek with a demuxer offset.
bool is_ts_like(std::string_view path);

// Passes a regular file; otherwise "That's a folder. Please choose a video file inside it.",
// "File not found: {path}" where nothing is (also for a name that holds a NUL), or, for a named
// pipe, a socket or a device, not_regular_file_error (core/files.h).
Status reject_folder(std::string_view path);

enum class ResumeAction { None, Write, Delete };

// Whether the position of the file playing now is kept: from 5 s on, not at the end and not
// within the last 10 s, with remembering on. None while the engine is idle or no position is
// known yet (a file still loading, whose saved entry must survive).
ResumeAction resume_action(const PropertyCache& props, bool remember);

// Writes or deletes the resume position of the file playing now. An open still on its way to
// its first frame keeps the entry its file had before the open (put back when the engine has
// already taken it out of its store). Nothing is done for a raw stream or while the engine is
// idle.
void save_watch_later(PlayerState& state);

// Opens a file; returns once the engine accepted the load request. `launch` marks the
// start-up file.
Status load_file(const std::shared_ptr<PlayerState>& state, std::string_view path, bool launch);

// Sends a load request (an open's, or a raw stream's reopen) with open_lock held: it is the
// newest, and commands the engine cannot take while loading wait until its entry has loaded
// or ended (engine_command_once_loaded).
Status send_load_request(PlayerState& state, const std::vector<std::string>& command);

// The two steps of send_load_request, for an open that makes its request the newest before it
// has the request ready: notes it as the newest, then sends it (a request that can't be sent
// is taken back).
void note_load_request(PlayerState& state);
Status send_noted_load_request(PlayerState& state, const std::vector<std::string>& command);

// Sends a command that the engine cannot take while it is loading a file (it would stop
// answering for good): held until the newest load request has loaded or ended, and no load
// request is sent between that check and the command. The command's outcome, or none when the
// load took longer than `limit` and nothing was sent.
std::optional<Status> engine_command_once_loaded(PlayerState& state, const EngineApi& api,
                                                 const std::vector<std::string>& args,
                                                 std::chrono::milliseconds limit);
inline constexpr const char* kStillOpening =
    "The video is still opening. Please try again in a moment.";

// Opens the previous (step <= 0) or next (step >= 1) video of the folder.
Status step_to_sibling(const std::shared_ptr<PlayerState>& state, std::int32_t step);

// Body of the forwarded-open thread: a second launch's file; a failure becomes
// "player://error".
void open_forwarded_file(const std::shared_ptr<AppHandle>& app,
                         const std::shared_ptr<PlayerState>& state, std::string path);

}  // namespace zuvan
