#include "player/neighbors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "engine/player_state.h"
#include "player/notice.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// Natural order --------------------------------------------------------------------------------

TEST(NaturalCompare, OrdersNamesNaturally) {
  struct Case {
    std::string less;
    std::string greater;
  };
  const std::string nines(20, '9');  // beyond 64-bit integers
  const Case cases[] = {
      {"ep1.mkv", "ep2.mkv"},
      {"ep2.mkv", "ep10.mkv"},
      {"ep1.mkv", "ep01.mkv"},  // same value: fewer leading zeros first
      {"ep01.mkv", "ep2.mkv"},
      {"ep01.mkv", "ep001.mkv"},
      {"ep1b.mkv", "ep01a.mkv"},  // the leading zeros decide before the rest of the name
      {"Clip.mp4", "clip2.mp4"},  // case aside, a dot sorts before a digit
      {"Part 9.avi", "part 10.avi"},
      {"A.mp4", "a.mp4"},  // equal but for case: the bytes decide
      {"a.mp4", "B.mp4"},
      {"a1", "ab"},
      {"1", "a"},
      {"ep1", "ep1.mkv"},
      {"x" + nines, "x1" + std::string(20, '0')},
      {"x" + nines + "8" + nines, "x" + nines + "9" + nines},
      {"x1", "x" + std::string(40, '0') + "1"},
      {"x" + std::string(40, '0') + "1", "x2"},
      // Only ASCII digits form numbers: Arabic-Indic two against one, zero compare as characters.
      {"x\u0661\u0660", "x\u0662"},
      // Full Unicode lower case, letters with a different lower case compared through it.
      {"\u00E9a", "\u00C9b"},  // é, É
      {"\u03C3a", "\u03A3b"},  // σ, Σ
      {"\u01C6a", "\u01C5b"},  // ǆ, the title-case ǅ
      // İ lowers to i and a combining dot: more than i, less than j, and a prefix is less.
      {"i", "\u0130"},
      {"\u0130", "j"},
      {"ic", "\u0130b"},
      // Invalid UTF-8 reads as U+FFFD for the comparison; the bytes break the tie.
      {"a\xfe", "a\xff"},
      {"a\xEF\xBF\xBD", "a\xff"},
      {"a\xff"
       "1",
       "a\xfe"
       "2"},
      {"az", "a\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug_quoted(c.less) + " < " + debug_quoted(c.greater));
    EXPECT_EQ(natural_compare(c.less, c.greater), std::strong_ordering::less);
    EXPECT_EQ(natural_compare(c.greater, c.less), std::strong_ordering::greater);
    EXPECT_EQ(natural_compare(c.less, c.less), std::strong_ordering::equal);
    EXPECT_EQ(natural_compare(c.greater, c.greater), std::strong_ordering::equal);
  }
}

// Video names ----------------------------------------------------------------------------------

std::string ascii_upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

TEST(VideoNames, EveryVideoExtensionInAnyAsciiCase) {
  const char* extensions[] = {"mp4",  "m4v",  "mkv",  "webm", "avi",  "mov", "wmv", "asf",
                              "flv",  "f4v",  "ts",   "m2ts", "mts",  "m2t", "tp",  "trp",
                              "mpg",  "mpeg", "mpe",  "m2v",  "vob",  "3gp", "3g2", "ogv",
                              "ogm",  "divx", "xvid", "rm",   "rmvb", "dv",  "mxf", "y4m",
                              "hevc", "h265", "265",  "h264", "264"};
  for (const std::string e : extensions) {
    EXPECT_TRUE(is_video_name("clip." + e)) << e;
    EXPECT_TRUE(is_video_name("CLIP." + ascii_upper(e))) << e;
  }
}

TEST(VideoNames, OnlyTheTextAfterTheLastDotCounts) {
  struct Case {
    const char* name;
    bool video;
  };
  const Case cases[] = {
      {"CLIP.MKV", true},
      {"a.b.mkv", true},
      {"..mp4", true},  // the last dot is not the
                        // first character
      {".mp4", false},  // a leading dot starts no extension
      {"mp4", false},
      {"", false},
      {"a.mkv.", false},  // an empty extension
      {"a.mkv.txt", false},
      {"a.mp4 ", false},
      {"song.mp3", false},
      {"song.m4a", false},
      {"film.srt", false},
      {"cover.jpg", false},
      {"a.mk", false},
      {"a.mkv2", false},
      {"a.m\u212Av", false},  // KELVIN SIGN: its lower case is k, but only ASCII case is ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_video_name(c.name), c.video) << debug_quoted(c.name);
  }
}

// Finding the neighbours -----------------------------------------------------------------------

class NeighborFolder : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string file(const std::string& name) {
    testing::write_file(dir / name, "x");
    return path(name);
  }

  testing::TempDir dir;
};

TEST_F(NeighborFolder, OnlyRegularVideoFilesInNaturalOrder) {
  file("ep10.mkv");
  file("ep2.mkv");
  file("ep1.mkv");
  file("notes.txt");
  fs::create_directory(dir / "ep3.mkv");
  fs::create_symlink(dir / "ep1.mkv", dir / "ep4.mkv");
  fs::create_symlink(dir / "gone.mkv", dir / "ep6.mkv");
  ASSERT_EQ(::mkfifo(path("ep5.mkv").c_str(), 0600), 0);

  struct Case {
    const char* current;
    std::optional<std::string> prev;
    std::optional<std::string> next;
  };
  const Case cases[] = {
      {"ep1.mkv", std::nullopt, path("ep2.mkv")},
      {"ep2.mkv", path("ep1.mkv"), path("ep10.mkv")},
      {"ep10.mkv", path("ep2.mkv"), std::nullopt},
      // Not among the videos: a text file, a folder, links, a pipe, a missing file.
      {"notes.txt", std::nullopt, std::nullopt},
      {"ep3.mkv", std::nullopt, std::nullopt},
      {"ep4.mkv", std::nullopt, std::nullopt},
      {"ep5.mkv", std::nullopt, std::nullopt},
      {"ep6.mkv", std::nullopt, std::nullopt},
      {"ep7.mkv", std::nullopt, std::nullopt},
      {"EP2.mkv", std::nullopt, std::nullopt},  // the current name matches case-sensitively
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_neighbors(path(c.current)), (Neighbors{c.prev, c.next})) << c.current;
  }
}

TEST_F(NeighborFolder, AloneInItsFolderOrNotAVideo) {
  const std::string only = file("only.mp4");
  EXPECT_EQ(find_neighbors(only), Neighbors{});

  const std::string song = file("song.mp3");
  file("a.mkv");
  EXPECT_EQ(find_neighbors(song), Neighbors{});
  EXPECT_EQ(find_neighbors(only), (Neighbors{path("a.mkv"), std::nullopt}));
}

TEST_F(NeighborFolder, UpperCaseExtensionsCountAndDotNamesDoNot) {
  const std::string upper = file("CLIP.MKV");
  const std::string mixed = file("a.Mp4");
  const std::string dot = file(".mp4");
  file("b.mkv.");
  EXPECT_EQ(find_neighbors(upper), (Neighbors{mixed, std::nullopt}));
  EXPECT_EQ(find_neighbors(mixed), (Neighbors{std::nullopt, upper}));
  EXPECT_EQ(find_neighbors(dot), Neighbors{});
}

TEST_F(NeighborFolder, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string a1 = file("a1.mkv");
  const std::string fe = file("a\xfe.mkv");
  const std::string ff = file("a\xff.mkv");
  const std::string b = file("b.mkv");
  EXPECT_EQ(find_neighbors(a1), (Neighbors{std::nullopt, fe}));
  const Neighbors n = find_neighbors(ff);
  EXPECT_EQ(n, (Neighbors{fe, b}));
  // The neighbour names the real file, not a look-alike with U+FFFD.
  ASSERT_TRUE(n.prev);
  EXPECT_TRUE(fs::is_regular_file(*n.prev));
}

// Changes the working folder for one test and puts it back.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : saved_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

TEST_F(NeighborFolder, PathForms) {
  file("ep1.mkv");
  file("ep2.mkv");
  fs::create_directory(dir / "sub");
  const std::string dir_text = dir.path().string();
  EXPECT_EQ(find_neighbors(dir_text + "//ep2.mkv"), (Neighbors{path("ep1.mkv"), std::nullopt}));
  EXPECT_EQ(find_neighbors(dir_text + "/sub/../ep2.mkv"),
            (Neighbors{dir_text + "/sub/../ep1.mkv", std::nullopt}));

  // A bare name lives in the working folder, and so do its neighbours.
  WorkingFolder here(dir.path());
  EXPECT_EQ(find_neighbors("ep2.mkv"), (Neighbors{"ep1.mkv", std::nullopt}));
  EXPECT_EQ(find_neighbors("./ep1.mkv"), (Neighbors{std::nullopt, "./ep2.mkv"}));

  // No name, no folder, or a path that can't reach the system.
  const std::string none[] = {"",
                              "/",
                              "//",
                              dir_text + "/..",
                              dir_text + "/.",
                              "..",
                              dir_text + "/missing/ep1.mkv",
                              dir_text + std::string("/ep1.mkv\0", 9)};
  for (const std::string& p : none) {
    EXPECT_EQ(find_neighbors(p), Neighbors{}) << debug_quoted(p);
  }
}

// Scans, rescans and events --------------------------------------------------------------------

struct Event {
  std::string name;
  std::string payload;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* out) {
  *out << e.name << " " << e.payload;
}

class RecordingApp : public AppHandle {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::move(payload_json)});
  }
  void run_on_ui_thread(std::function<void()> work) override { work(); }
  std::shared_ptr<Window> find_window(std::string_view) override { return nullptr; }
  void exit(int) override {}
  ManagedStates& states() override { return states_; }
  ThreadOwner& threads() override { return threads_; }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
  ManagedStates states_;
  ThreadOwner threads_;
};

std::string json_of(const Neighbors& n) {
  json::Writer out;
  write_neighbors(out, n);
  return out.take();
}

Event neighbors_event(const Neighbors& n) {
  return {"player://neighbors", json_of(n)};
}

class NeighborScan : public NeighborFolder {
 protected:
  NeighborScan() { state->app.set(app); }

  // Waits until the scan thread has let go of the state, which it does when it has ended.
  void wait_for_scan_end() {
    ASSERT_TRUE(testing::wait_until([&] { return state.use_count() == 1; }))
        << "the scan thread did not end";
  }

  std::shared_ptr<PlayerState> state = new_player_state(error("no engine in these tests"), {},
                                                        testing::unusable_folder(), Settings{});
  std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();
};

TEST_F(NeighborScan, StoresAndSendsTheCurrentOpensNeighbours) {
  const std::string ep1 = file("ep1.mkv");
  const std::string ep2 = file("ep2.mkv");
  state->load_generation = 3;
  ASSERT_TRUE(start_neighbors_scan(state, ep1, std::nullopt, 3).ok());
  wait_for_scan_end();
  const Neighbors expected{std::nullopt, ep2};
  EXPECT_EQ(state->neighbors.copy(), expected);
  EXPECT_EQ(app->events(), std::vector<Event>{neighbors_event(expected)});
  EXPECT_EQ(json_of(expected), "{\"prev\":null,\"next\":\"" + ep2 + "\"}");
}

TEST_F(NeighborScan, AScanOvertakenByANewerOpenStoresAndSendsNothing) {
  const std::string ep1 = file("ep1.mkv");
  file("ep2.mkv");
  // The newer open starts before the scan, or while the scan waits for the read-ahead.
  for (const bool while_scanning : {false, true}) {
    SCOPED_TRACE(while_scanning ? "while scanning" : "before the scan");
    state->load_generation = 1;
    if (!while_scanning) state->load_generation = 2;
    std::promise<void> gate;
    auto read_ahead = spawn_joinable<ReadAheadResult>([opened = gate.get_future()]() mutable {
      opened.wait();
      return ReadAheadResult();
    });
    ASSERT_TRUE(read_ahead.ok());
    ASSERT_TRUE(start_neighbors_scan(state, ep1, std::move(read_ahead).value(), 1).ok());
    state->load_generation = 2;
    gate.set_value();
    wait_for_scan_end();
    EXPECT_EQ(state->neighbors.copy(), Neighbors{});
    EXPECT_TRUE(app->events().empty());
  }
}

TEST_F(NeighborScan, TakesTheReadAheadsNeighboursOnlyForTheSamePath) {
  file("ep1.mkv");
  const std::string ep2 = file("ep2.mkv");
  file("ep3.mkv");
  const Neighbors listed{path("ep1.mkv"), path("ep3.mkv")};
  // Neighbours that no listing of the folder would give: seeing them proves none was made.
  const Neighbors ahead{"/elsewhere/a.mkv", "/elsewhere/c.mkv"};

  struct Case {
    const char* what;
    std::function<ReadAheadResult()> body;
    Neighbors expected;
  };
  const Case cases[] = {
      {"same path",
       [&] {
         return ReadAheadResult(ScannedNeighbors{ep2, ahead});
       },
       ahead},
      {"path differing in case",
       [&] {
         return ReadAheadResult(ScannedNeighbors{path("EP2.mkv"), ahead});
       },
       listed},
      {"path with a trailing separator",
       [&] {
         return ReadAheadResult(ScannedNeighbors{ep2 + "/", ahead});
       },
       listed},
      {"nothing (a shortcut)", [] { return ReadAheadResult(); }, listed},
      {"a failed read-ahead", []() -> ReadAheadResult { throw std::runtime_error("broken"); },
       listed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto recorder = std::make_shared<RecordingApp>();
    state = new_player_state(error("no engine in these tests"), {}, testing::unusable_folder(),
                             Settings{});
    state->app.set(recorder);
    auto read_ahead = spawn_joinable<ReadAheadResult>(c.body);
    ASSERT_TRUE(read_ahead.ok());
    ASSERT_TRUE(start_neighbors_scan(state, ep2, std::move(read_ahead).value(), 0).ok());
    wait_for_scan_end();
    EXPECT_EQ(state->neighbors.copy(), c.expected);
    EXPECT_EQ(recorder->events(), std::vector<Event>{neighbors_event(c.expected)});
  }
}

TEST_F(NeighborScan, RescanWithNothingOpenAnswersTheStoredPair) {
  file("ep1.mkv");
  const Neighbors stored{"/v/a.mkv", std::nullopt};
  state->neighbors.set(stored);
  EXPECT_EQ(rescan_neighbors(*state), stored);
  EXPECT_EQ(state->neighbors.copy(), stored);
  EXPECT_TRUE(app->events().empty());
}

TEST_F(NeighborScan, RescanSendsOnlyWhenThePairChanged) {
  const std::string ep1 = file("ep1.mkv");
  const std::string ep2 = file("ep2.mkv");
  state->current_path.set(ep2);
  std::vector<Event> sent;

  const Neighbors first{ep1, std::nullopt};
  EXPECT_EQ(rescan_neighbors(*state), first);
  sent.push_back(neighbors_event(first));
  EXPECT_EQ(rescan_neighbors(*state), first);  // the same pair: nothing new is sent
  EXPECT_EQ(app->events(), sent);

  const std::string ep3 = file("ep3.mkv");  // an edit wrote a new file into the folder
  const Neighbors second{ep1, ep3};
  EXPECT_EQ(rescan_neighbors(*state), second);
  sent.push_back(neighbors_event(second));
  EXPECT_EQ(app->events(), sent);

  fs::rename(dir / "ep3.mkv", dir / "ep4.mkv");  // only a path changed
  const Neighbors third{ep1, path("ep4.mkv")};
  EXPECT_EQ(rescan_neighbors(*state), third);
  sent.push_back(neighbors_event(third));

  fs::remove(dir / "ep2.mkv");  // the current file is gone: no neighbours
  EXPECT_EQ(rescan_neighbors(*state), Neighbors{});
  sent.push_back(neighbors_event(Neighbors{}));
  EXPECT_EQ(state->neighbors.copy(), Neighbors{});
  EXPECT_EQ(app->events(), sent);
}

TEST(NeighborEvents, PayloadsAndNothingBeforeTheApplicationHandle) {
  auto state = new_player_state(error("no engine in these tests"), {}, testing::unusable_folder(),
                                Settings{});
  const Neighbors n{"/v/a\xff.mkv", std::nullopt};
  emit_notice(*state, "dropped");
  emit_neighbors(*state, n);

  auto app = std::make_shared<RecordingApp>();
  state->app.set(app);
  emit_notice(*state, "Can't seek \"here\"\nyet");
  emit_neighbors(*state, n);
  const std::vector<Event> expected = {
      {"player://notice", "\"Can't seek \\\"here\\\"\\nyet\""},
      {"player://neighbors", "{\"prev\":\"/v/a\xEF\xBF\xBD.mkv\",\"next\":null}"},
  };
  EXPECT_EQ(app->events(), expected);
}

}  // namespace
}  // namespace zuvan
