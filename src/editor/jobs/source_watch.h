// The files a save reads, as they were when the save was checked. The tools open a source by
// its path on every run, so a file renamed over it or rewritten in the middle of a save would
// mix two files in one result: every tool run of the job checks them before it starts and
// after it ends.
#pragma once

#include <string>
#include <vector>

#include "core/file_identity.h"
#include "core/result.h"

namespace zuvan {

struct WatchedSource {
  std::string path;
  FileIdentity identity;
};

// `path` as it is now; "File not found: {path}" when nothing is there.
Result<WatchedSource> watch_source(const std::string& path);

// Fails when a source is no longer the file it was: "“{name}” was moved or deleted while it
// was being saved, so nothing was saved." or "“{name}” was changed or replaced while it was
// being saved, so nothing was saved.", with the file's name.
Status check_sources(const std::vector<WatchedSource>& sources);

}  // namespace zuvan
