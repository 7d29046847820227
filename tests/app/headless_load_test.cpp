// Requests sent together to zuvan-headless: every one is answered, on a bounded number of
// threads and tools, and a reader that stops reading holds the program back at its output's
// bound instead of letting it grow.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/run_together.h"
#include "editor/run/tool_process.h"
#include "headless/request_lines.h"
#include "headless/stdout_lines.h"
#include "support/command_mix.h"
#include "support/edit_media.h"
#include "support/headless.h"
#include "support/temp_dir.h"
#include "support/threads.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessDriver;

// The ids of the answers read until `count` distinct ones have come; each line waits at most the
// stuck limit, so a burst that keeps moving is never cut short. `each_line` runs after every line.
std::set<std::uint64_t> read_answers(HeadlessDriver& driver, std::size_t count,
                                     const std::function<void(const json::Value&)>& each_line) {
  std::set<std::uint64_t> answered;
  while (answered.size() < count) {
    const auto line = driver.process().read_line(testing::kStuckLimit);
    if (!line) break;
    const auto v = json::parse(*line);
    EXPECT_TRUE(v.ok()) << *line;
    if (!v.ok()) continue;
    if (const auto* id = v->find("id"); id != nullptr && id->kind() == json::Kind::Int) {
      EXPECT_TRUE(answered.insert(id->as_integer().magnitude).second) << *line;
    }
    each_line(*v);
  }
  return answered;
}

TEST(HeadlessLoad, RequestsSentTogetherAreAllAnsweredOnBoundedThreadsAndTools) {
  // Ten files, so that the tools' answers of one file do not stand for the others.
  testing::TempDir media;
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    const auto path = media / ("clip" + std::to_string(i) + ".mp4");
    fs::copy_file(testing::small_clip(), path);
    paths.push_back(path.string());
  }
  testing::TempDir home;
  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.call(1, "get_snapshot").find("ok"));
  const pid_t pid = driver.process().pid();
  const std::size_t idle_threads = testing::thread_count(pid);

  constexpr int kRequests = 200;
  std::string burst;
  for (int i = 0; i < kRequests; ++i) {
    const std::string path = json::to_string_literal(paths[i % paths.size()]);
    const std::string id = std::to_string(100 + i);
    if (i % 2 == 0) {
      burst += R"({"id":)" + id + R"(,"cmd":"edit_info","args":{"path":)" + path + "}}\n";
    } else {
      burst += R"({"id":)" + id + R"(,"cmd":"edit_plan","args":{"path":)" + path +
               R"(,"ops":[{"type":"remove","from":2,"to":4}],"soundOnly":false}})" + "\n";
    }
  }
  std::thread sender([&] {
    const int fd = driver.process().input_fd();
    std::string_view rest = burst;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
  });

  // A plan of a file stops the older plans of it still running (the page takes only the answer
  // to its last question): those answer "Cancelled.", the last of each file never does.
  std::map<std::string, int> last_plan;
  for (int i = 1; i < kRequests; i += 2)
    last_plan[paths[i % paths.size()]] = 100 + i;
  std::set<std::int64_t> last_ids;
  for (const auto& [path, id] : last_plan)
    last_ids.insert(id);

  std::size_t most_threads = 0;
  std::size_t most_tools = 0;
  int failures = 0;
  const auto answered = read_answers(driver, kRequests, [&](const json::Value& v) {
    most_threads = std::max(most_threads, testing::thread_count(pid));
    most_tools = std::max(most_tools, testing::child_count(pid));
    const auto* err = v.find("err");
    if (err == nullptr) return;
    const auto* id = v.find("id");
    const std::int64_t number = id != nullptr && id->kind() == json::Kind::Int
                                    ? static_cast<std::int64_t>(id->as_integer().magnitude)
                                    : -1;
    const bool plan = number >= 100 && (number - 100) % 2 == 1;
    if (plan && !last_ids.contains(number) && err->as_string() == "Cancelled.") return;
    if (++failures <= 3) ADD_FAILURE() << number << ": " << err->as_string();
  });
  sender.join();
  EXPECT_EQ(answered.size(), static_cast<std::size_t>(kRequests));
  EXPECT_EQ(failures, 0);
  // The bodies run on the command workers, those that run tools at most so many at once, each
  // with at most as many helpers as the machine has cores; the tools wait for their turn.
  const std::size_t bound = idle_threads + kCommandWorkers + tool_command_workers() * core_count();
  EXPECT_LE(most_threads, bound) << "idle: " << idle_threads;
  EXPECT_LE(most_tools, tools_at_once());
  EXPECT_EQ(driver.close(), 0);
}

// A line written to the program's input beside the requests of another thread, on a
// descriptor of its own that never waits: it tells whether the input pipe still takes a whole
// request. The kernel fills a pipe a page at a time, so its free bytes don't tell: a pipe with
// no room for another line may still show some. A line that fits is a request like the others
// (its id from 300000 on), which the program answers too.
class InputProbe {
 public:
  explicit InputProbe(const testing::ChildProcess& process)
      : fd_(::open(("/proc/self/fd/" + std::to_string(process.input_fd())).c_str(),
                   O_WRONLY | O_NONBLOCK | O_CLOEXEC)) {}
  ~InputProbe() { close(); }
  // Lets go of the pipe: the program sees the end of its input only once every writer has.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  InputProbe(const InputProbe&) = delete;
  InputProbe& operator=(const InputProbe&) = delete;

  // True when the pipe took no more room for one request line; false when it took the line.
  bool full() {
    const std::string line = R"({"id":)" + std::to_string(300000 + written_) +
                             R"(,"cmd":"get_snapshot","args":{}})" + "\n";
    // At most PIPE_BUF bytes: written whole or not at all, never between another writer's.
    const ssize_t n = ::write(fd_, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) {
      ++written_;
      return false;
    }
    return n < 0 && errno == EAGAIN;
  }
  bool valid() const { return fd_ >= 0; }
  int written() const { return written_; }

 private:
  int fd_;
  int written_ = 0;
};

// What keeps the program from having stopped reading its input while nothing reads its output
// (empty once it has): its output writer waits for the output to take more (in poll, which it
// calls only to write), the input pipe takes no other request line, and the program's reader
// waits (for answers to be taken) instead of reading.
std::string still_reading(const testing::ChildProcess& process, InputProbe& probe) {
  const auto writer = testing::waiting_calls(process.pid(), "stdout-writer");
  if (writer.empty() || !writer.front().starts_with("7 ")) {
    return "the output writer is not waiting in poll: " +
           (writer.empty() ? "none" : writer.front());
  }
  if (!probe.full()) return "the input pipe took another request";
  // The reader is the program's main thread, whose id is the process's.
  const std::string main = std::to_string(process.pid());
  const std::string call = testing::first_line("/proc/" + main + "/task/" + main + "/syscall");
  if (!call.starts_with("202 ")) return "the reader is in another call than a wait: " + call;
  return "";
}

TEST(HeadlessLoad, AReaderThatStopsReadingHoldsTheProgramAtTheOutputsBound) {
  testing::TempDir home;
  HeadlessDriver driver(home);
  auto& process = driver.process();
  // One answer read as it comes: its size tells how many the output's bound holds.
  driver.send(1, "get_snapshot");
  std::size_t answer_size = 0;
  while (const auto line = process.read_line(testing::kStuckLimit)) {
    if (line->starts_with(R"({"id":1,)")) {
      answer_size = line->size() + 1;
      break;
    }
  }
  ASSERT_GT(answer_size, 0u);
  [[maybe_unused]] const std::size_t before = testing::resident_memory(process.pid()).now;

  constexpr int kRequests = 20000;
  const std::string request = R"({"id":100000,"cmd":"get_snapshot","args":{}})"
                              "\n";
  std::atomic<std::size_t> written{0};
  std::thread sender([&] {
    for (int i = 0; i < kRequests; ++i) {
      driver.send(100000 + i, "get_snapshot");
      written += request.size();
    }
  });
  // Nothing is read: the answers fill the output's queue up to its bound, the requests waiting
  // for them up to theirs, and then the program reads no more input.
  // A failure here goes on to read the answers, so that the sender ends and is joined.
  InputProbe probe(process);
  ASSERT_TRUE(probe.valid());
  int queued = 0;
  std::string reading;
  EXPECT_TRUE(testing::wait_until([&] {
    reading = still_reading(process, probe);
    return reading.empty() && ::ioctl(process.input_fd(), FIONREAD, &queued) == 0;
  })) << "the program went on reading its input while nothing read its output: "
      << reading;
  // The probe's lines, each as long as a request or shorter, count as requests taken.
  const std::size_t taken =
      (written.load() + probe.written() * request.size() - static_cast<std::size_t>(queued)) /
      request.size();
  const auto output_pipe = static_cast<std::size_t>(::fcntl(process.output_fd(), F_GETPIPE_SZ));
  EXPECT_LE(taken, kRequestsInFlight + (kStdoutBound + output_pipe) / answer_size + 1)
      << "requests taken while nothing read the answers";
  // The program's memory shows what it holds only with the C library's allocator: under
  // AddressSanitizer, whose allocator keeps freed memory by thread and size (and its shadow
  // of it), the same run grew by 6-25 MB on a busy machine where the program alone grows by
  // 1.4-2.2 MB. The requests taken above bound it there.
#if !defined(__SANITIZE_ADDRESS__)
  const std::size_t held = testing::resident_memory(process.pid()).now;
  EXPECT_LT(held, before + 2 * kStdoutBound + (std::size_t{16} << 20))
      << "before: " << before << ", held: " << held;
#endif

  // Reading again: every request is answered, once.
  const auto asked = static_cast<std::size_t>(kRequests + probe.written());
  probe.close();
  const auto answered = read_answers(driver, asked, [](const json::Value&) {});
  sender.join();
  EXPECT_EQ(answered.size(), asked);
  EXPECT_EQ(driver.close(), 0);
}

// A long session keeps no memory it no longer needs: the program's resident memory after many
// commands stays near what it was after the first tenth of them, when it had loaded what the
// session needs (the engine's decoders, the tools' libraries). Measured with the C library's
// allocator only (see above). Before large freed blocks went back to the system, 1,000 mixed
// commands grew by about 75 MB after the first 100, and 400 raw stream opens by 120 MB after the
// first 40; now by 4 to 15 MB.
#if !defined(__SANITIZE_ADDRESS__)
TEST(HeadlessLoad, ALongSessionKeepsNoMoreMemoryThanItsFirstCommandsNeeded) {
  testing::TempDir folder;
  testing::MixMedia media;
  for (int i = 0; i < 10; ++i) {
    const auto clip = folder / ("clip" + std::to_string(i) + ".mp4");
    fs::copy_file(testing::small_clip(), clip);
    media.clips.push_back(clip.string());
  }
  for (int i = 0; i < 4; ++i) {
    const auto stream = folder / ("stream" + std::to_string(i) + ".h264");
    fs::copy_file(testing::raw_h264_stream(), stream);
    media.raw_streams.push_back(stream.string());
  }
  struct Mix {
    const char* what;
    std::size_t count;
    testing::MixCommand (*command)(const testing::MixMedia&, std::size_t);
  };
  const Mix mixes[] = {{"mixed commands", 1000, testing::mixed_command},
                       {"raw stream opens", 400, testing::raw_open_command}};
  constexpr std::size_t kKept = std::size_t{40} << 20;
  for (const auto& mix : mixes) {
    SCOPED_TRACE(mix.what);
    testing::TempDir home;
    HeadlessDriver driver(home);
    int id = 0;
    ASSERT_TRUE(testing::wait_until(
        [&] {
          const auto snapshot = driver.call(++id, "get_snapshot");
          const auto* ok = snapshot.find("ok");
          const auto* version = ok != nullptr ? ok->find("engineVersion") : nullptr;
          return version != nullptr && version->kind() == json::Kind::String;
        },
        testing::kStuckLimit, std::chrono::milliseconds(20)));
    const pid_t pid = driver.process().pid();
    std::size_t after_tenth = 0;
    for (std::size_t n = 0; n < mix.count; ++n) {
      const auto command = mix.command(media, n);
      (void)driver.call(++id, command.name, command.args);
      driver.forget_read_lines();
      if (n + 1 == mix.count / 10) after_tenth = testing::resident_memory(pid).now;
    }
    const std::size_t at_end = testing::resident_memory(pid).now;
    EXPECT_LT(at_end, after_tenth + kKept)
        << "after " << mix.count / 10 << ": " << (after_tenth >> 20) << " MB, after " << mix.count
        << ": " << (at_end >> 20) << " MB";
    EXPECT_EQ(driver.close(), 0);
  }
}
#endif

}  // namespace
}  // namespace zuvan
