#include "editor/run/result_check.h"

#include "core/utf8.h"
#include "editor/model/tool_failure.h"
#include "editor/run/media_probe.h"
#include "editor/run/probe_demux.h"

namespace zuvan {

Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected) {
  const std::string path = utf8::to_valid(result.string());
  // The result is read afresh, never through the held opening of the source.
  ZUVAN_TAKE(info, tools.demux != nullptr ? demux_media_info(*tools.demux, path)
                                          : run_ffprobe(tools.ffprobe, path));
  const TrackCount held = count_tracks(info.streams);
  if (held.video < expected.video || held.audio < expected.audio) {
    return error(damaged_file_error());
  }
  return {};
}

}  // namespace zuvan
