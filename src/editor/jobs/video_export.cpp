#include "editor/jobs/video_export.h"

#include "core/run_together.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/save_steps.h"
#include "editor/jobs/subtitle_copies.h"
#include "editor/jobs/work_folder.h"
#include "editor/model/output_names.h"
#include "editor/model/stream_args.h"
#include "editor/model/video_save.h"
#include "editor/run/broken_link.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/raw_check.h"
#include "editor/run/result_check.h"
#include "raw/frame_rate_probe.h"
#include "raw/raw_kind.h"

namespace zuvan {

namespace {

std::vector<AddedSubtitle> in_tool_form(std::vector<AddedSubtitle> files) {
  for (auto& f : files)
    f.copy = tool_path_argument(f.copy);
  return files;
}

// The added subtitles cut to the stretch, on its time line.
Result<std::vector<AddedSubtitle>> cut_copies(const SubtitleCopies& copies, std::size_t n,
                                              const CutStretch& stretch) {
  ZUVAN_TAKE(cut, cut_subtitle_copies(copies, n, stretch.start, stretch.end, stretch.start));
  return in_tool_form(std::move(cut));
}

Status raw_conversion(const EditTools& tools, EditJob& job, const ExportRequest& request,
                      const EditPlan& plan, const std::string& result) {
  const auto kind = raw_stream_kind(request.path);
  if (!kind) return error("not a raw stream");
  ZUVAN_CHECK(check_raw_stream(tools.ffprobe, request.path, *kind));
  const FrameRate rate = probe_raw_frame_rate(request.path, *kind).value_or(kDefaultRawRate);
  return run_ffmpeg(job, tools.ffmpeg,
                    raw_conversion_args(*kind, rate, tool_path_argument(request.path), result),
                    plan.output_duration > 1 ? plan.output_duration : 1);
}

// Marks the HEVC CRA picture that a piece after the first starts at as a broken link
// (broken_link.h), through the demuxing library, loaded here where the tools list packets by
// ffprobe: the join then goes on from the piece before as it does onto an IDR picture.
Status mark_broken_links(const EditTools& tools, const MediaInfo& media, const Pieces& pieces,
                         const ToolLimits& limits) {
  const StreamInfo* video = real_video_stream(media);
  if (video == nullptr || video->codec != "hevc") return {};
  const DemuxLibrary* lib = tools.demux;
  if (lib == nullptr) {
    const auto loaded = demux_library();
    if (!loaded) return {};
    lib = *loaded;
  }
  for (std::size_t n = 1; n < pieces.paths.size(); ++n)
    ZUVAN_CHECK(mark_broken_link(*lib, pieces.paths[n], limits));
  return {};
}

}  // namespace

Result<EditResult> export_video(const EditTools& tools, EditJob& job, const ExportRequest& request,
                                const MediaInfo& media, const EditPlan& plan) {
  ZUVAN_TAKE(save, prepare_video_save(request, media, plan));
  if (plan.segments.empty()) return error("no plan");
  ToolLimits limits;
  limits.cancel = &job.cancel;
  // What the result is checked against (where the source's tracks begin and end, its packets
  // around the kept stretches) is read beside the tool's runs, which do not need it. A raw
  // stream's result is checked by its tracks alone.
  const bool mutes = !save.result_mutes.empty();
  const ResultCheck check =
      media.raw
          ? ResultCheck(tools, limits, request.path, media.start, {}, save.selection.kept,
                        plan.duration, mutes)
          : ResultCheck::reading_ahead(tools, limits, request.path, media.start, std::nullopt,
                                       save.selection.kept, plan.duration, mutes, plan.segments);
  ZUVAN_TAKE(folder, open_work_folder(job, request.path));
  if (folder.fallback()) save.notes.push_back(fallback_note(folder.out_dir().string(), false));
  ZUVAN_TAKE(copies, add_subtitle_files(request.add_subs, folder.work_dir()));
  ZUVAN_CHECK(check_subtitles_fit(save.container, copies.files.size()));
  const auto result_path = folder.work_dir() / ("result." + save.container.ext);
  const std::string result = tool_path_argument(result_path.string());
  const std::string source = tool_path_argument(request.path);

  const auto work = [&]() -> Status {
    switch (video_shape(media, plan, save)) {
      case VideoShape::RawConversion:
        return raw_conversion(tools, job, request, plan, result);
      case VideoShape::WholeFile:
        ZUVAN_CHECK(run_ffmpeg(
            job, tools.ffmpeg,
            whole_file_args(save, request, media, source, in_tool_form(copies.files), result),
            media.duration));
        return {};
      case VideoShape::OneSegment: {
        const CutStretch stretch = cut_stretch(media, plan, 0);
        ZUVAN_TAKE(subtitles, cut_copies(copies, 0, stretch));
        ZUVAN_CHECK(
            run_ffmpeg(job, tools.ffmpeg,
                       one_segment_args(save, request, media, source, stretch, subtitles, result),
                       stretch.end - stretch.start));
        return {};
      }
      case VideoShape::Pieces: {
        // The pieces are joined at their planned lengths, which their pictures fill exactly: the
        // join's run and its list are known before the pieces are cut.
        const auto filter = save.result_mutes.empty()
                                ? std::nullopt
                                : std::optional(mute_filter(save.result_mutes));
        const auto join_reading = [&](const std::string& list) {
          return pieces_join_args(save, request, media, source, copies.files, list, filter, result);
        };
        const auto cut = [&]() -> Result<Pieces> {
          ZUVAN_TAKE(
              pieces,
              write_pieces(tools, job, folder, plan, piece_container(media).ext,
                           PieceLengths::Planned,
                           [&](std::size_t n, const PlanSegment&,
                               const std::string& piece) -> Result<std::vector<std::string>> {
                             const CutStretch stretch = cut_stretch(media, plan, n);
                             ZUVAN_TAKE(subtitles, cut_copies(copies, n, stretch));
                             return piece_args(save, media, source, stretch, subtitles, piece);
                           }));
          // A piece after the first that starts at an HEVC CRA picture starts the count of the
          // pictures' order afresh, as the planner took it to.
          ZUVAN_CHECK(mark_broken_links(tools, media, pieces, limits));
          return pieces;
        };
        // Each piece starts at a picture that decodes on its own: the join would hide one that
        // does not behind the pieces before it. The pieces are checked side by side while the
        // join runs; a piece that fails fails the save with its own sentence before the join's,
        // and the join's result is then never handed over.
        const auto check_pieces = [&](const Pieces& pieces) {
          return run_together(pieces.paths.size(), core_count(), "the check stopped",
                              [&](std::size_t n, std::size_t) {
                                return check.check_piece(pieces.paths[n], plan.segments[n]);
                              });
        };
        if (join_starts_first()) {
          // The join starts beside the pieces' runs and reads its list on its standard input,
          // sent once they are written, so that the tool's start (some tenths of a second, more
          // on a busy machine) is not waited for after them. A failed cut closes the list unsent:
          // the join, finding none, ends.
          ZUVAN_TAKE(channel, ListChannel::open());
          std::optional<Pieces> written;
          const Status joined =
              run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) -> Status {
                if (task == 1) {
                  const Status joined =
                      run_ffmpeg_waiting(job, tools.ffmpeg, join_reading(std::string(kListOnInput)),
                                         plan.output_duration, channel.tool_end());
                  channel.close_tool_end();
                  return joined;
                }
                auto pieces = cut();
                if (!pieces) {
                  channel.close_unsent();
                  return std::move(pieces).take_error();
                }
                written = *pieces;
                channel.send(pieces->listed);
                return check_pieces(*pieces);
              });
          // The join's failure names its list by its input, not by a file of the work folder: a
          // piece gone on the way is said as a tool says a file it can't find.
          if (!joined && written && !job.cancel.load()) ZUVAN_CHECK(pieces_in_place(*written));
          ZUVAN_CHECK(joined);
          return {};
        }
        ZUVAN_TAKE(pieces, cut());
        auto join = join_reading(tool_path_argument(pieces.list.string()));
        ZUVAN_CHECK(
            run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) -> Status {
              if (task == 1)
                return run_ffmpeg(job, tools.ffmpeg, std::move(join), plan.output_duration);
              return check_pieces(pieces);
            }));
        return {};
      }
    }
    return {};
  };
  // The reading first in the tasks' order: a source it can't read fails the save in its words.
  ZUVAN_CHECK(run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) {
    return task == 0 ? read_check_ahead(job, check) : work();
  }));
  // A video whose index is damaged can come out of a run that ended well without its picture,
  // shorter than planned, or starting at a picture that is no key frame.
  ZUVAN_CHECK(check_while_flushing(
      {result_path},
      [&] {
        return media.raw ? check_result_tracks(tools, result_path, TrackCount{1, 0})
                         : check.check(result_path, plan.segments);
      },
      result_save_error));
  return finish_save(folder, result_path, request.path, "edited", save.container.ext,
                     result_notes(plan, std::move(save.notes)));
}

}  // namespace zuvan
