// The headless program's output queue: a reader that stops reading holds the writers back at the
// queue's bound, and the program's end never waits for it for good.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "headless/stdout_lines.h"
#include "support/waits.h"

namespace zuvan {
namespace {

class Pipe {
 public:
  Pipe() {
    EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
    // A small pipe fills after a few lines.
    (void)::fcntl(fds_[1], F_SETPIPE_SZ, 4096);
  }
  ~Pipe() {
    for (const int fd : fds_)
      ::close(fd);
  }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }

  // Reads until `count` lines have come (or the pipe ends).
  std::vector<std::string> read_lines(std::size_t count) {
    std::vector<std::string> lines;
    char buffer[4096];
    while (lines.size() < count) {
      const ssize_t got = ::read(fds_[0], buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t i = 0; i < got; ++i) {
        if (buffer[i] == '\n') {
          lines.push_back(std::move(partial_));
          partial_.clear();
        } else {
          partial_ += buffer[i];
        }
      }
    }
    return lines;
  }

 private:
  int fds_[2] = {-1, -1};
  std::string partial_;
};

std::string numbered(int i) {
  std::string line = "line " + std::to_string(i) + " ";
  line.resize(99, 'x');  // 100 bytes with the line feed
  return line;
}

constexpr std::size_t kBound = 1000;
constexpr int kLines = 1000;

// A writer into a small pipe that nobody reads yet, and a thread that pushes kLines lines into
// it; each test starts once the pusher waits for room.
class HeldWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    pusher_ = std::thread([this] {
      for (int i = 0; i < kLines; ++i)
        writer_.push(numbered(i));
    });
    // The pipe fills, then the queue up to its bound; then the pusher waits for the reader.
    ASSERT_TRUE(testing::wait_until([&] { return writer_.waiting_pushes() == 1; }));
  }
  void TearDown() override {
    writer_.close();  // a pusher still waiting goes on
    if (pusher_.joinable()) pusher_.join();
  }

  Pipe pipe_;
  LineWriter writer_{pipe_.write_end(), kBound};
  std::thread pusher_;
};

TEST_F(HeldWriter, AReaderThatStopsReadingHoldsTheQueueAtItsBound) {
  EXPECT_LE(writer_.queued_bytes(), kBound);
  const auto lines = pipe_.read_lines(kLines);
  pusher_.join();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(lines[i], numbered(i));
  EXPECT_TRUE(writer_.finish(testing::kStuckLimit));
}

TEST_F(HeldWriter, AtTheEndNothingWaitsForAReaderThatStoppedReading) {
  // Closing lets every push through at once; the end gives up the lines nobody reads and joins
  // the writer, whose write waits for the reader.
  writer_.close();
  pusher_.join();
  EXPECT_FALSE(writer_.finish(std::chrono::milliseconds(10)));
  // Lines pushed after the end go nowhere, without waiting.
  writer_.push(numbered(kLines));
}

}  // namespace
}  // namespace zuvan
