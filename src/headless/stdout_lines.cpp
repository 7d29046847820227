#include "headless/stdout_lines.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace zuvan {

namespace {

class LineWriter {
 public:
  LineWriter() {
    std::thread([this] { run(); }).detach();
  }

  void push(std::string_view line) {
    {
      std::lock_guard lock(mutex_);
      std::string text(line);
      text += '\n';
      queue_.push_back(std::move(text));
      ++queued_;
    }
    wake_.notify_all();
  }

  bool drain(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queued_;
    return written_cv_.wait_for(lock, limit, [&] { return written_ >= target; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return !queue_.empty(); });
      std::string text = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      write_all(text);
      lock.lock();
      ++written_;
      written_cv_.notify_all();
    }
  }

  // A reader that ended the output loses the rest; the program goes on.
  static void write_all(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_cv_;
  std::deque<std::string> queue_;
  std::uint64_t queued_ = 0;
  std::uint64_t written_ = 0;
};

// Made on first use and never destroyed: its thread runs until the process ends, which
// zuvan-headless does with _exit.
LineWriter& writer() {
  static auto* instance = new LineWriter();
  return *instance;
}

}  // namespace

void write_stdout_line(std::string_view line) {
  writer().push(line);
}

bool drain_stdout_lines(std::chrono::milliseconds limit) {
  return writer().drain(limit);
}

}  // namespace zuvan
