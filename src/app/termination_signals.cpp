#include "app/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>

#include "core/caught.h"
#include "core/system_error.h"

namespace zuvan {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// Written by the handler (and by the watcher's stop), read by the watcher thread.
int signal_pipe[2] = {-1, -1};
constexpr char kSignalled = 1;
constexpr char kStop = 0;

void on_signal(int) {
  const int saved = errno;
  const char byte = kSignalled;
  // Async-signal-safe; a full pipe already holds a request.
  (void)!::write(signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

Status watch_termination_signals(ThreadOwner& owner, std::function<void()> handler) {
  static std::mutex mutex;
  static bool watching = false;
  std::lock_guard lock(mutex);
  if (watching) return {};
  if (::pipe2(signal_pipe, O_CLOEXEC) != 0) return error(system_error_text(errno));
  (void)::fcntl(signal_pipe[1], F_SETFL, O_NONBLOCK);
  ZUVAN_CHECK(owner.start("signal-watch", [read_end = signal_pipe[0],
                                           handler = std::move(handler)](std::stop_token stop) {
    // The owner's stop writes the byte that ends the watch.
    const std::stop_callback wake(stop, [] {
      const char byte = kStop;
      (void)!::write(signal_pipe[1], &byte, 1);
    });
    char byte = 0;
    while (true) {
      const ssize_t n = ::read(read_end, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || byte == kStop) return;
      try {
        handler();
      } catch (...) {
        // A failed close request leaves the program running; the next signal tries again.
        log_caught("the close request of a termination signal failed");
      }
    }
  }));
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls of other threads go on by themselves.
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) {
    if (::sigaction(signal, &action, nullptr) != 0) return error(system_error_text(errno));
  }
  watching = true;
  return {};
}

}  // namespace zuvan
