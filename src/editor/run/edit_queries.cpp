#include "editor/run/edit_queries.h"

#include <atomic>
#include <csignal>
#include <memory>

#include "editor/model/join_check.h"
#include "editor/model/join_save.h"
#include "editor/model/split_save.h"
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

namespace {

// Stops a plan: its flag set, the tool it runs killed (one that has ended already is fine).
void stop_plan(PlanStop& stop) {
  stop.cancel.store(true);
  stop.child.with([](const std::optional<pid_t>& pid) {
    if (pid) ::kill(*pid, SIGKILL);
  });
}

using RunningPlans = Guarded<std::map<std::string, RunningPlan>>;

// The plan of `path` that came in as `arrival`, as the latest of its path among `running` while
// it runs: an older one still running is stopped. Stopped from the start when a later plan of
// the path runs already.
class LatestPlan {
 public:
  LatestPlan(RunningPlans& running, const std::string& path, std::uint64_t arrival)
      : running_(running), path_(path), stop_(std::make_shared<PlanStop>()) {
    running.with([&](auto& plans) {
      auto [it, added] = plans.try_emplace(path, RunningPlan{arrival, stop_});
      if (added) return;
      if (arrival != 0 && it->second.arrival > arrival) {
        stop_->cancel.store(true);
        return;
      }
      stop_plan(*it->second.stop);
      it->second = RunningPlan{arrival, stop_};
    });
  }
  LatestPlan(const LatestPlan&) = delete;
  LatestPlan& operator=(const LatestPlan&) = delete;
  ~LatestPlan() {
    running_.with([&](auto& plans) {
      const auto it = plans.find(path_);
      if (it != plans.end() && it->second.stop == stop_) plans.erase(it);
    });
  }

  ToolLimits limits() const {
    ToolLimits limits;
    limits.cancel = &stop_->cancel;
    limits.child = &stop_->child;
    return limits;
  }

 private:
  RunningPlans& running_;
  const std::string path_;
  const std::shared_ptr<PlanStop> stop_;
};

}  // namespace

Result<EditPlan> edit_plan(EditState& state, const std::string& path,
                           const std::vector<EditOp>& ops, bool sound_only, std::uint64_t arrival) {
  const LatestPlan latest(state.plans, path, arrival);
  const ToolLimits limits = latest.limits();
  if (limits.cancel->load()) return cancelled_error();
  const HeldInput::Use use(state.held_input);
  ZUVAN_TAKE(tools, find_edit_tools(state.held_input));
  ZUVAN_TAKE(info, probe_cached(state, tools, path, limits));
  if (info.raw) return error("Raw video streams can only be converted to MP4.");
  return plan_cuts(state, tools, info, ops, sound_only, limits);
}

Result<EditPlan> edit_split_plan(EditState& state, const ExportRequest& request,
                                 std::uint64_t arrival) {
  const LatestPlan latest(state.split_plans, request.path, arrival);
  const ToolLimits limits = latest.limits();
  if (limits.cancel->load()) return cancelled_error();
  const HeldInput::Use use(state.held_input);
  ZUVAN_TAKE(tools, find_edit_tools(state.held_input));
  ZUVAN_TAKE(info, probe_cached(state, tools, request.path, limits));
  ZUVAN_CHECK(check_splittable(info));
  // The tracks are read in this process only, as a cut's plan reads them: ffprobe would list
  // every packet of the file for each plan (and then the data's end is not looked for).
  std::vector<TrackSpan> spans;
  if (tools.demux != nullptr) {
    ZUVAN_TAKE(read, track_spans_cached(state, tools, info, limits));
    spans = std::move(read);
  }
  ZUVAN_TAKE(split,
             plan_split(tools, info, spans, request, stored_split_packets(state, tools, limits)));
  return std::move(split.plan);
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
