// One ffmpeg run of a save: the fixed prefix before the caller's arguments, its progress lines
// turned into the job's progress, a cancel that kills it, and its failure as one sentence.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/jobs/edit_job.h"

namespace zuvan {

// Runs ffmpeg for the job and waits for it. The run covers `run_seconds` of the job's total
// after what the job's earlier runs covered; its progress stays within that share, and a
// successful run adds it to the job's `done`. Failures: "Cancelled." (of the cancelled kind)
// when the job was cancelled (before the start or during the run), the text of check_sources
// when a source of the job is not the file it was (before the start or at the end), "could not
// start the editing tool: {}", or the sentence of describe_tool_failure for an unsuccessful
// end, also when ffmpeg ended with 0 but could not write its output whole.
Status run_ffmpeg(EditJob& job, const std::filesystem::path& ffmpeg, std::vector<std::string> args,
                  double run_seconds);

// run_ffmpeg for a run that writes several outputs at once, which advance together: its
// progress lines give the time of the output furthest on, which reaches `longest` (the length
// of the longest output) at the run's end, when the run has covered `run_seconds`.
Status run_ffmpeg_outputs(EditJob& job, const std::filesystem::path& ffmpeg,
                          std::vector<std::string> args, double run_seconds, double longest);

// run_ffmpeg for a run started before the runs whose outputs it reads (in the job's `waiting`
// slot): it reads `input` as its standard input, on which the caller hands it what to read once
// those runs are done, and its share of the job's progress follows what they covered.
Status run_ffmpeg_waiting(EditJob& job, const std::filesystem::path& ffmpeg,
                          std::vector<std::string> args, double run_seconds, int input);

// How many runs run_ffmpeg_together runs at once: as many as there are cores, at most
// EditJob::kBesideTools + 1.
std::size_t runs_together();

// The runs `args` of the job side by side, runs_together() at once; together they cover the
// sum of `run_seconds` after what the job's earlier runs covered, each run its own share. Fails
// as run_ffmpeg does, with the failure of the first run in their order that failed; after a
// failure no further run starts.
Status run_ffmpeg_together(EditJob& job, const std::filesystem::path& ffmpeg,
                           std::vector<std::vector<std::string>> args,
                           const std::vector<double>& run_seconds);

}  // namespace zuvan
