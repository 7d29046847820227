// Screenshots: the frame shown now, saved by the engine as a PNG file beside the video, or,
// when that folder cannot take it, in "Zuvan" under the user's Pictures folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "commands/command_call.h"
#include "core/result.h"

namespace zuvan {

// Argument `withSubtitles` (the subtitles as shown, or the video alone). Answers the saved
// file's path.
Answer screenshot(CommandCall& call);

// "{stem} {hh}-{mm}-{ss}" for the video's file name and the position in seconds: the stem is
// the name without its extension ("Zuvan" for no name), the hours, minutes and seconds of
// the whole seconds have at least two digits.
std::string screenshot_base(std::string_view name, double position);

// Creates the first free file of "{base}.png", "{base} (2).png", "{base} (3).png", … in
// `folder`, new and empty, for the engine to write: anything that has a name already (a
// dangling link too) counts as taken, and two screenshots at once never share a name. Its
// path, or the system's text when the folder takes no file.
Result<std::filesystem::path> reserve_screenshot_file(const std::filesystem::path& folder,
                                                      std::string_view base);

// Pictures/Zuvan in the user's folders.
std::filesystem::path screenshot_fallback_folder();

}  // namespace zuvan
