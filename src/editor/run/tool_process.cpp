#include "editor/run/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "core/run_together.h"

#include "core/system_error.h"

extern char** environ;

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

Error start_failure(int errnum) {
  return error("could not start the editing tool: " + system_error_text(errnum));
}

// A pipe whose ends are above the standard descriptors, so that placing the write end on 1
// or 2 in the child is always a real copy (one that drops close-on-exec).
Result<std::array<Fd, 2>> make_pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return start_failure(errno);
  std::array<Fd, 2> pipe{Fd(ends[0]), Fd(ends[1])};
  for (auto& end : pipe) {
    if (end.get() > STDERR_FILENO) continue;
    const int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return start_failure(errno);
    end = Fd(moved);
  }
  return pipe;
}

// The running child: its id stays in the caller's slot until it has ended; a run left by an
// exception kills and reaps it.
class Child {
 public:
  Child(pid_t pid, Guarded<std::optional<pid_t>>* slot) : pid_(pid), slot_(slot) {
    if (slot_ != nullptr) slot_->set(pid_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (reaped_) return;
    kill();
    (void)reap();
  }

  void kill() {
    if (!killed_) ::kill(pid_, SIGKILL);
    killed_ = true;
  }
  bool killed() const { return killed_; }

  // Takes the id out of the slot, then waits for the process and gives its wait status.
  int reap() {
    if (slot_ != nullptr) {
      slot_->with([this](std::optional<pid_t>& held) {
        if (held == pid_) held.reset();
      });
    }
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_;
  Guarded<std::optional<pid_t>>* slot_;
  bool killed_ = false;
  bool reaped_ = false;
};

// Cuts what comes in chunks into lines, each handed over without its "\n" once it is whole;
// `finish` hands over a last line without one.
class LineCutter {
 public:
  template <typename Each>
  void add(std::string_view bytes, const Each& each) {
    pending_.append(bytes);
    std::size_t from = 0;
    for (auto end = pending_.find('\n'); end != std::string::npos;
         end = pending_.find('\n', from)) {
      each(std::string_view(pending_).substr(from, end - from));
      from = end + 1;
    }
    pending_.erase(0, from);
  }

  template <typename Each>
  void finish(const Each& each) {
    if (!pending_.empty()) each(std::string_view(pending_));
    pending_.clear();
  }

 private:
  std::string pending_;
};

// Appends to `kept` what of `bytes` fits within `limit` bytes of it; whether some did not fit.
bool append_within(std::string& kept, std::string_view bytes, std::size_t limit) {
  const std::size_t room = limit - std::min(limit, kept.size());
  kept.append(bytes.substr(0, room));
  return bytes.size() > room;
}

// Splits standard output into lines for the caller, or keeps it whole.
class OutputSink {
 public:
  OutputSink(const ToolRun& run, ToolOutcome& outcome) : run_(run), outcome_(outcome) {}

  void add(std::string_view bytes) {
    if (!run_.on_line) {
      (void)append_within(outcome_.output, bytes, run_.output_limit);
      return;
    }
    lines_.add(bytes, [this](std::string_view line) { deliver(line); });
  }

  void finish() {
    if (run_.on_line) lines_.finish([this](std::string_view line) { deliver(line); });
  }

 private:
  void deliver(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    run_.on_line(line);
  }

  const ToolRun& run_;
  ToolOutcome& outcome_;
  LineCutter lines_;
};

// Keeps standard error up to its limit, without the lines that the run drops.
class ErrorSink {
 public:
  ErrorSink(const ToolRun& run, ToolOutcome& outcome) : run_(run), outcome_(outcome) {}

  void add(std::string_view bytes) {
    if (!run_.drops_error_line) {
      keep(bytes);
      return;
    }
    lines_.add(bytes, [this](std::string_view line) {
      if (run_.drops_error_line(line)) return;
      keep(line);
      keep("\n");
    });
  }

  void finish() {
    if (!run_.drops_error_line) return;
    lines_.finish([this](std::string_view line) {
      if (!run_.drops_error_line(line)) keep(line);
    });
  }

 private:
  void keep(std::string_view bytes) {
    if (append_within(outcome_.errors, bytes, run_.error_limit)) outcome_.errors_cut = true;
  }

  const ToolRun& run_;
  ToolOutcome& outcome_;
  LineCutter lines_;
};

// Closes every descriptor from `from` on except `keep`. Only system calls: it runs in the child
// between its start and its exec.
void close_others(int from, int keep) {
  const auto close_range_of = [](unsigned low, unsigned high) {
    if (low > high) return;
    if (::close_range(low, high, 0) == 0) return;
    // A kernel without close_range: each one in turn, up to the descriptor limit.
    rlimit limit{};
    const unsigned top = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? static_cast<unsigned>(std::min<rlim_t>(limit.rlim_cur, 1U << 20))
                             : 65536U;
    for (unsigned fd = low; fd <= high && fd < top; ++fd)
      ::close(static_cast<int>(fd));
  };
  close_range_of(static_cast<unsigned>(from), static_cast<unsigned>(keep) - 1);
  close_range_of(static_cast<unsigned>(keep) + 1, ~0U);
}

// What the child needs, all made before its start: after it only system calls are made.
struct ChildSetup {
  char* const* argv;
  char* const* envp;
  pid_t parent;
  int input;
  int out;
  int err;
  int report;  // the write end of the pipe on which a failed start is told, closed by exec
};

// Tells the parent why the child could not start, and ends the child.
[[noreturn]] void fail_start(int report, int errnum) {
  (void)!::write(report, &errnum, sizeof errnum);
  ::_exit(127);
}

[[noreturn]] void start_child(const ChildSetup& setup) {
  // The tool ends with the program: the kernel kills it when the thread that started it ends,
  // and that thread waits for the tool. A program that died before this line sends nothing,
  // so the child checks that its parent is still the one that started it.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail_start(setup.report, errno);
  if (::getppid() != setup.parent) ::_exit(127);
  if (::dup2(setup.input, STDIN_FILENO) < 0 || ::dup2(setup.out, STDOUT_FILENO) < 0 ||
      ::dup2(setup.err, STDERR_FILENO) < 0) {
    fail_start(setup.report, errno);
  }
  close_others(STDERR_FILENO + 1, setup.report);
  // The tool starts with every signal at its default and none blocked, whatever this process
  // ignores or blocks.
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    (void)::sigaction(sig, &by_default, nullptr);
  sigset_t none;
  sigemptyset(&none);
  (void)::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(setup.argv[0], setup.argv, setup.envp);
  fail_start(setup.report, errno);
}

// Starts the child (vfork: see spawn) and gives its id, or -1 with errno set. A function of its
// own, kept out of its caller, so that no local of the caller lives across the start.
[[gnu::noinline]] pid_t start_tool(const ChildSetup& setup) {
  const pid_t pid = ::vfork();
  if (pid == 0) start_child(setup);
  return pid;
}

Result<pid_t> spawn(const ToolRun& run, int out, int err) {
  std::vector<std::string> argv;
  argv.push_back(run.program.string());
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  for (const auto& a : argv) {
    if (a.find('\0') != std::string::npos) return start_failure(EINVAL);
  }
  std::vector<char*> args;
  for (auto& a : argv)
    args.push_back(a.data());
  args.push_back(nullptr);

  // The caller's input or /dev/null, copied above the standard descriptors, as the pipes' ends
  // are, so that placing it on 0 in the child is a real copy.
  Fd opened_null;
  if (run.input < 0) opened_null = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int given = run.input >= 0 ? run.input : opened_null.get();
  Fd input(given < 0 ? -1 : ::fcntl(given, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (!input.open()) return start_failure(errno);
  ZUVAN_TAKE(report, make_pipe());
  const ChildSetup setup{args.data(), environ, ::getpid(), input.get(), out, err, report[1].get()};
  // The child shares this process's memory until its exec (vfork), this thread waiting the
  // while: a copy of the memory's page tables, as fork makes, costs 10-14 ms in a process as
  // large as the player's, and the copies of runs started side by side wait for each other.
  // The child only makes system calls and writes no memory of ours but errno, which is read
  // here only where the start failed; the signal handlers it sets back to their defaults are
  // its own copy of them. No handler of this process may run in the
  // child: every signal is blocked across the start (the child sets its own mask before the
  // exec).
  sigset_t every;
  sigset_t before;
  sigfillset(&every);
  ::pthread_sigmask(SIG_SETMASK, &every, &before);
  const pid_t pid = start_tool(setup);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return start_failure(fork_error);
  report[1].reset();
  // The exec closes the pipe; a child that could not start writes its error first.
  int child_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0].get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return start_failure(child_error);
  }
  return pid;
}

bool is_set(const std::atomic<bool>* flag) {
  return flag != nullptr && flag->load();
}

// The program's places for running tools: a run waits for one before its tool starts, so that
// requests sent together never start more tools than the machine has cores.
class ToolPlaces {
 public:
  // False when the cancel flag was set while waiting (no place taken).
  bool take(const std::atomic<bool>* cancel) {
    std::unique_lock lock(mutex_);
    while (taken_ >= tools_at_once()) {
      if (is_set(cancel)) return false;
      // A cancel sets only its flag: it is seen within this time.
      freed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (is_set(cancel)) return false;
    ++taken_;
    return true;
  }
  void give_back() {
    {
      std::lock_guard lock(mutex_);
      --taken_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t taken_ = 0;
};

ToolPlaces& tool_places() {
  static auto* places = new ToolPlaces();  // never destroyed: runs may still end at exit
  return *places;
}

// Holds a place for as long as it lives.
class ToolPlace {
 public:
  explicit ToolPlace(const std::atomic<bool>* cancel) : held_(tool_places().take(cancel)) {}
  ~ToolPlace() {
    if (held_) tool_places().give_back();
  }
  ToolPlace(const ToolPlace&) = delete;
  ToolPlace& operator=(const ToolPlace&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

}  // namespace

std::size_t tools_at_once() {
  return std::max<std::size_t>(2, core_count());
}

Result<ToolOutcome> run_tool(const ToolRun& run) {
  ToolOutcome outcome;
  const ToolPlace place(run.cancel);
  if (!place.held()) {
    outcome.end = ToolOutcome::End::Cancelled;
    return outcome;
  }
  ZUVAN_TAKE(out, make_pipe());
  ZUVAN_TAKE(err, make_pipe());
  ZUVAN_TAKE(pid, spawn(run, out[1].get(), err[1].get()));
  out[1].reset();
  err[1].reset();

  Child child(pid, run.child);
  // A cancel that came before the id was in the slot found nothing to kill.
  if (is_set(run.cancel)) child.kill();
  // Readable once the child has ended (a kernel without it: the pipes end the wait).
  Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  bool ended = false;
  bool timed_out = false;
  bool watch_time = run.time_limit.has_value();
  const Clock::time_point deadline =
      Clock::now() + run.time_limit.value_or(std::chrono::milliseconds{});

  OutputSink sink(run, outcome);
  ErrorSink errors(run, outcome);
  std::array<char, 65536> buffer;
  // Until both pipes have ended and the child has too: a child that closed its outputs but
  // runs on can still be stopped by the time limit or a cancel.
  while (out[0].open() || err[0].open() || (exited.open() && !ended)) {
    std::array<pollfd, 3> fds{};
    nfds_t n = 0;
    for (const Fd* fd : {&out[0], &err[0]}) {
      if (fd->open()) fds[n++] = {fd->get(), POLLIN, 0};
    }
    if (exited.open() && !ended) fds[n++] = {exited.get(), POLLIN, 0};
    int timeout = -1;
    if (ended) {
      // The child has gone: what it wrote is in the pipes already. A pipe that is neither
      // readable nor closed now is held open by something else; stop reading it.
      timeout = 0;
    } else if (watch_time) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }
    const int ready = ::poll(fds.data(), n, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      if (ended) break;
      if (watch_time && Clock::now() >= deadline) {
        child.kill();
        timed_out = true;
        watch_time = false;
      }
      continue;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == exited.get()) {
        ended = true;
        continue;
      }
      Fd& pipe = fds[i].fd == out[0].get() ? out[0] : err[0];
      const ssize_t got = ::read(pipe.get(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        pipe.reset();
        continue;
      }
      const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
      if (&pipe == &out[0]) {
        sink.add(bytes);
      } else {
        errors.add(bytes);
      }
    }
    if (is_set(run.cancel)) child.kill();
  }
  sink.finish();
  errors.finish();
  if (is_set(run.cancel)) child.kill();

  const int status = child.reap();
  if (is_set(run.cancel)) {
    outcome.end = ToolOutcome::End::Cancelled;
  } else if (timed_out) {
    outcome.end = ToolOutcome::End::TimedOut;
  } else if (WIFEXITED(status)) {
    outcome.end = ToolOutcome::End::Exited;
    outcome.code = WEXITSTATUS(status);
  } else {
    outcome.end = ToolOutcome::End::Signalled;
    outcome.code = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return outcome;
}

}  // namespace zuvan
