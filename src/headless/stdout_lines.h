// The standard output of zuvan-headless: lines (events and command answers) are queued and
// written, in the order queued, by one writer thread, so that a reader that is slow for a while
// stalls only that thread, never one that emits while it holds a lock. The queue has a bound: a
// reader that stops reading holds the program back (its emits and answers wait) instead of
// letting the queue grow without end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zuvan {

class LineWriter {
 public:
  // Writes to `fd` (which stays open and blocking); at most `bound` bytes wait in the queue.
  LineWriter(int fd, std::size_t bound);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  // finish() without waiting for the reader.
  ~LineWriter();

  // Queues one line (a "\n" is added) and returns; lines of different threads never mix. While
  // `bound` bytes or more are queued it first waits for the reader to take some, unless the
  // writer is closing. A line longer than the bound waits for an empty queue.
  void push(std::string_view line);

  // Waits until every line queued so far is written; false when `limit` passed first (the
  // reader stopped reading).
  bool drain(std::chrono::milliseconds limit);

  // The program ends: from now on push() never waits. Lines queued after the writer has ended
  // are dropped.
  void close();

  // Closes, waits at most `limit` for the queued lines to be written, then ends the writer
  // thread and joins it (a write that waits for a reader is given up). True when every line was
  // written.
  bool finish(std::chrono::milliseconds limit);

  // For tests: the bytes queued, and how many pushes wait for room.
  std::size_t queued_bytes() const;
  std::size_t waiting_pushes() const;

 private:
  void run();
  bool write_all(std::string_view text);

  const int fd_;
  const std::size_t bound_;
  int wake_[2] = {-1, -1};  // the writer's stop: a byte in this pipe ends a waiting write
  mutable std::mutex mutex_;
  std::condition_variable queued_cv_;
  std::condition_variable room_cv_;
  std::condition_variable written_cv_;
  std::deque<std::string> queue_;
  std::size_t bytes_ = 0;
  std::size_t waiting_ = 0;
  std::uint64_t queued_ = 0;
  std::uint64_t written_ = 0;
  bool closing_ = false;
  bool ended_ = false;
  std::thread thread_;
};

// How many bytes of lines zuvan-headless keeps queued for its standard output at most.
inline constexpr std::size_t kStdoutBound = std::size_t{4} << 20;

// The program's standard output, made on first use.
LineWriter& stdout_lines();

// Queues one line for the standard output (stdout_lines().push).
void write_stdout_line(std::string_view line);

}  // namespace zuvan
