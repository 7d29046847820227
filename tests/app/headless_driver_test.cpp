// The zuvan-headless program, driven through its standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "core/build.h"
#include "core/clock.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/headless.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "support/threads.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HeadlessDriver;
using testing::path_is;

double time_pos(HeadlessDriver& driver, int id) {
  return testing::number_or(driver.prop(id, "time-pos"), -1);
}

// A folder "show" under `home` with a clip of `seconds` under each of `names`; their paths, or
// none when ffmpeg failed.
std::vector<std::string> make_show(const testing::TempDir& home, int seconds,
                                   const std::vector<std::string>& names) {
  const auto folder = home / "show";
  fs::create_directories(folder);
  if (!testing::make_clip(folder / names.front(), seconds)) return {};
  std::vector<std::string> paths;
  for (const auto& name : names) {
    if (name != names.front()) fs::copy_file(folder / names.front(), folder / name);
    paths.push_back((folder / name).string());
  }
  return paths;
}

// The position once it is within 0.3 s of `target` (asking with ids from 100 on), or the last
// one seen when it does not get there.
double time_pos_near(HeadlessDriver& driver, double target) {
  double at = -1;
  int i = 0;
  testing::wait_until([&] { return std::abs((at = time_pos(driver, 100 + i++)) - target) <= 0.3; },
                      testing::kStuckLimit, 50ms);
  return at;
}

TEST(HeadlessDriver, SnapshotOpenSeekAndSiblings) {
  testing::TempDir home;
  const auto show = make_show(home, 30, {"ep1.mp4", "ep2.mp4", "ep10.mp4"});
  ASSERT_EQ(show.size(), 3u);

  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.process().started());
  const auto snapshot = driver.call(1, "get_snapshot");
  std::vector<std::string> keys;
  for (const auto& [k, v] : snapshot.find("ok")->members())
    keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"engineError", "warnings", "props", "settings", "lastReady",
                                      "lastError", "opening", "engineVersion", "ffmpegVersion",
                                      "debugBuild", "dataDir", "neighbors", "raw", "mini"}));
  EXPECT_EQ(snapshot.find("ok")->find("dataDir")->as_string(),
            (home / "config" / kAppIdentifier).string());

  const std::string& ep2 = show[1];
  // The engine starts beside the first commands; until then they answer that it is starting.
  int open_id = 199;  // apart from the ids below
  const json::Value opened = driver.open_when_started(open_id, ep2);
  EXPECT_TRUE(opened.find("ok") != nullptr && opened.find("ok")->is_null())
      << json::to_json(opened);
  ASSERT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, ep2); }));
  ASSERT_TRUE(driver.call(3, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));

  // Two relative seeks sent at once add up.
  EXPECT_TRUE(
      driver.call(4, "mpv_command", R"({"args":["seek","5","relative+exact"]})").find("ok"));
  EXPECT_TRUE(
      driver.call(5, "mpv_command", R"({"args":["seek","5","relative+exact"]})").find("ok"));
  EXPECT_NEAR(time_pos_near(driver, 10), 10, 0.3);

  EXPECT_EQ(json::to_json(driver.call(6, "open_sibling", R"({"step":1})")),
            R"({"id":6,"ok":null})");
  const std::string& ep10 = show[2];
  EXPECT_TRUE(
      driver.event("player://ready", [&](const json::Value& p) { return path_is(p, ep10); }));
  EXPECT_EQ(json::to_json(driver.call(7, "open_sibling", R"({"step":1})")),
            R"({"id":7,"err":"No more videos in this folder."})");
  EXPECT_EQ(json::to_json(driver.call(8, "no_such_command")),
            R"({"id":8,"err":"Command no_such_command not found"})");

  // The end of input is the close request: the program saves and exits with 0.
  EXPECT_EQ(driver.close(), 0);
}

TEST(HeadlessDriver, TheNextVideoPlaysAfterTheEndOfTheOneBefore) {
  testing::TempDir home;
  const auto files = make_show(home, 2, {"a.mp4", "b.mp4"});
  ASSERT_EQ(files.size(), 2u);

  HeadlessDriver driver(home);
  int id = 0;
  ASSERT_TRUE(driver.open_when_started(id, files[0]).find("ok"));
  // a, b, a, b: each one is left at its end (where the engine has paused) for the other.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(driver.event("player://prop", [](const json::Value& p) {
      return p.find("name")->as_string() == "eof-reached" &&
             p.find("value")->kind() == json::Kind::Bool && p.find("value")->as_bool();
    }));
    std::this_thread::sleep_for(1s);  // the user looks at the end for a moment
    const int step = round % 2 == 0 ? 1 : -1;
    ASSERT_TRUE(
        driver.call(++id, "open_sibling", R"({"step":)" + std::to_string(step) + "}").find("ok"));
    const std::string& next = files[(round + 1) % 2];
    ASSERT_TRUE(
        driver.event("player://ready", [&](const json::Value& p) { return path_is(p, next); }));
    const json::Value paused = driver.prop(++id, "pause");
    EXPECT_TRUE(paused.kind() == json::Kind::Bool && !paused.as_bool()) << json::to_json(paused);
    const double started = testing::number_or(driver.prop(++id, "time-pos"), -1);
    double now = started;
    testing::wait_until(
        [&] { return (now = testing::number_or(driver.prop(++id, "time-pos"), -1)) > started; },
        testing::kStuckLimit, 50ms);
    EXPECT_GT(now, started);
  }
  driver.process().close_input();
  EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
}

// Subtitles added while files are still opening: the engine freezes for good when a subtitle
// reaches it during a load, so every command must still be answered.
TEST(HeadlessDriver, OpensWithSubtitleAddsAndSnapshotsAreAllAnswered) {
  testing::TempDir home;
  const auto files = make_show(home, 3, {"a.mp4", "b.mp4"});
  ASSERT_EQ(files.size(), 2u);
  testing::write_file(home / "subs.srt", "1\n00:00:00,000 --> 00:00:02,000\nHello\n");
  const std::string subs =
      R"({"path":)" + json::to_string_literal((home / "subs.srt").string()) + "}";

  HeadlessDriver driver(home);
  int id = 0;
  ASSERT_TRUE(driver.open_when_started(id, files[1]).find("ok"));
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int open = ++id, add = ++id, snapshot = ++id;
    driver.send(open, "open_file", R"({"path":)" + json::to_string_literal(files[round % 2]) + "}");
    driver.send(add, "add_subtitle", subs);
    driver.send(snapshot, "get_snapshot");
    const auto opened = driver.answer(open);
    ASSERT_TRUE(opened.find("ok")) << json::to_json(opened);
    const auto added = driver.answer(add);
    ASSERT_TRUE(added.find("ok")) << json::to_json(added);
    ASSERT_TRUE(driver.answer(snapshot).find("ok"));
  }
  driver.process().close_input();
  EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
}

// The program on an engine whose commands and property reads never answer (the engine
// library beside the program is the recording stand-in, stuck from the start): the snapshot
// still answers, and the close ends the program within the quit's own bound.
TEST(HeadlessDriver, AStuckEngineHoldsUpNeitherTheSnapshotNorTheQuit) {
  testing::TempDir home;
  fs::create_directories(home / "bin");
  fs::copy_file(ZUVAN_HEADLESS, home / "bin" / "zuvan-headless");
  fs::copy_file(FAKE_MPV_RECORDING, home / "bin" / "libmpv.so.2");
  testing::HeadlessOptions options;
  options.env = {"FAKE_MPV_HANG=1"};
  options.program = (home / "bin" / "zuvan-headless").string();
  HeadlessDriver driver(home, {}, options);
  const auto snapshot = driver.call(1, "get_snapshot");
  ASSERT_TRUE(snapshot.find("ok")) << json::to_json(snapshot);
  EXPECT_TRUE(snapshot.find("ok")->find("engineError")->is_null());
  driver.process().close_input();
  EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
}

TEST(HeadlessDriver, StartUpFileFromTheCommandLine) {
  testing::TempDir home;
  ASSERT_TRUE(testing::make_clip(home / "clip.mp4", 5));
  HeadlessDriver driver(home, {"--option", (home / "clip.mp4").string()});
  const auto ready = driver.event("player://ready");
  ASSERT_TRUE(ready);
  EXPECT_TRUE(path_is(*ready, (home / "clip.mp4").string()));
  const auto* timing = ready->find("timing");
  EXPECT_EQ(timing->find("kind")->as_string(), "launch");
  // Durations from the program's own start: never moments since 1970 (about 1.8e12 ms).
  const auto plausible = [](const json::Value& ms) {
    return ms.kind() == json::Kind::Float && ms.as_float() >= 0 && ms.as_float() < 600000;
  };
  EXPECT_TRUE(plausible(*timing->find("totalMs"))) << json::to_json(*timing);
  for (const char* list : {"steps", "alongside"}) {
    for (const auto& step : timing->find(list)->items()) {
      EXPECT_TRUE(plausible(*step.find("ms"))) << json::to_json(step);
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

// Started by `exec` from a shell that ran for a while before (as scripts and launchers start
// programs), the launch is timed from the program's own start, not from the shell's: all it
// counts lies between the exec and the report's arrival.
TEST(HeadlessDriver, ALaunchThroughExecIsTimedFromTheProgramsStart) {
  testing::TempDir home;
  ASSERT_TRUE(testing::make_clip(home / "clip.mp4", 5));
  const fs::path exec_at = home / "exec-at";
  // The shell waits, writes the moment it becomes the program (ms since 1970), and execs it.
  HeadlessDriver driver(home,
                        {"-c", R"(sleep 2; date +%s%3N > "$2"; exec "$0" "$1")", ZUVAN_HEADLESS,
                         (home / "clip.mp4").string(), exec_at.string()},
                        {{}, "", "/bin/sh"});
  const auto ready = driver.event("player://ready");
  const double arrived = now_ms();
  ASSERT_TRUE(ready);
  const double exec_ms = std::stod(testing::read_file(exec_at));
  const auto* timing = ready->find("timing");
  ASSERT_EQ(timing->find("kind")->as_string(), "launch");
  // Durations are rounded to a tenth of a millisecond.
  EXPECT_LE(timing->find("totalMs")->as_float(), arrived - exec_ms + 0.1) << json::to_json(*timing);
  EXPECT_EQ(driver.close(), 0);
}

// The resume position the engine keeps for one file (its "start=" line), or -1.
double saved_position(const fs::path& data_dir) {
  const auto folder = data_dir / "watch_later";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string text = testing::read_file(entry.path());
    const auto at = text.find("start=");
    if (at != std::string::npos) return std::atof(text.c_str() + at + 6);
  }
  return -1;
}

// Pauses and seeks to `seconds` (commands 1 and 2), and waits until the player is there.
void pause_at(HeadlessDriver& driver, int seconds) {
  ASSERT_TRUE(driver.call(1, "mpv_command", R"({"args":["set","pause","yes"]})").find("ok"));
  ASSERT_TRUE(
      driver
          .call(2, "mpv_command",
                R"({"args":["seek",")" + std::to_string(seconds) + R"(","absolute+exact"]})")
          .find("ok"));
  ASSERT_NEAR(time_pos_near(driver, seconds), seconds, 0.3);
}

// Every signal that asks the program to end is a close request: the position is saved as when
// the window is closed, and the program exits with 0.
TEST(HeadlessDriver, TerminationSignalsSaveThePositionLikeAClose) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 30));
  for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"},
                                     {SIGHUP, "SIGHUP"},
                                     {SIGQUIT, "SIGQUIT"},
                                     {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    testing::TempDir home;
    HeadlessDriver driver(home, {(media / "clip.mp4").string()});
    ASSERT_TRUE(driver.event("player://ready"));
    ASSERT_NO_FATAL_FAILURE(pause_at(driver, 12));

    ASSERT_EQ(::kill(driver.process().pid(), signal), 0);
    EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
    EXPECT_NEAR(saved_position(home / "config" / kAppIdentifier), 12, 0.3);
  }
}

// Whether a thread of process `pid` waits in a write to its standard output (the kernel shows
// a thread's current system call: write is 1, its first argument the descriptor).
// Whether the program's output writer waits for the output to take more (in poll, which it calls
// only to write).
bool writing_output_blocked(pid_t pid) {
  for (const auto& call : testing::waiting_calls(pid, "stdout-writer")) {
    if (call.starts_with("7 ")) return true;
  }
  return false;
}

// A reader that stops reading the output holds up no thread of the program while the output's
// queue has room: with its output pipe full, commands are still carried out, the engine's events
// still come, and the close saves the position and ends the engine; the lines wait, whole, for
// the reader.
TEST(HeadlessDriver, AReaderThatStopsReadingHoldsUpNothing) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 30));
  testing::TempDir home;
  HeadlessDriver driver(home, {(media / "clip.mp4").string()});
  ASSERT_TRUE(driver.event("player://ready"));
  ASSERT_NO_FATAL_FAILURE(pause_at(driver, 12));

  // The reader stops: a small pipe is filled with answers until a thread of the program waits
  // in a write to its standard output.
  ASSERT_GT(::fcntl(driver.process().output_fd(), F_SETPIPE_SZ, 4096), 0);
  int id = 100;
  ASSERT_TRUE(testing::wait_until(
      [&] {
        if (writing_output_blocked(driver.process().pid())) return true;
        driver.send(++id, "get_snapshot");
        return false;
      },
      20s));
  // More answers, and engine events (the volume's) while nothing is read.
  for (int i = 0; i < 20; ++i)
    driver.send(++id, "get_snapshot");
  driver.send(++id, "mpv_command", R"({"args":["set","volume","40"]})");

  // The close goes through unread: the engine saves the position.
  driver.process().close_input();
  const auto saved = home / "config" / kAppIdentifier;
  testing::wait_until([&] { return saved_position(saved) >= 0; }, 20s, 20ms);
  EXPECT_NEAR(saved_position(saved), 12, 0.3);

  // Read again: whole lines, each answer once, then the end.
  std::set<std::uint64_t> answered;
  while (const auto line = driver.process().read_line(20s)) {
    const auto v = json::parse(*line);
    ASSERT_TRUE(v.ok()) << *line;
    if (const auto* n = v->find("id")) {
      EXPECT_TRUE(answered.insert(n->as_integer().magnitude).second) << *line;
    }
  }
  for (std::uint64_t n = 101; n <= 110; ++n)
    EXPECT_TRUE(answered.contains(n)) << n;
  EXPECT_EQ(driver.process().wait(10s), 0);
}

// Saves that a kill interrupted leave their temporary files in the data folder; the next start
// removes those of processes that no longer run, and keeps a save that is still under way.
TEST(HeadlessDriver, TemporaryFilesOfKilledSavesAreRemovedAtStart) {
  testing::TempDir home;
  const auto data = home / "config" / kAppIdentifier;
  fs::create_directories(data);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string stale_settings = "settings.json." + std::to_string(ended) + ".0.tmp";
  const std::string stale_window = ".window-state.json." + std::to_string(ended) + ".tmp";
  const std::string running = "settings.json." + std::to_string(::getpid()) + ".0.tmp";
  for (const auto& name : {stale_settings, stale_window, running})
    testing::write_file(data / name, "{");

  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.call(1, "get_snapshot").find("ok"));  // after the start's clean-up
  EXPECT_FALSE(fs::exists(data / stale_settings));
  EXPECT_FALSE(fs::exists(data / stale_window));
  EXPECT_TRUE(fs::exists(data / running));
  driver.process().close_input();
  EXPECT_EQ(driver.process().wait(testing::kStuckLimit), 0);
}

// A list of `count` zeros, as JSON text.
std::string zeros(std::size_t count) {
  std::string list;
  list.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i)
    list += i == 0 ? "0" : ",0";
  return list;
}

// The next line that is no event: the answer to the line written last (none when the program
// stopped, or wrote a line that is no JSON).
std::optional<json::Value> next_answer(HeadlessDriver& driver) {
  while (const auto line = driver.process().read_line(testing::kStuckLimit)) {
    auto v = json::parse(*line);
    EXPECT_TRUE(v.ok()) << *line;
    if (!v.ok()) return std::nullopt;
    if (v->find("event") == nullptr) return std::move(*v);
  }
  return std::nullopt;
}

// A request line whose text is not UTF-8 is refused, and answered with the request's own id
// whenever the id can be read: a file name that is not UTF-8 reaches the program as raw bytes,
// or as an escaped lone surrogate from a program that keeps undecodable names that way. So is a
// line refused for what follows its id.
TEST(HeadlessDriver, ARequestRefusedForItsTextIsAnsweredWithItsOwnId) {
  testing::TempDir home;
  HeadlessDriver driver(home);
  struct Case {
    std::string line;
    std::string id;  // of the answer, as JSON
  };
  const Case cases[] = {
      {R"({"id":7,"cmd":"open_file","args":{"path":"/v/a\udc80.mp4"}})", "7"},
      {"{\"id\":8,\"cmd\":\"open_file\",\"args\":{\"path\":\"/v/a\xff.mp4\"}}", "8"},
      {R"({"cmd":"open_file","args":{"path":"/v/a\ud800.mp4"},"id":"nine"})", R"("nine")"},
      // An escaped backslash before the escape, and a pair that is one character.
      {R"({"id":10,"cmd":"open_file","args":{"path":"/v/\\\udc80\ud83c\udfac.mp4"}})", "10"},
      // The id itself is not text, or there is none, or the line is no JSON at all.
      {R"({"id":"a\udc80","cmd":"open_file"})", "null"},
      {"{\"cmd\":\"open_file\",\"args\":{\"path\":\"\xff\"}}", "null"},
      {"not a request \xff", "null"},
      // Refused for what follows the id: nesting too deep, too many values, a line too long
      // (its rest is read and dropped), a fault; the id is read before it. After it, it is not.
      {R"({"id":11,"cmd":"mpv_command","args":)" + std::string(200, '[') + std::string(200, ']') +
           "}",
       "11"},
      {R"({"cmd":"mpv_command","args":)" + std::string(200, '[') + std::string(200, ']') +
           R"(,"id":12})",
       "null"},
      {R"({"id":13,"cmd":"mpv_command","args":{"args":[)" + zeros(300'000) + "]}}", "13"},
      {R"({"id":"fourteen","cmd":"open_file","args":{"path":")" + std::string(9 << 20, 'a') +
           R"("}})",
       R"("fourteen")"},
      {R"({"id":15,"cmd":"open_file","args":{"path":"a" "b"}})", "15"},
  };
  for (const auto& c : cases) {
    driver.process().write_line(c.line);
    const auto answer = next_answer(driver);
    ASSERT_TRUE(answer) << c.line;
    ASSERT_NE(answer->find("id"), nullptr) << c.line;
    EXPECT_EQ(json::to_json(*answer->find("id")), c.id) << c.line;
    const auto* err = answer->find("err");
    ASSERT_NE(err, nullptr) << c.line;
    EXPECT_TRUE(err->as_string().starts_with("a request is one JSON object: ")) << c.line;
  }
  EXPECT_EQ(driver.close(), 0);
}

// A request's number id is answered as it was sent, unless no double holds it (an integer
// below -2^63 or above 2^64-1, one of 300 digits, a fraction of more digits than a double
// keeps): the answer's id would be another number, which no caller could match, so it is null,
// as an unreadable id is.
TEST(HeadlessDriver, AnIdNoNumberHoldsIsAnsweredAsNull) {
  testing::TempDir home;
  HeadlessDriver driver(home);
  const std::pair<std::string, std::string> cases[] = {
      {"-9223372036854775809", "null"},
      {"18446744073709551616", "null"},
      {std::string(300, '9'), "null"},
      {"0.10000000000000000001", "null"},
      {"1e-400", "null"},
      // Held exactly, whatever their written form.
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"2.50", "2.5"},
      {"0.1", "0.1"},
      {"1" + std::string(300, '0'), "1e300"},
      {"-1.5E+20", "-1.5e20"},
  };
  for (const auto& [id, answered] : cases) {
    for (const std::string& line :
         {R"({"id":)" + id + R"(,"cmd":"edit_cancel","args":{}})",
          // Refused for its text, the id read before it.
          R"({"id":)" + id + R"(,"cmd":"open_file","args":{"path":"/v/a\udc80.mp4"}})"}) {
      driver.process().write_line(line);
      const auto answer = next_answer(driver);
      ASSERT_TRUE(answer) << line;
      ASSERT_NE(answer->find("id"), nullptr) << line;
      EXPECT_EQ(json::to_json(*answer->find("id")), answered) << line;
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

// A caller may send anything: a request of megabytes takes the program's memory only for as
// long as it is read and refused, and an answer never repeats a value of megabytes. Before the
// bounds, a list of 10 MB took 440 MB at its peak; open_file of a 10 MB path answered 10 MB.
TEST(HeadlessDriver, LongRequestsAreBoundedAndTheirAnswersShort) {
  testing::TempDir home;
  HeadlessDriver driver(home);
  ASSERT_TRUE(driver.call(1, "get_snapshot").find("ok"));
  const pid_t pid = driver.process().pid();
  [[maybe_unused]] const std::size_t before = testing::resident_memory(pid).peak;

  // Over the bounds: 10 MB of texts in a list, a list of 4 MB of zeros.
  std::string texts;
  texts.reserve(10 << 20);
  while (texts.size() < (10 << 20))
    texts += R"("a",)";
  texts += R"("a")";
  const auto refused = [&](int id, const std::string& list) {
    driver.process().write_line(R"({"id":)" + std::to_string(id) +
                                R"(,"cmd":"mpv_command","args":{"args":[)" + list + "]}}");
    const auto answer = driver.answer(id);
    const auto* err = answer.find("err");
    return err != nullptr ? err->as_string() : std::string("answered");
  };
  EXPECT_EQ(refused(2, texts), "a request is one JSON object: the line is longer than 8 MiB");
  EXPECT_EQ(refused(3, zeros(2 << 20)), "a request is one JSON object: more than 200000 values");
  // Measured with the C library's allocator only: AddressSanitizer's keeps its own.
#if !defined(__SANITIZE_ADDRESS__)
  const std::size_t peak = testing::resident_memory(pid).peak;
  EXPECT_LT(peak, before + (std::size_t{120} << 20))
      << "before: " << (before >> 20) << " MB, peak: " << (peak >> 20) << " MB";
#endif

  // Within them, refused for what they hold, with a short answer.
  const std::string long_path = "/no/such/folder/" + std::string(7 << 20, 'x');
  const std::string long_name = std::string(1 << 20, 'y');
  const std::string literal = json::to_string_literal(long_path);
  struct Case {
    std::string cmd;
    std::string args;
    std::string starts;  // the error's first words
  };
  const Case cases[] = {
      {"open_file", R"({"path":)" + literal + "}", "File not found: /no/such/folder/xxx"},
      {"add_subtitle", R"({"path":)" + literal + "}", "File not found: /no/such/folder/xxx"},
      {"edit_info", R"({"path":)" + literal + "}", "File not found: /no/such/folder/xxx"},
      {"mpv_command", R"({"args":["loadfile",)" + literal + "]}",
       "command not allowed: loadfile /no/such/folder/xxx"},
      {long_name, "{}", "Command yyy"},
      // A join of 100 long paths is no refused line: each file is looked at.
      {"edit_join_check",
       [] {
         std::string paths;
         for (int i = 0; i < 100; ++i)
           paths += (i == 0 ? "" : ",") +
                    json::to_string_literal("/no/such/folder/" + std::string(4000, 'a' + i % 26));
         return R"({"paths":[)" + paths + "]}";
       }(),
       "File not found: /no/such/folder/aaa"},
  };
  int id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd.substr(0, 20));
    const auto answer = driver.call(++id, c.cmd, c.args);
    const auto* err = answer.find("err");
    ASSERT_NE(err, nullptr) << json::to_json(answer).substr(0, 200);
    EXPECT_TRUE(err->as_string().starts_with(c.starts)) << err->as_string().substr(0, 200);
    EXPECT_LT(err->as_string().size(), 400u);
  }
  EXPECT_EQ(driver.close(), 0);
}

}  // namespace
}  // namespace zuvan
