// What the page asks of the editor while the user edits: a file's details, the plan of the
// marked stretches, the plan of a split, and whether files can be joined. Each looks the tools up
// afresh and probes through the state's cache.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/edit_state.h"
#include "editor/model/edit_plan.h"
#include "editor/model/edit_records.h"
#include "editor/model/media_info.h"

namespace zuvan {

Result<MediaInfo> edit_info(EditState& state, const std::string& path);

// A raw stream is refused whatever the ops: "Raw video streams can only be converted to MP4."
// `arrival` is the call's place in the order the page's calls came in (0: none): a plan of the
// same path that came in later stops this one, which then fails as "Cancelled.", as does a plan
// that starts after a later one of its path already runs.
Result<EditPlan> edit_plan(EditState& state, const std::string& path,
                           const std::vector<EditOp>& ops, bool sound_only,
                           std::uint64_t arrival = 0);

// The plan of the split that `request` asks for of its path (its split points, splitAt or
// splitEvery; the rest of the request is not read), as the save plans it (plan_split): the
// parts as its segments, and the notes that the save's result says before its own. Refused as
// the save refuses it (check_splittable, the points). `arrival` works as edit_plan's does,
// among the plans of splits alone.
Result<EditPlan> edit_split_plan(EditState& state, const ExportRequest& request,
                                 std::uint64_t arrival = 0);

// None when the files (the open one first) can be joined by copying, else the reason; a
// probe that fails is the error.
Result<std::optional<std::string>> edit_join_check(EditState& state,
                                                   const std::vector<std::string>& paths);

}  // namespace zuvan
