#include "editor/run/media_probe.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/files.h"
#include "core/run_together.h"
#include "core/utf8.h"
#include "editor/model/edit_path.h"
#include "editor/model/format_traits.h"
#include "editor/model/probe_report.h"
#include "editor/run/demux_library.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/held_input.h"
#include "editor/run/probe_demux.h"
#include "editor/run/result_check.h"
#include "raw/frame_rate_probe.h"
#include "raw/raw_kind.h"

namespace zuvan {

namespace {

Error not_found(std::string_view path) {
  return error(file_not_found_error(path));
}

Error a_folder(std::string_view path) {
  return error("This is a folder, not a media file: " + std::string(path));
}

std::optional<struct stat> file_status(std::string_view path) {
  struct stat st {};
  if (::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
  return st;
}

}  // namespace

Status check_edit_path(std::string_view path) {
  ZUVAN_CHECK(check_edit_name(path));
  const auto st = file_status(path);
  if (!st) return not_found(path);
  if (S_ISDIR(st->st_mode)) return a_folder(path);
  if (!S_ISREG(st->st_mode)) return error(not_regular_file_error(shown_path(path)));
  return {};
}

namespace {

// One probe of `path` by `read` (the tool's run or the reading in this process), after the
// checks of the path; a raw stream is judged by its name.
template <class Read>
Result<MediaInfo> probe_with(const std::string& path, Read&& read) {
  ZUVAN_CHECK(check_edit_path(path));
  if (const auto raw = raw_stream_kind(path)) {
    return raw_stream_info(path, *raw, probe_raw_frame_rate(path, *raw));
  }
  return std::forward<Read>(read)();
}

}  // namespace

Result<MediaInfo> run_ffprobe(const std::filesystem::path& ffprobe, const std::string& path,
                              const ToolLimits& limits) {
  return probe_with(path, [&]() -> Result<MediaInfo> {
    ZUVAN_TAKE(output, run_ffprobe_tool(ffprobe,
                                        {"-v", "error", "-show_format", "-show_streams",
                                         "-show_chapters", "-show_programs", "-show_data_hash",
                                         "CRC32", "-of", "json", tool_path_argument(path)},
                                        nullptr, limits));
    return read_probe_report(output, path);
  });
}

namespace {

// A file whose header gives no length (a recording written live, as a browser's recorder
// leaves a WebM) lasts as far as its packets go.
Result<MediaInfo> measured_by_packets(const EditTools& tools, MediaInfo info,
                                      const ToolLimits& limits) {
  if (info.raw || info.duration > 0) return info;
  ZUVAN_TAKE(spans, read_track_spans(tools, info.path, info.start, limits));
  for (const auto& span : spans) {
    if (span.first) info.duration = std::max(info.duration, span.end);
  }
  return info;
}

}  // namespace

Result<MediaInfo> probe_file(const EditTools& tools, const std::string& path,
                             const ToolLimits& limits) {
  if (tools.demux == nullptr) {
    ZUVAN_TAKE(info, run_ffprobe(tools.ffprobe, path, limits));
    return measured_by_packets(tools, std::move(info), limits);
  }
  return probe_with(path, [&]() -> Result<MediaInfo> {
    if (tools.held == nullptr) {
      ZUVAN_TAKE(info, demux_media_info(*tools.demux, path, limits));
      return measured_by_packets(tools, std::move(info), limits);
    }
    // The identity is read before the file is opened: a file changed after that has another
    // identity by the time its opening is asked for, and is not taken for the file as it is.
    const auto identity = file_identity(path);
    ZUVAN_TAKE(input, DemuxInput::open(*tools.demux, path, limits));
    ZUVAN_TAKE(info, demux_media_info(input, path));
    if (identity) {
      input.set_limits({});  // the listing that takes it gives its own
      // Where its opening read an index of every packet, the reading of where its tracks end
      // is made on it, from the packets the probe read on (read_source_track_ends).
      const bool indexed = format_traits(info.format).every_packet_indexed;
      const bool as_opened = indexed && input.unread_whole();
      if (!as_opened) input.forget_unread();
      tools.held->keep({path, *identity, std::move(input), as_opened});
    }
    return measured_by_packets(tools, std::move(info), limits);
  });
}

Result<double> probe_media(const std::filesystem::path& ffprobe,
                           const std::filesystem::path& path) {
  ZUVAN_TAKE(info, run_ffprobe(ffprobe, utf8::to_valid(path.string())));
  return info.duration;
}

Result<MediaInfo> probe_cached(EditState& state, const EditTools& tools, const std::string& path,
                               const ToolLimits& limits) {
  ZUVAN_CHECK(check_edit_name(path));
  const auto identity = file_identity(path);
  if (!identity) return not_found(path);
  auto hit = state.probes.with([&](const auto& probes) { return probes.find(path, *identity); });
  if (hit) return std::move(*hit);
  ZUVAN_TAKE(info, probe_file(tools, path, limits));
  state.probes.with([&](auto& probes) { probes.store(path, *identity, info); });
  return info;
}

Result<std::vector<MediaInfo>> probe_join_inputs(EditState& state, const EditTools& tools,
                                                 const std::vector<std::string>& paths,
                                                 const ToolLimits& limits) {
  ToolLimits shared = limits;
  shared.child = nullptr;  // one slot holds one tool
  // One probe per core at a time.
  return collect_together<MediaInfo>(
      paths.size(), core_count(), "the probe stopped",
      [&](std::size_t i, std::size_t) { return probe_cached(state, tools, paths[i], shared); });
}

}  // namespace zuvan
