#include "editor/run/edit_queries.h"

#include "editor/model/join_check.h"
#include "editor/model/join_save.h"
#include "editor/run/edit_tools.h"
#include "editor/run/held_input.h"
#include "editor/run/join_inputs.h"
#include "editor/run/key_frame_list.h"
#include "editor/run/media_probe.h"

namespace zuvan {

Result<MediaInfo> edit_info(EditState& state, const std::string& path) {
  const HeldInput::Use use(state.held_input);
  ZUVAN_TAKE(tools, find_edit_tools(state.held_input));
  return probe_cached(state, tools, path);
}

Result<EditPlan> edit_plan(EditState& state, const std::string& path,
                           const std::vector<EditOp>& ops, bool sound_only) {
  const HeldInput::Use use(state.held_input);
  ZUVAN_TAKE(tools, find_edit_tools(state.held_input));
  ZUVAN_TAKE(info, probe_cached(state, tools, path));
  if (info.raw) return error("Raw video streams can only be converted to MP4.");
  return plan_cuts(state, tools, info, ops, sound_only);
}

Result<std::optional<std::string>> edit_join_check(EditState& state,
                                                   const std::vector<std::string>& paths) {
  const HeldInput::Use use(state.held_input);
  ZUVAN_TAKE(tools, find_edit_tools(state.held_input));
  // The save's own refusals, the count first: more files than it takes are not probed.
  if (paths.size() > 1) {
    if (auto count = check_join_count(paths.size()); !count) return std::optional(count.error());
  }
  ZUVAN_TAKE(files, probe_join_inputs(state, tools, paths));
  auto layout = join_layout(files, ExportFormat::Same);
  if (!layout) return std::optional(layout.error());
  return check_hidden_starts(tools, files, *layout);
}

}  // namespace zuvan
