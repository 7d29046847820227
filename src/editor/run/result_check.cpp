#include "editor/run/result_check.h"

#include "core/utf8.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_input.h"
#include "editor/run/media_probe.h"

namespace zuvan {

namespace {

// The tracks of `path` as its headers declare them: the tool wrote them, and only their kinds
// count here (the streams' own reading would decode pictures), except where it has no such
// headers.
Result<TrackCount> declared_tracks(const DemuxLibrary& lib, const std::string& path) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, path, {}, true));
  // A file type without a header that lists its streams (an MPEG program stream) is read
  // until they are found.
  if ((input.context()->ctx_flags & AVFMTCTX_NOHEADER) != 0) {
    ZUVAN_TAKE(read, DemuxInput::open(lib, path, {}));
    input = std::move(read);
  }
  TrackCount count;
  const AVFormatContext& context = *input.context();
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& s = *context.streams[i];
    const bool cover = (s.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
    if (s.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !cover) ++count.video;
    if (s.codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++count.audio;
  }
  return count;
}

}  // namespace

Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected) {
  const std::string path = utf8::to_valid(result.string());
  // The result is read afresh, never through the held opening of the source.
  TrackCount held;
  if (tools.demux != nullptr) {
    ZUVAN_TAKE(declared, declared_tracks(*tools.demux, path));
    held = declared;
  } else {
    ZUVAN_TAKE(info, run_ffprobe(tools.ffprobe, path));
    held = count_tracks(info.streams);
  }
  if (held.video < expected.video || held.audio < expected.audio) {
    return error(damaged_file_error());
  }
  return {};
}

}  // namespace zuvan
