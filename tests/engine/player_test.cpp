// The player on the real engine (null outputs) with the headless shell: start, opens, the
// event loop's events, resume positions and shutdown.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>

#include "app/quit.h"
#include "engine/engine_calls.h"
#include "engine/events.h"
#include "player/open_file.h"
#include "player/player_commands.h"
#include "player/resume_entries.h"
#include "support/media.h"
#include "support/player.h"
#include "support/special_files.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::RecordedEvent;
using testing::TestPlayer;

// True only for an event whose JSON has a string "name" equal to name; an event without one, or
// with a non-string name, never matches.
bool prop_named(const RecordedEvent& e, const char* name) {
  const auto v = e.value();
  const auto* n = v.find("name");
  return n != nullptr && n->kind() == json::Kind::String && n->as_string() == name;
}

std::string text_of(const json::Value* v) {
  return v != nullptr && v->kind() == json::Kind::String ? v->as_string() : std::string("<none>");
}

class PlayerTest : public ::testing::Test {
 protected:
  // The clips are made once for the whole suite. broken.mp4 is 4096 bytes of 'x', a file the
  // engine cannot recognise, and the playback-error test depends on that.
  static void SetUpTestSuite() {
    media_ = new testing::TempDir();
    ASSERT_TRUE(testing::make_clip(*media_ / "clip.mp4", 20));
    ASSERT_TRUE(testing::make_clip(*media_ / "other.mp4", 20));
    testing::write_file(*media_ / "broken.mp4", std::string(4096, 'x'));
  }
  static void TearDownTestSuite() { delete media_; }
  static std::string media(const char* name) { return (*media_ / name).string(); }

  static testing::TempDir* media_;
};
testing::TempDir* PlayerTest::media_ = nullptr;

// A file given at start gives exactly one ready report, of kind "launch" and with no resume
// position, then file-start, the duration property, the neighbours and a raw payload of null.
TEST_F(PlayerTest, StartUpFileGivesFileStartPropsAndOneLaunchReadyReport) {
  TestPlayer player(media("clip.mp4"));
  auto ready = player.recorder.wait_for("player://ready");
  ASSERT_TRUE(ready);
  const auto report = ready->value();
  EXPECT_EQ(text_of(report.find("path")), media("clip.mp4"));
  EXPECT_TRUE(report.find("resumedFrom")->is_null());
  const auto* timing = report.find("timing");
  ASSERT_EQ(timing->kind(), json::Kind::Object);
  EXPECT_EQ(text_of(timing->find("kind")), "launch");

  EXPECT_TRUE(player.recorder.wait_for("player://file-start"));
  EXPECT_TRUE(player.recorder.wait_for(
      "player://prop", [](const RecordedEvent& e) { return prop_named(e, "duration"); }));
  EXPECT_TRUE(player.recorder.wait_for("player://neighbors"));
  const auto raw = player.recorder.named("player://raw");
  ASSERT_FALSE(raw.empty());
  EXPECT_EQ(raw.front().payload, "null");
  // The window is shown by the first frame.
  EXPECT_EQ(player.app->main_window()->shows(), 1);
  EXPECT_TRUE(player.state->last_ready.copy().has_value());

  // A seek's restart comes after every restart of the open itself: once its position has
  // been reported, a second ready report would have come before it.
  ASSERT_TRUE(run_player_command(player.state, {"seek", "10", "absolute+exact"}).ok());
  ASSERT_TRUE(player.recorder.wait_for("player://prop", [](const RecordedEvent& e) {
    const auto v = e.value();
    const auto* value = v.find("value");
    return prop_named(e, "time-pos") && value->kind() == json::Kind::Float &&
           value->as_float() >= 9.9 && value->as_float() < 11;
  }));
  // The seek's position has been seen, so any second ready report would already be recorded, and a
  // count of one here is final.
  EXPECT_EQ(player.recorder.named("player://ready").size(), 1u);
  EXPECT_EQ(player.state->warnings.copy(), std::vector<std::string>{});
}

TEST_F(PlayerTest, TimePosReachesThePageAtMostEvery100Ms) {
  TestPlayer player(media("clip.mp4"));
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  // When the positions sent so far were sent.
  const auto sent_at = [&] {
    std::vector<std::chrono::steady_clock::time_point> sent;
    for (const auto& e : player.recorder.named("player://prop")) {
      if (prop_named(e, "time-pos") && e.value().find("value")->kind() != json::Kind::Null) {
        sent.push_back(e.at);
      }
    }
    return sent;
  };
  std::vector<std::chrono::steady_clock::time_point> sent;
  // Polls every 20 ms, up to kStuckLimit, until at least five non-null positions have been sent;
  // sent keeps the last list for the message.
  ASSERT_TRUE(testing::wait_until([&] { return (sent = sent_at()).size() >= 5; },
                                  testing::kStuckLimit, 20ms))
      << sent.size() << " positions sent";
  // The first two may come together (the first frame lets one through at once).
  for (std::size_t i = 2; i < sent.size(); ++i) {
    // From the third position on, each gap must be at least 80 ms, a margin under the 100 ms named
    // by the test.
    EXPECT_GE(sent[i] - sent[i - 1], 80ms) << "event " << i;
  }
  // The cache holds every change.
  const auto cached = player.state->props.with([](auto& p) { return p.get("time-pos"); });
  EXPECT_EQ(cached.kind(), json::Kind::Float);
}

// An unreadable file gives an error report whose message is built from its detail by
// end_file_message. The window is still shown once, last_error is set, and no first frame is
// awaited any more.
TEST_F(PlayerTest, AFileTheEngineCannotReadGivesAPlaybackError) {
  TestPlayer player(media("broken.mp4"));
  auto error = player.recorder.wait_for("player://error");
  ASSERT_TRUE(error);
  const auto e = error->value();
  EXPECT_EQ(text_of(e.find("path")), media("broken.mp4"));
  const std::string detail = text_of(e.find("detail"));
  EXPECT_EQ(text_of(e.find("message")), end_file_message(detail));
  EXPECT_EQ(detail, "unrecognized file format");
  EXPECT_EQ(player.app->main_window()->shows(), 1);
  EXPECT_TRUE(player.state->last_error.copy().has_value());
  EXPECT_FALSE(player.state->awaiting_first_frame);
}

TEST_F(PlayerTest, OpenRefusalTexts) {
  TestPlayer player;
  fs::create_directories(player.dir() / "folder.mp4");
  testing::write_file(player.dir() / "Movie.LNK", "not a shortcut we can read");
  testing::write_file(player.dir() / "clip.mp4", "x");
  const std::string pipe = (player.dir() / "pipe.mp4").string();
  // A named pipe with owner read and write only; it exists on disk but is not a regular file.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string socket = (player.dir() / "socket.mp4").string();
  const testing::ListeningSocket listening(socket);
  ASSERT_TRUE(listening.ok());
  const testing::Pipe stdin_like;
  ASSERT_TRUE(stdin_like.ok());
  const auto not_regular = [](const std::string& path) {
    return "This is not a regular file, so it can't be opened: " + path;
  };
  struct Case {
    std::string path;
    std::string text;
  };
  // A NUL inside a path ends the name the system would see, so the whole string is reported as not
  // found, NUL included. A relative one is first made absolute against the working folder: "a\0b"
  // reads as the working folder's "a" followed by "\0b".
  const Case cases[] = {
      {(player.dir() / "folder.mp4").string(),
       "That's a folder. Please choose a video file inside it."},
      {(player.dir() / "gone.mp4").string(),
       "File not found: " + (player.dir() / "gone.mp4").string()},
      {(player.dir() / "Movie.LNK").string(), "This shortcut couldn't be read."},
      // The system would read such a name only up to its NUL: it names no file.
      {(player.dir() / "clip.mp4").string() + std::string("\0b", 2),
       "File not found: " + (player.dir() / "clip.mp4").string() + std::string("\0b", 2)},
      {std::string("a\0b", 3),
       "File not found: " + (fs::current_path() / "a").string() + std::string("\0b", 2)},
      // There, but no files: the engine would wait on them or read them for ever.
      {pipe, not_regular(pipe)},
      {socket, not_regular(socket)},
      {"/dev/zero", not_regular("/dev/zero")},
      {stdin_like.path(), not_regular(stdin_like.path())},
  };
  for (const auto& c : cases) {
    // Every case must be refused by load_file itself, before anything reaches the engine, with
    // exactly the text given.
    const Status s = load_file(player.state, c.path, false);
    ASSERT_FALSE(s.ok()) << c.path;
    EXPECT_EQ(s.error(), c.text);
  }
  // After only refusals, nothing is recorded as opening.
  EXPECT_FALSE(player.state->opening.copy());
}

TEST_F(PlayerTest, AStartUpFileThatCannotOpenGivesTheOpenTextAsMessageAndDetail) {
  TestPlayer player(media("missing.mp4"));
  auto error = player.recorder.wait_for("player://error");
  ASSERT_TRUE(error);
  const std::string text = "File not found: " + media("missing.mp4");
  // The payload is compared byte for byte, so the field order path, message, detail and the same
  // text in both message and detail are part of the check.
  EXPECT_EQ(error->payload, R"({"path":")" + media("missing.mp4") + R"(","message":")" + text +
                                R"(","detail":")" + text + R"("})");
  EXPECT_EQ(player.app->main_window()->shows(), 1);
}

TEST_F(PlayerTest, RelativeAndDashNamesOpenAsFilesInTheWorkingFolder) {
  TestPlayer player;
  const auto cwd = fs::current_path();
  // The working folder is changed only around load_file and put back before any assert, so a
  // failure cannot leave later tests in the media folder.
  fs::current_path(media_->path());
  const Status s = load_file(player.state, "clip.mp4", false);
  fs::current_path(cwd);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(player.state->opening.copy(), media("clip.mp4"));
  // "-" is not read as standard input. It resolves against the restored working folder, where no
  // such file exists.
  EXPECT_EQ(load_file(player.state, "-", false).error(), "File not found: " + (cwd / "-").string());
}

TEST_F(PlayerTest, PositionIsResumedAndSurvivesLeavingBeforeTheFirstFrame) {
  TestPlayer player(media("clip.mp4"));
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  auto& engine = *player.state->engine;
  // The seek goes straight to the engine, with "absolute" and "exact" as separate arguments, so
  // the position reaches 8 s without passing through the player's commands.
  ASSERT_TRUE(engine_command(engine, {"seek", "8", "absolute", "exact"}).ok());
  ASSERT_TRUE(player.recorder.wait_for("player://prop", [](const RecordedEvent& e) {
    const auto v = e.value();
    const auto* value = v.find("value");
    return prop_named(e, "time-pos") && value->kind() == json::Kind::Float &&
           value->as_float() >= 8.0;
  }));

  // Leaving clip.mp4 at 8 s writes its position.
  ASSERT_TRUE(load_file(player.state, media("other.mp4"), false).ok());
  // The ready report for other.mp4 shows clip.mp4 has been left, so its 8 s position has been
  // written.
  ASSERT_TRUE(player.recorder.wait_for("player://ready", [&](const RecordedEvent& e) {
    return text_of(e.value().find("path")) == media("other.mp4");
  }));
  // Leaving clip.mp4 before its first frame, once the engine has loaded it (and so taken the
  // entry out of its store), writes the entry again. The engine may still show that first
  // frame between the flag set here and the leaving (a ready report of clip.mp4 after it):
  // that leave came after the first frame, which is not the case here, and it is tried again.
  const auto ready_for = [](const std::string& path) {
    return [path](const RecordedEvent& e) {
      return e.name == "player://ready" && text_of(e.value().find("path")) == path;
    };
  };
  bool left_before_first_frame = false;
  // An attempt counts only if clip.mp4 sent no ready report after the flag was set; up to 20
  // attempts are made before the assert below fails.
  for (int attempt = 0; attempt < 20 && !left_before_first_frame; ++attempt) {
    player.recorder.clear();
    ASSERT_TRUE(load_file(player.state, media("clip.mp4"), false).ok());
    // Waits, polling every 1 ms, until marks.file_loaded is set, that is, until the engine has
    // loaded clip.mp4. The result is not asserted: on a timeout the attempt simply goes on.
    testing::wait_until([&] { return player.state->marks.copy().file_loaded.has_value(); },
                        testing::kStuckLimit, 1ms);
    // Forcing awaiting_first_frame makes the next leave take the path for a file left before its
    // first frame.
    player.state->awaiting_first_frame = true;  // as if the first frame were still to come
    const auto flagged = std::chrono::steady_clock::now();
    ASSERT_TRUE(load_file(player.state, media("other.mp4"), false).ok());
    ASSERT_TRUE(player.recorder.wait_for("player://ready", ready_for(media("other.mp4"))));
    const auto events = player.recorder.events();
    // Events are stamped when recorded, so a clip.mp4 ready report at or after the flag means its
    // first frame came in between, and the attempt is repeated.
    left_before_first_frame = std::none_of(events.begin(), events.end(), [&](const auto& e) {
      return e.at >= flagged && ready_for(media("clip.mp4"))(e);
    });
  }
  ASSERT_TRUE(left_before_first_frame);

  player.recorder.clear();
  ASSERT_TRUE(load_file(player.state, media("clip.mp4"), false).ok());
  // The rewritten entry resumes near 8 s, within 0.6 s. The timing kind is "open" rather than
  // "launch" because load_file opened the file.
  auto ready = player.recorder.wait_for("player://ready");
  ASSERT_TRUE(ready);
  const auto report = ready->value();
  const auto* resumed = report.find("resumedFrom");
  ASSERT_EQ(resumed->kind(), json::Kind::Float) << ready->payload;
  EXPECT_NEAR(resumed->as_float(), 8.0, 0.6);
  const auto* timing = report.find("timing");
  EXPECT_EQ(text_of(timing->find("kind")), "open");
}

// A file's resume entry in a data folder: its text, or none. Entries of other files (the one
// opened to leave it, written and removed as that one is left in turn) are not it.
std::optional<std::string> resume_entry(const fs::path& data_dir, const std::string& file) {
  // Reads the whole entry in binary mode; a missing or unreadable file gives nullopt.
  std::ifstream in(resume_entry_path(data_dir, file), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The position an entry resumes from: its "start=" line.
std::optional<double> resume_start(const std::optional<std::string>& entry) {
  if (!entry) return std::nullopt;
  std::istringstream lines(*entry);
  for (std::string line; std::getline(lines, line);) {
    // rfind from position 0 tests only the prefix. substr(6) drops "start=", and stod throws if
    // the rest does not begin with a number.
    if (line.rfind("start=", 0) == 0) return std::stod(line.substr(6));
  }
  return std::nullopt;
}

TEST_F(PlayerTest, AResumeEntryOutlivesLeavingRightAfterTheOpen) {
  // The entry resumes from 6 s of a 20 s file: a position written anew after some playing
  // stays above 5 s and short of the last 10 s, where no position is kept.
  constexpr double kSavedAt = 6.0;
  constexpr double kForgottenFrom = 10.0;
  testing::TempDir data;
  {
    TestPlayer player(media("clip.mp4"), Settings{}, data.path());
    ASSERT_TRUE(player.recorder.wait_for("player://ready"));
    ASSERT_TRUE(engine_command(*player.state->engine, {"seek", "6", "absolute", "exact"}).ok());
    ASSERT_TRUE(player.recorder.wait_for("player://prop", [](const RecordedEvent& e) {
      const auto v = e.value();
      const auto* value = v.find("value");
      return prop_named(e, "time-pos") && value->kind() == json::Kind::Float &&
             value->as_float() >= kSavedAt;
    }));
    // Writes the entry at about 6 s before the player is destroyed at the end of the block. Its
    // text is kept, so each attempt below can restore it first.
    save_watch_later(*player.state);
  }
  const auto saved = resume_entry(data.path(), media("clip.mp4"));
  ASSERT_TRUE(saved);
  const auto entry_path = resume_entry_path(data.path(), media("clip.mp4"));

  enum class Leave { OpenAnother, Quit };
  struct Case {
    const char* what;
    Leave leave;
    std::chrono::milliseconds after;
  };
  const Case cases[] = {
      {"open another at once", Leave::OpenAnother, 0ms},
      {"open another after 10 ms", Leave::OpenAnother, 10ms},
      {"quit at once", Leave::Quit, 0ms},
      {"quit after 10 ms", Leave::Quit, 10ms},
  };
  std::optional<double> last_start;
  for (const auto& c : cases) {
    std::optional<TestPlayer> kept;
    // For OpenAnother a single player is kept across all attempts. For Quit, a fresh player is
    // made on each attempt, because quitting ends its app.
    if (c.leave == Leave::OpenAnother) kept.emplace(std::nullopt, Settings{}, data.path());
    for (int attempt = 0; attempt < 20; ++attempt) {
      // Each attempt starts from the saved entry: on a busy machine the file may reach its
      // first frame before it is left, and then the position it played to is written instead.
      testing::write_file(entry_path, *saved);
      std::optional<TestPlayer> fresh;
      if (c.leave == Leave::Quit) fresh.emplace(std::nullopt, Settings{}, data.path());
      TestPlayer& player = kept ? *kept : *fresh;
      player.recorder.clear();
      ASSERT_TRUE(load_file(player.state, media("clip.mp4"), false).ok());
      // The 0 ms and 10 ms pauses leave the file at different points of its open.
      std::this_thread::sleep_for(c.after);
      if (c.leave == Leave::OpenAnother) {
        ASSERT_TRUE(load_file(player.state, media("other.mp4"), false).ok());
        ASSERT_TRUE(player.recorder.wait_for("player://ready", [&](const RecordedEvent& e) {
          return text_of(e.value().find("path")) == media("other.mp4");
        }));
      } else {
        // The close request must start the quit, and the app must exit with code 0 within
        // kStuckLimit.
        ASSERT_TRUE(handle_close_request(player.app));
        ASSERT_EQ(player.app->wait_for_exit(testing::kStuckLimit), 0);
      }
      // The saved entry, or one written at the position played to since: never none, and
      // never one that starts elsewhere.
      const auto entry = resume_entry(data.path(), media("clip.mp4"));
      last_start = resume_start(entry);
      // The entry must exist and start from 5.95 s up to just under 10 s: the saved 6 s less a
      // 0.05 s margin, or a later position played to, which stays short of 10 s.
      ASSERT_TRUE(last_start) << c.what << ", attempt " << attempt << ": "
                              << entry.value_or("no entry");
      EXPECT_GE(*last_start, kSavedAt - 0.05) << c.what << ", attempt " << attempt;
      EXPECT_LT(*last_start, kForgottenFrom) << c.what << ", attempt " << attempt;
    }
  }

  // A new player on the same data folder resumes clip.mp4 from the last attempt's entry, within
  // 0.6 s.
  TestPlayer player(media("clip.mp4"), Settings{}, data.path());
  auto ready = player.recorder.wait_for("player://ready");
  ASSERT_TRUE(ready);
  const auto report = ready->value();
  const auto* resumed = report.find("resumedFrom");
  ASSERT_EQ(resumed->kind(), json::Kind::Float) << ready->payload;
  EXPECT_NEAR(resumed->as_float(), *last_start, 0.6);
}

TEST_F(PlayerTest, NeighboursFollowNaturalOrderAndStepping) {
  TestPlayer player;
  const auto folder = player.dir() / "show";
  fs::create_directories(folder);
  // In natural order ep2 sorts between ep1 and ep10, where a plain byte order would put ep10
  // before ep2. notes.txt is never a neighbour.
  for (const char* name : {"ep1.mp4", "ep2.mp4", "ep10.mp4"}) {
    fs::copy_file(media_->path() / "clip.mp4", folder / name);
  }
  testing::write_file(folder / "notes.txt", "x");
  const auto at = [&](const char* name) { return (folder / name).string(); };
  const auto neighbors_of = [&](const char* prev, const char* next) {
    return std::string("{\"prev\":") + (prev ? "\"" + at(prev) + "\"" : "null") +
           ",\"next\":" + (next ? "\"" + at(next) + "\"" : "null") + "}";
  };

  ASSERT_TRUE(load_file(player.state, at("ep2.mp4"), false).ok());
  auto scanned = player.recorder.wait_for("player://neighbors");
  ASSERT_TRUE(scanned);
  // The payload is compared as exact JSON text, with a null in place of a missing side.
  EXPECT_EQ(scanned->payload, neighbors_of("ep1.mp4", "ep10.mp4"));

  // A step of 7, past the last video, lands on ep10 rather than failing; a further step forward is
  // then refused with its own text.
  ASSERT_TRUE(step_to_sibling(player.state, 7).ok());
  EXPECT_EQ(player.state->opening.copy(), at("ep10.mp4"));
  EXPECT_EQ(step_to_sibling(player.state, 1).error(), "No more videos in this folder.");
  ASSERT_TRUE(step_to_sibling(player.state, 0).ok());
  EXPECT_EQ(player.state->opening.copy(), at("ep2.mp4"));
  // Likewise -5 lands on ep1, the first video, and a further step back is refused.
  ASSERT_TRUE(step_to_sibling(player.state, -5).ok());
  EXPECT_EQ(player.state->opening.copy(), at("ep1.mp4"));
  EXPECT_EQ(step_to_sibling(player.state, -1).error(), "No earlier video in this folder.");
}

TEST_F(PlayerTest, QuitDestroysTheEngineAndSignalsTheEnd) {
  TestPlayer player;
  // After quit the engine-stopped event arrives, and the engine command and load_file both report
  // the same stopped text.
  ASSERT_TRUE(player.quit());
  EXPECT_TRUE(player.recorder.wait_for("player://engine-stopped"));
  EXPECT_EQ(engine_command(*player.state->engine, {"set", "pause", "yes"}).error(),
            "the playback engine has stopped");
  EXPECT_EQ(load_file(player.state, media("clip.mp4"), false).error(),
            "the playback engine has stopped");
}

TEST_F(PlayerTest, ANeededWindowThatIsMissingIsAnEngineError) {
  testing::TempDir tmp;
  auto loaded = create_player_engine(tmp.path(), Settings{}, headless_engine_profile());
  auto state = new_player_state(std::move(loaded.engine), {}, tmp.path(), Settings{});
  testing::EventRecorder recorder;
  auto app = std::make_shared<HeadlessApp>(recorder.sink());
  // With headless false a window is needed for video; with nullptr passed here, the handle cannot
  // be had and start_player reports an engine error.
  start_player(nullptr, /*headless=*/false, app, media("clip.mp4"), state);
  auto e = recorder.wait_for("player://engine-error", nullptr);
  ASSERT_TRUE(e);
  // The error reaches the page as a JSON string and is kept for engine_ready. No first frame is
  // awaited, and the window is still shown once.
  EXPECT_EQ(e->payload, "\"could not get the window handle for video\"");
  EXPECT_EQ(engine_ready(*state).error(), "could not get the window handle for video");
  EXPECT_FALSE(state->awaiting_first_frame);
  EXPECT_EQ(app->main_window()->shows(), 1);
}

TEST_F(PlayerTest, ALibraryThatFailedToLoadSendsNothing) {
  testing::TempDir tmp;
  auto state =
      new_player_state(error("libmpv.so.2 was not found. Looked in: "), {}, tmp.path(), Settings{});
  testing::EventRecorder recorder;
  auto app = std::make_shared<HeadlessApp>(recorder.sink());
  // Built from a loader error, start_player sends no event at all, yet records the app. Later
  // opens return the loader's text unchanged.
  start_player(nullptr, true, app, media("clip.mp4"), state);
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_EQ(state->app.get(), app);
  EXPECT_EQ(load_file(state, media("clip.mp4"), false).error(),
            "libmpv.so.2 was not found. Looked in: ");
}

}  // namespace
}  // namespace zuvan
