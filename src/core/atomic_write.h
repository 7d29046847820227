// Replacing a file whole: the new text goes to a temporary file beside it, is flushed to the
// disk and renamed over the old file, and the folder is flushed too, so that after a crash the
// file holds either the old text or the new one, never a part.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace zuvan {

// How the temporary file is named (temp_files.h), so that the files of a process that died in
// the middle of a save can be found and removed later.
enum class TempNaming {
  // "{target}.{pid}.tmp": the process writes the target from one thread at a time; a file of
  // that name is a leftover of an earlier save and is replaced.
  PerProcess,
  // "{target}.{pid}.{n}.tmp", n counting the saves of the process, so that saves may overlap;
  // a name that is taken (a file or a link planted there, or left by a process whose id was
  // reused) is never followed nor truncated: the next number is tried.
  PerSave,
};

// Writes `text` to `target` through a temporary file (mode 0600) in the same folder; the folder
// must exist. Interrupted system calls are retried. On a failure before the rename the old file
// is left as it was and the temporary file is removed; the one failure after it, flushing the
// folder, leaves the new file in place. The error text is the system's (system_error_text).
Status write_file_atomically(const std::filesystem::path& target, std::string_view text,
                             TempNaming naming);

}  // namespace zuvan
