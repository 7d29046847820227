// The two editing tools, ffmpeg and ffprobe, in the "cut-tool" folder beside the program.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace zuvan {

struct EditTools {
  std::filesystem::path ffmpeg;
  std::filesystem::path ffprobe;
  // Probes and packet listings are read in this process through FFmpeg's demuxing library,
  // which gives what ffprobe gives without the cost of a tool start; off (or where the library
  // does not load), ffprobe gives them.
  bool in_process = true;
};

// Looked up afresh on every call. Both must be files (links to files count); otherwise
// "Zuvan's editing tools are missing. Please reinstall Zuvan." With ZUVAN_EDIT_BY_TOOLS set in
// the environment, probes and packet listings are left to ffprobe (`in_process` off), as where
// the library does not load: for a look at the tool's own answers, and for the tests that hold
// the tool.
Result<EditTools> find_edit_tools();

// The same lookup in the "cut-tool" folder of `program_folder`.
Result<EditTools> find_edit_tools_in(const std::filesystem::path& program_folder);

}  // namespace zuvan
