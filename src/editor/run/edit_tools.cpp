/*
 * Finds ffmpeg and ffprobe in the "cut-tool" folder beside the running program and attaches the
 * demuxing library when it loaded and ZUVAN_EDIT_BY_TOOLS is unset. find_edit_tools reads the
 * program's path from /proc/self/exe on each call, and the HeldInput overload adds where probes
 * keep their openings.
 */
#include "editor/run/edit_tools.h"

#include <sys/stat.h>

#include <cstdlib>

#include "editor/run/demux_library.h"

namespace zuvan {

namespace {

constexpr const char* kToolsMissing = "Zuvan's editing tools are missing. Please reinstall Zuvan.";

bool is_file(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file passes; a directory or a failed stat does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Result<EditTools> find_edit_tools_in(const std::filesystem::path& program_folder,
                                     const Result<const DemuxLibrary*>& demux) {
  // An empty folder would make "cut-tool" relative to the working directory, so it is refused.
  if (program_folder.empty()) return error(kToolsMissing);
  const auto folder = program_folder / "cut-tool";
  EditTools tools{folder / "ffmpeg", folder / "ffprobe"};
  if (!is_file(tools.ffmpeg) || !is_file(tools.ffprobe)) return error(kToolsMissing);
  // A library that failed to load is no error here: demux stays null and ffprobe is used.
  if (std::getenv("ZUVAN_EDIT_BY_TOOLS") == nullptr && demux.ok()) tools.demux = *demux;
  return tools;
}

Result<EditTools> find_edit_tools() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return error(kToolsMissing);
  return find_edit_tools_in(program.parent_path(), demux_library());
}

Result<EditTools> find_edit_tools(HeldInput& held) {
  ZUVAN_TAKE(tools, find_edit_tools());
  tools.held = &held;
  return tools;
}

}  // namespace zuvan
