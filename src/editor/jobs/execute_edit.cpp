#include "editor/jobs/execute_edit.h"

#include "editor/jobs/sound_export.h"
#include "editor/jobs/video_export.h"

namespace zuvan {

Result<EditResult> execute_edit(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& source, const std::optional<EditPlan>& plan,
                                const std::vector<MediaInfo>&) {
  switch (request.kind) {
    case ExportKind::Video:
      if (!plan) return error("no plan");
      return export_video(tools, job, request, source, *plan);
    case ExportKind::Audio:
      if (!plan) return error("no plan");
      return export_audio(tools, job, request, source.streams, *plan);
    case ExportKind::Split:
      return error("Splitting videos isn't available in this version of Zuvan.");
    case ExportKind::Join:
      return error("Joining videos isn't available in this version of Zuvan.");
    case ExportKind::Gif:
      return error("Making GIFs isn't available in this version of Zuvan.");
    case ExportKind::Clip:
      return error("Making clips isn't available in this version of Zuvan.");
  }
  return error("no plan");
}

}  // namespace zuvan
