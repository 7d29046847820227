#include "editor/jobs/save_steps.h"

#include <sys/socket.h>

#include <cerrno>

#include "core/files.h"
#include "core/numbers.h"
#include "core/run_together.h"
#include "core/system_error.h"
#include "core/utf8.h"
#include "editor/jobs/ffmpeg_run.h"
#include "editor/jobs/source_watch.h"
#include "editor/model/output_names.h"
#include "editor/model/split_save.h"
#include "editor/model/tool_failure.h"
#include "editor/run/ffprobe_run.h"
#include "editor/run/media_probe.h"
#include "editor/run/tool_process.h"

namespace zuvan {

namespace {

// The pieces' runs as at most `runs` runs, each writing a stretch of consecutive pieces with
// the options each had in a run of its own (parts_in_one_run): many short pieces pay a few
// starts of the tool instead of one each, and the runs still go side by side. The runs as they
// are where there are no more of them than that, or where one can't share a run; the lengths
// each run covers in `spans`.
std::vector<std::vector<std::string>> grouped_runs(std::vector<std::vector<std::string>> pieces,
                                                   std::vector<double>& spans, std::size_t runs) {
  const std::size_t n = pieces.size();
  if (runs == 0 || n <= runs) return pieces;
  std::vector<std::vector<std::string>> grouped;
  std::vector<double> covered;
  for (std::size_t g = 0; g < runs; ++g) {
    const std::size_t from = n * g / runs, to = n * (g + 1) / runs;
    std::vector<std::vector<std::string>> group(pieces.begin() + static_cast<std::ptrdiff_t>(from),
                                                pieces.begin() + static_cast<std::ptrdiff_t>(to));
    auto one = parts_in_one_run(group);
    if (!one) return pieces;
    grouped.push_back(std::move(*one));
    double length = 0;
    for (std::size_t i = from; i < to; ++i)
      length += spans[i];
    covered.push_back(length);
  }
  spans = std::move(covered);
  return grouped;
}

}  // namespace

Result<Pieces> write_pieces(const EditTools& tools, EditJob& job, const WorkFolder& folder,
                            const EditPlan& plan, std::string_view ext, PieceLengths lengths,
                            const PieceArgs& args) {
  Pieces pieces;
  std::vector<std::string> paths;
  // The list names the pieces in the tools' form (whole, with their protocol), which a list
  // read on the join's standard input needs: nothing in it is found relative to the list.
  std::vector<std::string> listed;
  std::vector<std::vector<std::string>> runs;
  std::vector<double> spans;
  for (std::size_t n = 0; n < plan.segments.size(); ++n) {
    const auto& segment = plan.segments[n];
    const auto piece = folder.work_dir() /
                       ("piece-" + numbers::integer(std::uint64_t{n}) + "." + std::string(ext));
    listed.push_back(tool_path_argument(piece.string()));
    ZUVAN_TAKE(piece_args, args(n, segment, listed.back()));
    runs.push_back(std::move(piece_args));
    spans.push_back(segment.end - segment.start);
    paths.push_back(piece.string());
    pieces.paths.push_back(piece);
  }
  // Each piece reads its own stretch and writes its own file: they are cut side by side, as
  // many runs at once as run_ffmpeg_together takes.
  std::vector<double> run_spans = spans;
  ZUVAN_CHECK(run_ffmpeg_together(
      job, tools.ffmpeg, grouped_runs(std::move(runs), run_spans, runs_together()), run_spans));
  if (lengths == PieceLengths::Measured) {
    // The pieces are measured side by side too.
    ZUVAN_TAKE(measured, collect_together<double>(paths.size(), core_count(), "the measure stopped",
                                                  [&](std::size_t n, std::size_t) {
                                                    return probe_media(tools.ffprobe, paths[n]);
                                                  }));
    pieces.lengths = std::move(measured);
  } else {
    pieces.lengths = spans;
  }
  pieces.list = folder.work_dir() / "pieces.ffconcat";
  pieces.listed = lengths == PieceLengths::Planned ? ffconcat_list(listed, pieces.lengths)
                                                   : ffconcat_list(listed);
  ZUVAN_CHECK(write_new_file(pieces.list, pieces.listed, 0600));
  return pieces;
}

bool join_starts_first() {
  return tools_at_once() > runs_together();
}

Result<ListChannel> ListChannel::open() {
  // A socket rather than a pipe: a send to a join that has ended fails (MSG_NOSIGNAL) instead
  // of raising SIGPIPE in the program.
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return error("could not start the editing tool: " + system_error_text(errno));
  }
  ListChannel channel;
  channel.ours_ = UniqueFd(ends[0]);
  channel.tool_ = UniqueFd(ends[1]);
  return channel;
}

void ListChannel::send(std::string_view list) {
  while (!list.empty() && ours_.valid()) {
    const ssize_t sent = ::send(ours_.get(), list.data(), list.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) break;
    list.remove_prefix(static_cast<std::size_t>(sent));
  }
  ours_.reset();
}

Status pieces_in_place(const Pieces& pieces) {
  for (const auto& piece : pieces.paths) {
    std::error_code ec;
    if (!std::filesystem::exists(piece, ec) && !ec) {
      return error(describe_tool_failure(piece.string() + ": " + system_error_text(ENOENT)));
    }
  }
  return {};
}

Status read_check_ahead(const EditJob& job, const ResultCheck& check) {
  Status read = check.read_ahead();
  if (!read) ZUVAN_CHECK(check_sources(job.sources));
  return read;
}

Status check_while_flushing(const std::vector<std::filesystem::path>& files,
                            const std::function<Status()>& check,
                            std::string (*failed_flush)(std::string_view)) {
  return run_together(2, 2, "the save stopped", [&](std::size_t task, std::size_t) -> Status {
    if (task == 0) return check();
    for (const auto& file : files) {
      if (Status flushed = flush_to_disk(file); !flushed)
        return error(failed_flush(flushed.error()));
    }
    return {};
  });
}

Result<EditResult> finish_save(const WorkFolder& folder, const std::filesystem::path& result,
                               std::string_view source_path, std::string_view label,
                               std::string_view ext, std::vector<std::string> notes) {
  ZUVAN_TAKE(final,
             save_result(result, folder.out_dir(), split_file_name(source_path), label, ext));
  return EditResult{{utf8::to_valid(final.string())}, std::move(notes)};
}

}  // namespace zuvan
