/*
 * Sends lines to one file descriptor through a bounded queue that a dedicated thread empties. push
 * appends under mutex_ and waits on room_cv_ for space. run takes the front line, writes it with
 * the lock released, then pops it, counts it in written_ and wakes drain and any waiting push.
 * finish sets closing_ so that no push waits, drains for at most its limit, sets ended_, and
 * writes a byte to the wake pipe so that a write blocked on the reader returns. It then joins the
 * thread.
 */
#include "headless/stdout_lines.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace zuvan {

LineWriter::LineWriter(int fd, std::size_t bound) : fd_(fd), bound_(bound) {
  // If the pipe cannot be made, both ends stay -1: write_all then polls the output alone, and
  // finish can join only once a blocked write completes.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] {
    (void)pthread_setname_np(pthread_self(), "stdout-writer");
    run();
  });
}

LineWriter::~LineWriter() {
  (void)finish(std::chrono::milliseconds(0));
  for (const int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

void LineWriter::push(std::string_view line) {
  std::string text(line);
  text += '\n';
  {
    std::unique_lock lock(mutex_);
    if (ended_) return;
    ++waiting_;
    // An empty queue takes any line, so a 5 MiB line under a 4 MiB bound goes in once bytes_ is 0;
    // after close() no push waits, and bytes_ may pass the bound.
    room_cv_.wait(lock, [&] { return closing_ || bytes_ == 0 || bytes_ + text.size() <= bound_; });
    --waiting_;
    bytes_ += text.size();
    queue_.push_back(std::move(text));
    ++queued_;
  }
  queued_cv_.notify_all();
}

bool LineWriter::drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Only lines queued before this call are waited for; ended_ stops the wait early, and the result
  // is then false unless they were all written.
  const std::uint64_t target = queued_;
  return written_cv_.wait_for(lock, limit, [&] { return written_ >= target || ended_; }) &&
         written_ >= target;
}

void LineWriter::close() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  room_cv_.notify_all();
}

bool LineWriter::finish(std::chrono::milliseconds limit) {
  close();
  const bool all = drain(limit);
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  queued_cv_.notify_all();
  written_cv_.notify_all();
  if (wake_[1] >= 0) {
    const char byte = 1;
    (void)!::write(wake_[1], &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  return all;
}

std::size_t LineWriter::queued_bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

std::size_t LineWriter::waiting_pushes() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void LineWriter::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    queued_cv_.wait(lock, [&] { return ended_ || !queue_.empty(); });
    if (ended_) return;
    // The reference stays valid after the unlock because push_back on a deque keeps references to
    // existing elements valid, and only this thread pops.
    const std::string& text = queue_.front();
    lock.unlock();
    const bool went_on = write_all(text);
    lock.lock();
    bytes_ -= queue_.front().size();
    queue_.pop_front();
    ++written_;
    written_cv_.notify_all();
    room_cv_.notify_all();
    if (!went_on) return;
  }
}

// Writes in pieces of at most PIPE_BUF bytes, each once the output takes it (a pipe then takes
// the piece without blocking), so that the writer's stop is heard while a reader reads nothing.
// A reader that ended the output loses the rest; the program goes on. False when stopped.
bool LineWriter::write_all(std::string_view text) {
  while (!text.empty()) {
    std::array<pollfd, 2> fds{{{fd_, POLLOUT, 0}, {wake_[0], POLLIN, 0}}};
    const nfds_t count = wake_[0] >= 0 ? 2 : 1;
    const int ready = ::poll(fds.data(), count, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    if (count == 2 && fds[1].revents != 0) return false;
    if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return true;
    const ssize_t n = ::write(fd_, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    // EAGAIN comes when the output is non-blocking and the room poll reported is gone again; the
    // loop polls once more.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return true;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

LineWriter& stdout_lines() {
  // Never destroyed: the program ends with _exit after finish().
  static auto* writer = new LineWriter(STDOUT_FILENO, kStdoutBound);
  return *writer;
}

void write_stdout_line(std::string_view line) {
  stdout_lines().push(line);
}

}  // namespace zuvan
