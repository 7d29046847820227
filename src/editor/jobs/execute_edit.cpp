/*
 * Sends one save to the flow for its request kind; only video and sound saves need the checked
 * plan.
 */
#include "editor/jobs/execute_edit.h"

#include "editor/jobs/clip_export.h"
#include "editor/jobs/join_export.h"
#include "editor/jobs/sound_export.h"
#include "editor/jobs/split_export.h"
#include "editor/jobs/video_export.h"

namespace zuvan {

Result<EditResult> execute_edit(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& source, const std::optional<EditPlan>& plan,
                                const std::vector<MediaInfo>& inputs) {
  switch (request.kind) {
    case ExportKind::Video:
      if (!plan) return error("no plan");
      return export_video(tools, job, request, source, *plan);
    case ExportKind::Audio:
      if (!plan) return error("no plan");
      return export_audio(tools, job, request, source, *plan);
    case ExportKind::Split:
      return export_split(tools, job, request, source);
    case ExportKind::Join:
      return export_join(tools, job, request, inputs);
    case ExportKind::Gif:
    // GIFs and clips share one flow, which tells them apart by request.kind.
    case ExportKind::Clip:
      return export_clip(tools, job, request, source, default_clip_engines());
  }
  // Reached only for a kind value outside the listed cases, since each case returns.
  return error("no plan");
}

}  // namespace zuvan
