// The editing tools' process runner, driven with small shell scripts in place of the tools.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "editor/edit_state.h"
#include "editor/jobs/edit_job.h"
#include "editor/run/tool_process.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using End = ToolOutcome::End;

ToolRun shell(const std::string& script) {
  ToolRun run;
  run.program = "/bin/sh";
  run.args = {"-c", script};
  run.time_limit = 60s;  // a broken runner fails the test instead of hanging it
  return run;
}

TEST(ToolProcess, KeepsBothOutputsAndTheExitStatus) {
  const auto outcome = run_tool(shell("printf 'out'; printf 'err' >&2; exit 3"));
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_EQ(outcome->end, End::Exited);
  EXPECT_EQ(outcome->code, 3);
  EXPECT_FALSE(outcome->succeeded());
  EXPECT_EQ(outcome->output, "out");
  EXPECT_EQ(outcome->errors, "err");
}

TEST(ToolProcess, HandsOverEachLineAsItComes) {
  testing::TempDir dir;
  const auto go_on = dir / "go-on";
  // The tool waits after its first two lines until the test has seen them.
  ToolRun run = shell("printf 'a\\r\\nb\\n'; while [ ! -e '" + go_on.string() +
                      "' ]; do sleep 0.01; done; printf 'c\\r\\r\\n\\nlast'");
  std::vector<std::string> lines;
  run.on_line = [&](std::string_view line) {
    lines.emplace_back(line);
    if (lines.size() == 2) testing::write_file(go_on, "");
  };
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::Exited);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c\r", "", "last"}));
  EXPECT_TRUE(outcome->output.empty());
}

TEST(ToolProcess, DrainsBothPipesPastTheirLimits) {
  // Two megabytes on each output: a pipe left unread would stop the tool for good.
  ToolRun run = shell(
      "head -c 2097152 /dev/zero | tr '\\0' e >&2 & head -c 2097152 /dev/zero | tr '\\0' o; "
      "wait; echo done >&2");
  run.error_limit = 1000;
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->succeeded());
  EXPECT_EQ(outcome->output.size(), 2097152u);
  EXPECT_EQ(outcome->errors, std::string(1000, 'e'));
  EXPECT_TRUE(outcome->errors_cut);
}

// Lines of standard error that the run drops are neither kept nor counted against its limit,
// also where a line comes in two writes; the rest is kept as written.
TEST(ToolProcess, KeepsTheErrorLinesTheRunDoesNotDrop) {
  ToolRun run = shell(
      "i=0; while [ $i -lt 2000 ]; do echo \"noise $i\"; i=$((i+1)); done >&2; "
      "printf 'real\\r\\nno' >&2; printf 'ise split\\nlast' >&2");
  run.error_limit = 1000;
  std::vector<std::string> seen;
  run.drops_error_line = [&](std::string_view line) {
    seen.emplace_back(line);
    return line.starts_with("noise");
  };
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->succeeded());
  EXPECT_EQ(outcome->errors, "real\r\nlast");
  EXPECT_FALSE(outcome->errors_cut);
  ASSERT_EQ(seen.size(), 2003u);
  EXPECT_EQ(seen[1999], "noise 1999");
  EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
            (std::vector<std::string>{"real\r", "noise split", "last"}));
}

TEST(ToolProcess, GivesTheToolNothingButItsOutputs) {
  // A descriptor of ours that would survive an exec, a signal we ignore and one we block.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  const auto old_pipe = ::signal(SIGPIPE, SIG_IGN);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, nullptr);
  // ls lists its own descriptors: the three standard ones and the folder it reads.
  const auto fds = run_tool(shell("exec ls /proc/self/fd"));
  const auto rest =
      run_tool(shell("readlink /proc/$$/fd/0; ign=$(grep SigIgn /proc/$$/status | cut -f2); "
                     "blk=$(grep SigBlk /proc/$$/status | cut -f2); "
                     "echo pipe ignored: $(( 0x$ign & 0x1000 )), blocked: $(( 0x$blk ))"));
  ::pthread_sigmask(SIG_UNBLOCK, &usr1, nullptr);
  // The defaults the tool starts with are its own: ours are as they were.
  const auto ours = ::signal(SIGPIPE, old_pipe);
  EXPECT_EQ(ours, SIG_IGN);
  ::close(leaked);
  ASSERT_TRUE(fds.ok());
  EXPECT_EQ(fds->output, "0\n1\n2\n3\n");
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(rest->output, "/dev/null\npipe ignored: 0, blocked: 0\n");
}

// A descriptor given as the tool's input takes the place of /dev/null: the tool reads what the
// caller writes to its other end while the tool runs, up to the end the caller closes. The
// caller's descriptor stays its own.
TEST(ToolProcess, GivesTheToolTheCallersInput) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ToolRun run = shell("echo started; cat");
  run.input = ends[0];
  std::vector<std::string> lines;
  run.on_line = [&](std::string_view line) {
    lines.emplace_back(line);
    if (line != "started") return;
    EXPECT_EQ(::write(ends[1], "sent\n", 5), 5);
    ::close(ends[1]);
  };
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok()) << outcome.error();
  EXPECT_TRUE(outcome->succeeded());
  EXPECT_EQ(lines, (std::vector<std::string>{"started", "sent"}));
  EXPECT_NE(::fcntl(ends[0], F_GETFD), -1);
  ::close(ends[0]);
}

TEST(ToolProcess, StopsAToolAtItsTimeLimit) {
  ToolRun run = shell("echo started; exec sleep 30");
  run.time_limit = 200ms;
  std::vector<std::string> lines;
  run.on_line = [&](std::string_view line) { lines.emplace_back(line); };
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::TimedOut);
  EXPECT_EQ(lines, std::vector<std::string>{"started"});
}

TEST(ToolProcess, ATimeLimitStillHoldsAfterTheToolClosedItsOutputs) {
  ToolRun run = shell("exec >&- 2>&-; exec sleep 30");
  run.time_limit = 200ms;
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::TimedOut);
}

TEST(ToolProcess, DoesNotWaitForWhatTheToolLeftRunning) {
  // A process the tool started keeps its output pipe open after the tool has ended.
  const auto outcome = run_tool(shell("sleep 30 & echo done"));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::Exited);
  EXPECT_EQ(outcome->output, "done\n");
}

TEST(ToolProcess, ReportsTheSignalThatEndedTheTool) {
  const auto outcome = run_tool(shell("kill -TERM $$"));
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::Signalled);
  EXPECT_EQ(outcome->code, SIGTERM);
}

TEST(ToolProcess, ACancelKillsTheRunningToolThroughTheJobsSlot) {
  EditJob job;
  ToolRun run = shell("echo started; exec sleep 30");
  run.cancel = &job.cancel;
  run.child = &job.child;
  std::optional<pid_t> running;
  run.on_line = [&](std::string_view) {
    running = job.child.copy();
    cancel_edit_job(job);
  };
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::Cancelled);
  ASSERT_TRUE(running.has_value());
  // The id left the slot, and the process is gone (reaped).
  EXPECT_FALSE(job.child.copy().has_value());
  EXPECT_NE(::kill(*running, 0), 0);
}

TEST(ToolProcess, ACancelBeforeTheStartStartsNothing) {
  testing::TempDir dir;
  EditJob job;
  job.cancel = true;
  ToolRun run = shell("touch '" + (dir / "ran").string() + "'");
  run.cancel = &job.cancel;
  run.child = &job.child;
  const auto outcome = run_tool(run);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->end, End::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
}

TEST(ToolProcess, AToolThatCantStartIsAnError) {
  ToolRun run;
  run.program = "/no/such/ffmpeg";
  const auto missing = run_tool(run);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(),
            "could not start the editing tool: No such file or directory (os error 2)");
  ToolRun with_nul = shell(std::string("echo a\0b", 8));
  EXPECT_FALSE(run_tool(with_nul).ok());
}

}  // namespace
}  // namespace zuvan
