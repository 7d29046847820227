// Runs one editing tool (ffmpeg or ffprobe) as a child process and waits for it.
//
// The tool gets its arguments one by one (never through a shell), standard input from
// /dev/null (or the caller's descriptor) and no descriptor of ours besides its two output pipes,
// and it ends with the program: when the program dies (killed, say), the system kills the tool too.
// Both pipes are read to their end, so the tool never blocks on a full pipe or dies of a closed
// one. While it runs, its process id sits in the caller's child slot, where a cancel can kill it;
// the id leaves the slot before the process is reaped, so a kill never reaches a recycled id.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/guarded.h"
#include "core/result.h"

namespace zuvan {

// What bounds a tool run besides its own end: a time limit, and the cancel flag and the child
// slot of the job it works for (see ToolRun).
struct ToolLimits {
  ToolLimits() = default;
  ToolLimits(std::nullopt_t) {}
  ToolLimits(std::chrono::milliseconds limit) : time_limit(limit) {}

  std::optional<std::chrono::milliseconds> time_limit;
  const std::atomic<bool>* cancel = nullptr;
  Guarded<std::optional<pid_t>>* child = nullptr;
};

struct ToolRun {
  std::filesystem::path program;
  std::vector<std::string> args;
  // Each line of standard output as soon as it is complete, on the calling thread (its "\n"
  // and one "\r" before it taken off; a last line without "\n" comes at the end). When set,
  // standard output is not kept.
  std::function<void(std::string_view line)> on_line;
  std::size_t output_limit = std::size_t{64} << 20;  // bytes of standard output kept
  std::size_t error_limit = std::size_t{64} << 10;   // bytes of standard error kept
  // When set, standard error is read line by line, in order, and the lines for which it
  // gives true are not kept (nor counted against `error_limit`).
  std::function<bool(std::string_view line)> drops_error_line;
  // A descriptor the tool reads as its standard input in place of /dev/null; the caller keeps
  // it (the run neither reads nor closes it), and writes to its other end while the tool runs.
  int input = -1;
  // The tool is killed when it runs longer.
  std::optional<std::chrono::milliseconds> time_limit;
  // A set flag stops the run: nothing starts when it is set before, and a running tool is
  // killed when this run sees it (a cancel that finds the id in `child` kills it itself).
  const std::atomic<bool>* cancel = nullptr;
  Guarded<std::optional<pid_t>>* child = nullptr;

  void limit_by(const ToolLimits& limits) {
    time_limit = limits.time_limit;
    cancel = limits.cancel;
    child = limits.child;
  }
};

struct ToolOutcome {
  enum class End {
    Exited,     // `code` is the exit status
    Signalled,  // `code` is the signal that ended it
    TimedOut,   // killed at the time limit
    Cancelled,  // the cancel flag was set (the tool was killed, or never started)
  };
  End end = End::Exited;
  int code = 0;
  std::string output;       // standard output, up to its limit (empty with `on_line`)
  std::string errors;       // standard error, up to its limit
  bool errors_cut = false;  // standard error went on past its limit

  bool succeeded() const { return end == End::Exited && code == 0; }
};

// How many tools run at once at most in the whole program (the machine's cores, at least 2). A
// run waits for its turn before its tool starts; its time limit counts from the start.
std::size_t tools_at_once();

// Fails only when the tool can't be started: "could not start the editing tool: {system's
// text}".
Result<ToolOutcome> run_tool(const ToolRun& run);

}  // namespace zuvan
