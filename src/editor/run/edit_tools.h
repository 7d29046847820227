// The two editing tools, ffmpeg and ffprobe, in the "cut-tool" folder beside the program.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace zuvan {

struct DemuxLibrary;
class HeldInput;

struct EditTools {
  std::filesystem::path ffmpeg;
  std::filesystem::path ffprobe;
  // The demuxing library through which probes and packet listings are read in this process,
  // which gives what ffprobe gives without the cost of a tool start; none (ZUVAN_EDIT_BY_TOOLS
  // set, or a library that does not load, such as one of another major version): ffprobe gives
  // them.
  const DemuxLibrary* demux = nullptr;
  // Where a probe read through `demux` keeps the file it opened, for the listing of its packets
  // that follows (held_input.h); none: each probe and listing opens the file itself.
  HeldInput* held = nullptr;
};

// Looked up afresh on every call. Both must be files (links to files count); otherwise
// "Zuvan's editing tools are missing. Please reinstall Zuvan." With ZUVAN_EDIT_BY_TOOLS set in
// the environment, probes and packet listings are left to ffprobe (no `demux`), as where the
// library does not load: for a look at the tool's own answers, and for the tests that hold the
// tool.
Result<EditTools> find_edit_tools();

// find_edit_tools, the probes' opened files kept in `held`.
Result<EditTools> find_edit_tools(HeldInput& held);

// The same lookup in the "cut-tool" folder of `program_folder`, with `demux` as the demuxing
// library as it loaded (find_edit_tools gives demux_library()).
Result<EditTools> find_edit_tools_in(const std::filesystem::path& program_folder,
                                     const Result<const DemuxLibrary*>& demux);

}  // namespace zuvan
