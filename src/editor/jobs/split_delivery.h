// The parts of a split given their names in the output folder as one set: every part reaches the
// disk first, the names are listed in the work folder's record, then the parts are renamed one
// after the other (milliseconds in all), so that a process killed on the way leaves a listed set
// that the next start removes (work_records.h).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "editor/jobs/work_folder.h"

namespace zuvan {

struct DeliveredParts {
  std::vector<std::filesystem::path> names;  // in the order of the parts
  // Another file took one of the names chosen first while the parts were renamed: the parts
  // named by then went back, and the whole set took the next free names.
  bool names_taken = false;
};

// Moves `parts` (finished, in `folder`'s work folder) into its output folder as the first free
// set of "{stem} (part {i}).{ext}" names (name_split_parts). Nothing is ever replaced. Failures,
// each with the parts already named taken back: unwritable_folder_error when the output folder
// no longer takes new entries, "could not save a part: {}", and taken_part_names_error when
// other files kept taking the names.
Result<DeliveredParts> deliver_split_parts(const WorkFolder& folder,
                                           const std::vector<std::filesystem::path>& parts,
                                           std::string_view stem, std::string_view ext);

}  // namespace zuvan
