// Saves under faults, through zuvan-headless with the real ffmpeg, ffprobe and playback engine:
// a disk that fills, a source that changes in the middle of a save, a program killed during a
// save, a source name near the file system's limit, and a cancel while the checks probe. Where
// a test must hold a tool at a given moment, the program runs from a copy whose "cut-tool"
// folder holds a script that waits, then runs the real tool.
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/identity.h"
#include "core/utf8.h"
#include "editor/jobs/edit_job.h"
#include "support/edit_media.h"
#include "support/edit_saves.h"
#include "support/full_disk.h"
#include "support/headless.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Names = std::vector<std::string>;
using testing::answer_text;
using testing::run_save;
using testing::text;

std::string request(const fs::path& path, const std::string& kind, const std::string& more = "") {
  return R"({"path":)" + text(path) + R"(,"kind":")" + kind + "\"" +
         (more.empty() ? "" : "," + more) + "}";
}

// Whether a process has ended (gone, or dead and not yet reaped).
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

pid_t pid_in(const fs::path& file) {
  return static_cast<pid_t>(std::atoi(testing::read_file(file).c_str()));
}

// A tool script that counts its runs in `dir` and, at run `hold_at`, writes its process id to
// "held" and waits until "go" exists; then it becomes the real tool.
std::string holding_tool(const fs::path& dir, const std::string& tool, int hold_at) {
  const std::string d = "'" + dir.string() + "'";
  return "#!/bin/sh\nn=$(( $(cat " + d + "/runs 2>/dev/null || echo 0) + 1 ))\necho $n > " + d +
         "/runs\nif [ $n -eq " + std::to_string(hold_at) + " ]; then echo $$ > " + d +
         "/held\n  while [ ! -e " + d + "/go ]; do sleep 0.02; done\nfi\nexec " +
         testing::real_tool(tool) + " \"$@\"\n";
}

// A tool script that adds a line "{process id} {arguments}" to "started" in `dir` for each run
// and, in each run whose arguments hold `text`, writes its process id to "held" and waits until
// "go" exists; then it becomes the real tool. A held run that reads its input on "pipe:0" (a
// join started beside its pieces, whose list comes once they are written) takes that input
// whole first, so that it is held where the real tool would begin to read. (Runs side by side
// can't be told apart by their count.)
std::string tool_holding_on(const fs::path& dir, const std::string& tool, const std::string& text) {
  const std::string d = "'" + dir.string() + "'";
  return "#!/bin/sh\necho \"$$ $*\" >> " + d + "/started\ncase \"$*\" in *'" + text +
         "'*) case \"$*\" in *pipe:0*) cat > " + d + "/input;; *) : > " + d +
         "/input;; esac\n  echo $$ > " + d + "/held\n  while [ ! -e " + d +
         "/go ]; do sleep 0.02; done\n  exec " + testing::real_tool(tool) + " \"$@\" < " + d +
         "/input;;\nesac\nexec " + testing::real_tool(tool) + " \"$@\"\n";
}

// The process id of the first run listed in "started" in `dir` whose arguments hold `text`; 0
// when there is none.
pid_t started_with(const fs::path& dir, const std::string& text) {
  std::istringstream lines(testing::read_file(dir / "started"));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(text) != std::string::npos) return static_cast<pid_t>(std::atoi(line.c_str()));
  }
  return 0;
}

class SaveFaults : public testing::SaveFolderTest {
 protected:
  void SetUp() override {
    const auto source = testing::save_clip();
    ASSERT_FALSE(source.empty());
    clip = media(source, "clip.mp4");
    fs::create_directories(tools);
  }

  // The work folders in the test's folder.
  Names work_folders() const {
    Names found;
    for (const auto& name : testing::names_in(folder)) {
      if (name.starts_with(".zuvan-edit-")) found.push_back(name);
    }
    return found;
  }

  fs::path clip;                    // the shared 30 s clip, as "clip.mp4" in the test's folder
  fs::path tools = home / "tools";  // where the tool scripts leave their marks
};

// A full disk fails every kind of save with the one sentence, and nothing is left: no result,
// no part, no work folder. Each save has a disk of its own with the room given: ffmpeg ends
// with 0 when it could not finish its file (the room of the single runs below), the engine
// ends its GIF or clip as if all went well, and a list the program writes itself gets the
// system's words; only the results read back and the texts looked at tell.
TEST_F(SaveFaults, AFullDiskFailsEveryKindAndLeavesNothing) {
  struct Save {
    std::string kind;
    std::string more;
  };
  struct Disk {
    std::size_t room_kib;
    std::vector<Save> saves;  // one after the other, each failing and leaving nothing
  };
  const Disk disks[] = {
      {700, {{"video", R"("ops":[{"type":"remove","from":5,"to":10}])"}}},
      {1000, {{"video", R"("ops":[{"type":"mute","from":5,"to":10}])"}}},
      {400, {{"audio", ""}}},
      {64,
       {{"split", R"("splitEvery":10)"},
        {"join", R"("join":[{clip}])"},
        {"gif", R"("clip":{"from":1,"to":6,"width":320,"fps":15})"},
        {"clip", R"("clip":{"from":1,"to":6,"width":320,"sound":true})"}}},
  };
  int n = 0;
  for (const auto& d : disks) {
    const auto full = home / ("full-" + std::to_string(++n));
    testing::FullDiskFolder disk(full, clip, "clip.mp4", d.room_kib << 10);
    const auto source = full / "clip.mp4";
    testing::HeadlessDriver driver(home, disk.args(), disk.options());
    int id = 1;
    for (const auto& c : d.saves) {
      std::string more = c.more;
      if (const auto at = more.find("{clip}"); at != std::string::npos) {
        more.replace(at, 6, text(source));
      }
      const std::string what = c.kind + " " + more + " (" + disk.how() + ")";
      const auto save = run_save(driver, id++, request(source, c.kind, more));
      ASSERT_EQ(save.answer, "ok: null") << what;
      EXPECT_EQ(save.state(), "failed") << what;
      EXPECT_EQ(save.error(), "The disk is full.") << what;
      EXPECT_EQ(disk.names(driver.process().pid()), Names{"clip.mp4"}) << what;
    }
    EXPECT_EQ(driver.close(), 0);
  }
}

// A save whose work record can't be written in the data folder (its disk is full, or it can't
// be made) would leave its work folder and any part it named for good if it were killed: it is
// refused before it writes anything, in words that name the data folder.
TEST_F(SaveFaults, ASaveWhoseRecordCantBeWrittenIsRefused) {
  const std::pair<std::string, std::string> saves[] = {
      {"video", R"("ops":[{"type":"remove","from":5,"to":10}])"},
      {"split", R"("splitEvery":10)"},
      {"gif", R"("clip":{"from":1,"to":3,"width":160,"fps":5})"},
  };
  const auto config = home / "config";
  const auto data = (config / kAppIdentifier).string();
  const auto refuse_all = [&](testing::HeadlessDriver& driver, const std::string& sentence,
                              const std::string& how) {
    int id = 1;
    for (const auto& [kind, more] : saves) {
      const auto save = run_save(driver, id++, request(clip, kind, more));
      ASSERT_EQ(save.answer, "ok: null") << kind << " (" << how << ")";
      EXPECT_EQ(save.state(), "failed") << kind << " (" << how << ")";
      EXPECT_EQ(save.error(), sentence) << kind << " (" << how << ")";
      EXPECT_EQ(testing::names_in(folder), Names{"clip.mp4"}) << kind << " (" << how << ")";
    }
    EXPECT_EQ(driver.close(), 0);
  };
  {
    testing::FullDiskFolder disk(config, {}, "", 0);
    testing::HeadlessDriver driver(home, disk.args(), disk.options());
    refuse_all(
        driver,
        "The disk that holds Zuvan's settings (" + data + ") is full, so the save was not started.",
        disk.how());
  }
  // A regular file where the data folder's parent must be: the folder can't be made.
  fs::remove_all(config);
  testing::write_file(config, "");
  testing::HeadlessDriver driver(home);
  refuse_all(driver,
             "Zuvan can't write to its settings folder " + data + ", so the save was not started.",
             "no data folder");
}

// The tools open the source by its path on every run: a file renamed over it, the source
// deleted or written to between two runs must not give a result made of two files.
TEST_F(SaveFaults, ASourceChangedDuringTheSaveSavesNothing) {
  const auto other = testing::small_clip();
  ASSERT_FALSE(other.empty());
  // The join of three kept stretches' pieces waits, the pieces cut from the source as it was.
  // (The join may start beside the runs that cut them, so runs can't be told apart by their
  // count.)
  const auto program =
      testing::program_with_tools(home / "program", tool_holding_on(tools, "ffmpeg", "concat"), "");
  struct Case {
    std::string change;
    std::function<void(const fs::path&)> apply;
    std::string error;
  };
  const Case cases[] = {
      {"another file renamed over it",
       [&](const fs::path& clip) {
         fs::copy_file(other, folder / "other.mp4");
         fs::rename(folder / "other.mp4", clip);
       },
       "\u201cclip.mp4\u201d was changed or replaced while it was being saved, so nothing was "
       "saved."},
      {"deleted", [](const fs::path& clip) { fs::remove(clip); },
       "\u201cclip.mp4\u201d was moved or deleted while it was being saved, so nothing was "
       "saved."},
      {"written to",
       [](const fs::path& clip) {
         std::ofstream(clip, std::ios::binary | std::ios::app) << std::string(4096, '\0');
       },
       "\u201cclip.mp4\u201d was changed or replaced while it was being saved, so nothing was "
       "saved."},
  };
  testing::HeadlessOptions options;
  options.program = program.string();
  testing::HeadlessDriver driver(home, {}, options);
  int id = 1;
  for (const auto& c : cases) {
    if (fs::exists(clip)) fs::remove(clip);
    fs::copy_file(testing::save_clip(), clip);
    for (const char* name : {"started", "input", "held", "go"})
      fs::remove(tools / name);
    driver.forget_read_lines();
    ASSERT_EQ(
        answer_text(driver.call(
            id++, "edit_export",
            R"({"request":)" +
                request(clip, "video",
                        R"("ops":[{"type":"keep","from":0,"to":6},)"
                        R"({"type":"keep","from":10,"to":16},{"type":"keep","from":20,"to":26}])") +
                "}")),
        "ok: null");
    ASSERT_TRUE(testing::wait_until([&] { return pid_in(tools / "held") > 0; }, 20s)) << c.change;
    c.apply(clip);
    testing::write_file(tools / "go", "");
    const auto save = testing::collect(driver, {});
    EXPECT_EQ(save.state(), "failed") << c.change;
    EXPECT_EQ(save.error(), c.error) << c.change;
    Names left = testing::names_in(folder);
    EXPECT_EQ(left, fs::exists(clip) ? Names{"clip.mp4"} : Names{}) << c.change;
  }
  EXPECT_EQ(driver.close(), 0);
}

// The video's folder renamed in the middle of a save: the save fails, and its work folder goes
// with it from where the folder is now, with its record.
TEST_F(SaveFaults, AFolderRenamedDuringTheSaveKeepsNoWorkFolder) {
  // The first run of each save waits until the folder was renamed.
  const auto program =
      testing::program_with_tools(home / "program", holding_tool(tools, "ffmpeg", 1), "");
  struct Case {
    std::string kind;
    std::string more;
  };
  const Case cases[] = {
      {"video", R"("ops":[{"type":"keep","from":0,"to":6},{"type":"keep","from":10,"to":16}])"},
      {"video", R"("ops":[{"type":"remove","from":5,"to":10}])"},
      {"split", R"("splitEvery":10)"},
  };
  testing::HeadlessOptions options;
  options.program = program.string();
  testing::HeadlessDriver driver(home, {}, options);
  const auto records = home / "config" / kAppIdentifier / ".edit-work";
  int id = 1;
  for (const auto& c : cases) {
    const std::string what = c.kind + " " + c.more;
    const auto sub = folder / "sub";
    const auto moved = folder / "moved";
    fs::remove_all(moved);
    fs::create_directories(sub);
    fs::copy_file(clip, sub / "v.mp4");
    for (const char* name : {"runs", "held", "go"})
      fs::remove(tools / name);
    driver.forget_read_lines();
    ASSERT_EQ(
        answer_text(driver.call(id++, "edit_export",
                                R"({"request":)" + request(sub / "v.mp4", c.kind, c.more) + "}")),
        "ok: null")
        << what;
    ASSERT_TRUE(testing::wait_until([&] { return pid_in(tools / "held") > 0; }, 20s)) << what;
    fs::rename(sub, moved);
    testing::write_file(tools / "go", "");
    const auto save = testing::collect(driver, {});
    EXPECT_EQ(save.state(), "failed") << what;
    EXPECT_EQ(save.error(),
              "\u201cv.mp4\u201d was moved or deleted while it was being saved, so nothing was "
              "saved.")
        << what;
    EXPECT_EQ(testing::names_in(moved), Names{"v.mp4"}) << what;
    EXPECT_EQ(testing::names_in(records), Names{}) << what;
  }
  EXPECT_EQ(driver.close(), 0);
}

// The video's folder made read-only while a save runs (the program runs as an ordinary user):
// the save fails with a sentence that says so, and the work folder it can't remove any more
// keeps its record, so that a start after the folder is writable again removes it.
TEST_F(SaveFaults, AFolderMadeReadOnlyDuringTheSaveIsSaidAndItsWorkFolderGoesLater) {
  const bool root = ::geteuid() == 0;
  if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root without setpriv";
  // The first run of each save waits until the folder was made read-only.
  const auto program =
      testing::program_with_tools(home / "program", holding_tool(tools, "ffmpeg", 1), "");
  testing::HeadlessOptions options;
  options.program = program.string();
  std::vector<std::string> args;
  if (root) {
    // Root writes anywhere unless it gives up overriding permissions.
    options.program = "/usr/bin/setpriv";
    args = {"--inh-caps=-dac_override,-dac_read_search",
            "--bounding-set=-dac_override,-dac_read_search", program.string()};
  }
  const auto records = home / "config" / kAppIdentifier / ".edit-work";
  struct Case {
    std::string kind;
    std::string more;
  };
  const Case cases[] = {
      {"video", R"("ops":[{"type":"remove","from":5,"to":10}])"},
      {"split", R"("splitEvery":10)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const char* name : {"runs", "held", "go"})
      fs::remove(tools / name);
    {
      testing::HeadlessDriver driver(home, args, options);
      ASSERT_EQ(answer_text(driver.call(1, "edit_export",
                                        R"({"request":)" + request(clip, c.kind, c.more) + "}")),
                "ok: null");
      ASSERT_TRUE(testing::wait_until([&] { return pid_in(tools / "held") > 0; }, 20s));
      ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
      testing::write_file(tools / "go", "");
      const auto save = testing::collect(driver, {});
      EXPECT_EQ(save.state(), "failed");
      EXPECT_EQ(save.error(), "The folder " + folder.string() +
                                  " can no longer be written to, so nothing was saved.");
      // Emptied, but it can't go: its record stays, also after the end.
      const auto left = work_folders();
      ASSERT_EQ(left.size(), 1u);
      EXPECT_TRUE(fs::is_empty(folder / left.front()));
      EXPECT_EQ(driver.close(), 0);
      EXPECT_EQ(work_folders(), left);
      EXPECT_EQ(testing::names_in(records), Names{left.front().substr(12)});
      // A start while the folder is still read-only can't remove it: the record stays.
      testing::HeadlessDriver early(home, args, options);
      EXPECT_EQ(answer_text(early.call(1, "edit_cancel")), "ok: null");
      EXPECT_EQ(work_folders(), left);
      EXPECT_EQ(testing::names_in(records), Names{left.front().substr(12)});
      EXPECT_EQ(early.close(), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    testing::HeadlessDriver next(home, args, options);
    EXPECT_EQ(answer_text(next.call(1, "edit_cancel")), "ok: null");
    EXPECT_EQ(work_folders(), Names{});
    EXPECT_EQ(testing::names_in(records), Names{});
    EXPECT_EQ(testing::names_in(folder), Names{"clip.mp4"});
    EXPECT_EQ(next.close(), 0);
  }
}

// The video's folder turned read-only (a disk remounted read-only) while the engine makes a GIF
// or a clip: its writes fail and it makes nothing, which the save says as the other saves do,
// in the folder's words. The program runs in a mount namespace of its own, where the folder is
// a mount of its own that a shell beside the program remounts read-only on the test's word.
TEST_F(SaveFaults, AFolderTurnedReadOnlyDuringAGifOrClipIsSaid) {
  const std::string how = testing::FullDiskFolder::mount_command();
  if (how.empty()) GTEST_SKIP() << "no mount namespace can be made here";
  const std::pair<std::string, std::string> saves[] = {
      {"gif", R"("clip":{"from":1,"to":25,"width":320,"fps":15})"},
      {"clip", R"("clip":{"from":1,"to":25,"width":320,"sound":true})"},
  };
  int n = 0;
  for (const auto& [kind, more] : saves) {
    const auto turn = tools / ("read-only-" + std::to_string(++n));
    const auto turned = tools / ("turned-" + std::to_string(n));
    testing::HeadlessOptions options;
    options.program = "/usr/bin/unshare";
    std::vector<std::string> args =
        how == "root" ? std::vector<std::string>{"-m"} : std::vector<std::string>{"-U", "-r", "-m"};
    args.insert(args.end(),
                {"/bin/sh", "-c",
                 R"(mount --bind "$1" "$1" || exit 1
( while [ ! -e "$2" ]; do kill -0 $$ 2>/dev/null || exit 0; sleep 0.02; done
  mount -o remount,ro,bind "$1" && : > "$3" ) &
exec "$4")",
                 "sh", folder.string(), turn.string(), turned.string(), ZUVAN_HEADLESS});
    testing::HeadlessDriver driver(home, args, options);
    ASSERT_EQ(answer_text(driver.call(1, "edit_export",
                                      R"({"request":)" + request(clip, kind, more) + "}")),
              "ok: null")
        << kind;
    // As soon as the save has its work folder beside the video.
    ASSERT_TRUE(testing::wait_until([&] { return work_folders().size() == 1; }, 60s)) << kind;
    testing::write_file(turn, "");
    ASSERT_TRUE(testing::wait_until([&] { return fs::exists(turned); }, 60s)) << kind;
    const auto save = testing::collect(driver, {});
    EXPECT_EQ(save.state(), "failed") << kind;
    EXPECT_EQ(save.error(), "The folder " + folder.string() +
                                " can no longer be written to, so nothing was saved.")
        << kind;
    EXPECT_EQ(driver.close(), 0);
    // The work folder that could not be removed goes at the next start, in the test's view, where
    // the folder can be written to.
    testing::HeadlessDriver next(home);
    EXPECT_EQ(answer_text(next.call(1, "edit_cancel")), "ok: null");
    EXPECT_EQ(testing::names_in(folder), Names{"clip.mp4"}) << kind;
    EXPECT_EQ(next.close(), 0);
  }
}

// The program killed in the middle of a save: its editing tool ends with it at once, and the
// next start removes the work folder it left, but never the folder of a save that still runs
// in another process, nor a folder that is not a work folder of the program.
TEST_F(SaveFaults, AKilledSaveLeavesNoToolAndItsFolderGoesAtTheNextStart) {
  // Every first run waits until the test lets it go.
  const auto program =
      testing::program_with_tools(home / "program", holding_tool(tools, "ffmpeg", 1), "");
  testing::HeadlessOptions options;
  options.program = program.string();
  const std::string save_request =
      R"({"request":)" + request(clip, "video", R"("ops":[{"type":"mute","from":1,"to":2}])") + "}";
  const auto start_held_save = [&](testing::HeadlessDriver& driver) {
    for (const char* name : {"runs", "held"})
      fs::remove(tools / name);
    driver.forget_read_lines();
    EXPECT_EQ(answer_text(driver.call(2, "edit_export", save_request)), "ok: null");
    EXPECT_TRUE(testing::wait_until([&] { return pid_in(tools / "held") > 0; }, 20s));
    return pid_in(tools / "held");
  };
  // Neither a work folder of the program nor one of its records: never removed.
  fs::create_directories(folder / ".zuvan-edit-1-1");
  const Names foreign{".zuvan-edit-1-1"};

  auto killed =
      std::make_unique<testing::HeadlessDriver>(home, std::vector<std::string>{}, options);
  const pid_t tool = start_held_save(*killed);
  ASSERT_GT(tool, 0);
  const auto left = work_folders();
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(::kill(killed->process().pid(), SIGKILL), 0);
  const auto at = Clock::now();
  EXPECT_TRUE(testing::wait_until([&] { return ended(tool); }, 10s))
      << "the tool outlived the program";
  EXPECT_LT(Clock::now() - at, 1s);
  killed.reset();
  EXPECT_EQ(work_folders(), left);  // nothing removes it until the next start

  // The next start removes it before it answers; then it runs a save of its own, whose folder
  // a start of another process leaves alone.
  testing::HeadlessDriver running(home, {}, options);
  EXPECT_EQ(answer_text(running.call(1, "edit_cancel")), "ok: null");
  EXPECT_EQ(work_folders(), foreign);
  start_held_save(running);
  const Names both = work_folders();
  ASSERT_EQ(both.size(), 2u);
  testing::HeadlessDriver next(home, {}, options);
  EXPECT_EQ(answer_text(next.call(1, "edit_cancel")), "ok: null");
  EXPECT_EQ(work_folders(), both);
  testing::write_file(tools / "go", "");
  EXPECT_EQ(testing::collect(running, {}).state(), "done");
  EXPECT_EQ(work_folders(), foreign);
  EXPECT_EQ(running.close(), 0);
  EXPECT_EQ(next.close(), 0);
}

// A save of several stretches starts the join of its pieces beside the runs that cut them, where
// the machine runs more tools at once than they take: the join waits for its list while a piece
// is still cut, and joins them once they are all written. A cancel then ends the waiting join
// with the rest, and nothing of the save is left.
TEST_F(SaveFaults, TheJoinWaitsBesideItsPiecesAndACancelEndsItThere) {
  if (std::thread::hardware_concurrency() <= EditJob::kBesideTools + 1) {
    GTEST_SKIP() << "too few cores for a tool beside the pieces' runs";
  }
  // The run that cuts the second piece waits until the test lets it go.
  const auto program = testing::program_with_tools(
      home / "program", tool_holding_on(tools, "ffmpeg", "piece-1."), "");
  testing::HeadlessOptions options;
  options.program = program.string();
  testing::HeadlessDriver driver(home, {}, options);
  const std::string keep_three =
      request(clip, "video",
              R"("ops":[{"type":"keep","from":0,"to":6},{"type":"keep","from":10,"to":16},)"
              R"({"type":"keep","from":20,"to":26}])");
  int id = 1;
  for (const bool cancel : {false, true}) {
    for (const char* name : {"started", "held", "go"})
      fs::remove(tools / name);
    driver.forget_read_lines();
    ASSERT_EQ(answer_text(driver.call(id++, "edit_export", R"({"request":)" + keep_three + "}")),
              "ok: null");
    ASSERT_TRUE(testing::wait_until([&] { return pid_in(tools / "held") > 0; }, 20s));
    const pid_t piece = pid_in(tools / "held");
    // The join reads its list on its standard input.
    ASSERT_TRUE(testing::wait_until([&] { return started_with(tools, "pipe:0") > 0; }, 20s))
        << "no join started while a piece was cut";
    const pid_t join = started_with(tools, "pipe:0");
    EXPECT_FALSE(ended(piece));
    if (!cancel) {
      testing::write_file(tools / "go", "");
      const auto save = testing::collect(driver, {});
      EXPECT_EQ(save.state(), "done") << save.error();
      EXPECT_EQ(testing::names_in(folder), (Names{"clip (edited).mp4", "clip.mp4"}));
      EXPECT_NEAR(testing::duration_of(folder / "clip (edited).mp4"), 18, 0.2);
      fs::remove(folder / "clip (edited).mp4");
      continue;
    }
    EXPECT_EQ(answer_text(driver.call(id++, "edit_cancel")), "ok: null");
    EXPECT_EQ(testing::collect(driver, {}).state(), "cancelled");
    EXPECT_TRUE(testing::wait_until([&] { return ended(join) && ended(piece); }, 20s));
    EXPECT_EQ(testing::names_in(folder), Names{"clip.mp4"});
  }
  EXPECT_EQ(driver.close(), 0);
}

// The program closed while the engine makes a GIF or a clip: the engine ends its run before it
// stops, which may take longer than the close waits (here it never ends: the engine library
// beside the program is the recording stand-in, which never reports the end of a run). The
// close ends the save and removes its work folder and record at once.
TEST_F(SaveFaults, AClosedProgramLeavesNothingOfAGifOrClipSave) {
  const auto program = testing::program_with_tools(home / "program", "", "");
  fs::copy_file(FAKE_MPV_RECORDING, home / "program" / "libmpv.so.2");
  testing::HeadlessOptions options;
  options.program = program.string();
  const auto records = home / "config" / kAppIdentifier / ".edit-work";
  for (const std::string kind : {"gif", "clip"}) {
    testing::HeadlessDriver driver(home, {}, options);
    ASSERT_EQ(
        answer_text(driver.call(
            1, "edit_export",
            R"({"request":)" +
                request(clip, kind, R"("clip":{"from":1,"to":6,"width":320,"fps":15})") + "}")),
        "ok: null")
        << kind;
    ASSERT_TRUE(testing::wait_until([&] { return work_folders().size() == 1; }, 20s)) << kind;
    EXPECT_EQ(driver.close(), 0) << kind;
    EXPECT_EQ(work_folders(), Names{}) << kind;
    EXPECT_EQ(testing::names_in(records), Names{}) << kind;
  }
}

// A source name of 250 bytes: each result's name is cut to fit the file system (255 bytes),
// between two characters, keeping its label and extension.
TEST_F(SaveFaults, ALongSourceNameGivesNamesThatFit) {
  const auto source = testing::ten_second_keys_clip();
  ASSERT_FALSE(source.empty());
  std::string stem;
  while (stem.size() < 246)
    stem += "\u00e9";  // two bytes each
  const auto named = media(source, stem + ".mp4");
  ASSERT_EQ(named.filename().string().size(), 250u);
  struct Case {
    std::string request;
    std::vector<std::string> suffixes;  // of the results' names, in order
  };
  const Case cases[] = {
      {request(named, "video", R"("ops":[{"type":"remove","from":0,"to":10}])"), {" (edited).mp4"}},
      {request(named, "video", R"("ops":[{"type":"remove","from":0,"to":10}])"),
       {" (edited 2).mp4"}},
      {request(named, "split", R"("splitAt":[20])"), {" (part 1).mp4", " (part 2).mp4"}},
      {request(named, "gif", R"("clip":{"from":1,"to":2,"width":160,"fps":5})"),
       {" (GIF 00-00-01).gif"}},
  };
  testing::HeadlessDriver driver(home);
  int id = 1;
  for (const auto& c : cases) {
    const auto save = run_save(driver, id++, c.request);
    ASSERT_EQ(save.state(), "done") << c.request << ": " << save.answer << save.error();
    const auto outputs = save.list("outputs");
    ASSERT_EQ(outputs.size(), c.suffixes.size());
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      const std::string name = fs::path(outputs[i]).filename().string();
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_TRUE(utf8::is_valid(name)) << name;
      EXPECT_TRUE(name.ends_with(c.suffixes[i])) << name;
      EXPECT_TRUE(stem.starts_with(name.substr(0, name.size() - c.suffixes[i].size()))) << name;
      EXPECT_TRUE(fs::exists(outputs[i])) << name;
    }
  }
  EXPECT_EQ(driver.close(), 0);
}

// While the checks of a save probe its files (a join of many, a slow disk), the save has its
// place but no lock: a cancel is answered within 100 ms and stops the probe, and the page heard
// of the save before the probe began. Only the cancel's answer is timed; a busy machine may
// hold up one answer by itself, so the fastest of three saves counts, while a cancel that
// waits for the probe would miss the bound every time (the probe never ends by itself).
TEST_F(SaveFaults, ACancelIsAnsweredAtOnceWhileTheChecksProbe) {
  // An ffprobe that never answers.
  const auto program = testing::program_with_tools(
      home / "program", "",
      "#!/bin/sh\necho $$ > '" + (tools / "held").string() + "'\nexec sleep 3600\n");
  testing::HeadlessOptions options;
  options.program = program.string();
  // A probe read in the program's own process can't be held; one by ffprobe (where FFmpeg's
  // library does not load) can.
  options.env = {"ZUVAN_EDIT_BY_TOOLS=1"};
  testing::HeadlessDriver driver(home, {}, options);
  auto fastest = Clock::duration::max();
  for (int id = 1; id < 30 && fastest >= 100ms; id += 10) {
    fs::remove(tools / "held");
    driver.forget_read_lines();
    driver.send(id, "edit_export", R"({"request":)" + request(clip, "video") + "}");
    const auto first = driver.event("player://edit");
    ASSERT_TRUE(first);
    EXPECT_EQ(json::to_json(*first), R"({"state":"running","kind":"video","progress":-1.0})");
    ASSERT_TRUE(testing::wait_until([&] { return pid_in(tools / "held") > 0; }, 20s));
    const pid_t probe = pid_in(tools / "held");
    // Another save is refused at once, and the cancel is answered while the probe still runs.
    EXPECT_EQ(answer_text(driver.call(id + 1, "edit_export",
                                      R"({"request":)" + request(clip, "audio") + "}")),
              "err: Another save is still running. Wait for it, or cancel it.");
    ASSERT_FALSE(ended(probe));
    const auto sent = Clock::now();
    EXPECT_EQ(answer_text(driver.call(id + 2, "edit_cancel")), "ok: null");
    fastest = std::min(fastest, Clock::now() - sent);
    EXPECT_EQ(answer_text(driver.answer(id)), "ok: null");
    const auto final = driver.event("player://edit");
    ASSERT_TRUE(final);
    EXPECT_EQ(json::to_json(*final), R"({"state":"cancelled","kind":"video","progress":0.0})");
    EXPECT_TRUE(testing::wait_until([&] { return ended(probe); }, 20s));
    EXPECT_EQ(testing::names_in(folder), Names{"clip.mp4"});
    ::kill(probe, SIGKILL);
  }
  EXPECT_LT(fastest, 100ms);
  EXPECT_EQ(driver.close(), 0);
}

// A split whose parts are being named meets a fault from outside, forced through the name_fault
// library right after a given part took its name.
class PartNaming : public SaveFaults {
 protected:
  testing::HeadlessOptions faulty(const std::string& fault, int at) const {
    testing::HeadlessOptions options;
    options.env = {"LD_PRELOAD=" + std::string(NAME_FAULT_PRELOAD), "ZUVAN_NAME_FAULT=" + fault,
                   "ZUVAN_NAME_FAULT_AT=" + std::to_string(at),
                   "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    return options;
  }
  std::string part(const std::string& name) const { return (folder / name).string(); }
  // Each of three parts of 10 s.
  void expect_parts(const Names& outputs) const {
    ASSERT_EQ(outputs.size(), 3u);
    for (const auto& output : outputs)
      EXPECT_NEAR(testing::duration_of(output), 10, 0.2) << output;
  }

  const fs::path records = home / "config" / kAppIdentifier / ".edit-work";
  // Three parts (`clip` is set up after the members).
  std::string split() const { return request(clip, "split", R"("splitEvery":10)"); }
  const Names second_set{part("clip (2, part 1).mp4"), part("clip (2, part 2).mp4"),
                         part("clip (2, part 3).mp4")};
  const std::string taken_note =
      "Other files took the parts' names while they were being saved, so the parts have the "
      "next free names.";
  // The clip has chapters, which no part keeps.
  const std::string no_chapters_note = "This file's chapters aren't kept in the parts.";
};

// Another program takes a later name of the set as the first part takes its own: the whole
// set takes the next free names, which the save says, and nothing of the first set stays.
TEST_F(PartNaming, ANameTakenOnTheWayGivesTheWholeSetTheNextNames) {
  testing::HeadlessDriver driver(home, {}, faulty(part("clip (part 3).mp4"), 1));
  const auto save = run_save(driver, 1, split());
  ASSERT_EQ(save.state(), "done") << save.answer << save.error();
  EXPECT_EQ(save.list("outputs"), second_set);
  EXPECT_EQ(save.list("notes"), (Names{no_chapters_note, taken_note}));
  expect_parts(save.list("outputs"));
  EXPECT_EQ(testing::names_in(folder),
            (Names{"clip (2, part 1).mp4", "clip (2, part 2).mp4", "clip (2, part 3).mp4",
                   "clip (part 3).mp4", "clip.mp4"}));
  EXPECT_EQ(testing::names_in(records), Names{});
  EXPECT_EQ(driver.close(), 0);
}

// Two programs split the same video at once: the second names its parts while the first, which
// chose the same names, is about to name its first part. Both save their parts, each under a
// set of names of its own.
TEST_F(PartNaming, TwoProgramsSplittingOneVideoAtOnceBothSaveTheirParts) {
  const auto go = home / "go";
  testing::HeadlessDriver first(home, {}, faulty("wait:" + go.string(), 1));
  ASSERT_EQ(answer_text(first.call(1, "edit_export", R"({"request":)" + split() + "}")),
            "ok: null");
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(home / "go.held"); }, 60s));
  testing::HeadlessDriver second(home);
  const auto earlier = run_save(second, 1, split());
  testing::write_file(go, "");
  const auto later = testing::collect(first, {});
  ASSERT_EQ(earlier.state(), "done") << earlier.error();
  ASSERT_EQ(later.state(), "done") << later.error();
  EXPECT_EQ(earlier.list("outputs"), (Names{part("clip (part 1).mp4"), part("clip (part 2).mp4"),
                                            part("clip (part 3).mp4")}));
  EXPECT_EQ(later.list("outputs"), second_set);
  EXPECT_EQ(later.list("notes"), (Names{no_chapters_note, taken_note}));
  expect_parts(earlier.list("outputs"));
  expect_parts(later.list("outputs"));
  EXPECT_EQ(testing::names_in(folder).size(), 7u);
  EXPECT_EQ(testing::names_in(records), Names{});
  EXPECT_EQ(first.close(), 0);
  EXPECT_EQ(second.close(), 0);
}

// The program killed after two of three parts took their names: the next start removes those
// two, which the work record lists, and the work folder with the third.
TEST_F(PartNaming, AKillOnTheWayLeavesNoPartAfterTheNextStart) {
  {
    testing::HeadlessDriver killed(home, {}, faulty("kill", 2));
    EXPECT_EQ(answer_text(killed.call(1, "edit_export", R"({"request":)" + split() + "}")),
              "ok: null");
    ASSERT_TRUE(killed.process().wait(testing::kStuckLimit).has_value());
    EXPECT_EQ(testing::names_in(folder).size(), 4u);  // two parts, the work folder, the video
    EXPECT_EQ(testing::names_in(records).size(), 1u);
  }
  testing::HeadlessDriver next(home);
  EXPECT_EQ(answer_text(next.call(1, "edit_cancel")), "ok: null");
  EXPECT_EQ(testing::names_in(folder), Names{"clip.mp4"});
  EXPECT_EQ(testing::names_in(records), Names{});
  EXPECT_EQ(next.close(), 0);
}

// The folder of the video deleted while a save runs, as `rm -r` deletes it: the save's work
// folder first (its files, then the folder), the video only after a step met the loss. The save
// says that the video was moved or deleted, never what the tool, its check or the program's own
// list writing or moves met, nor a work folder's path: whether the work folder itself was gone
// by then, or only its files (`rm -r` caught in the middle, the video still there).
TEST_F(SaveFaults, AFolderDeletedDuringTheSaveIsSaidInWords) {
  struct Case {
    std::string kind;
    std::string more;
    std::string tool;     // held on the runs whose arguments hold `hold_on` until the work folder
    std::string hold_on;  // was deleted; none: the naming of the first part (name_fault library)
    bool files_only;      // its files deleted, not the folder
  };
  const std::string pieces =
      R"("ops":[{"type":"keep","from":0,"to":6},{"type":"keep","from":10,"to":16}])";
  const std::string removal = R"("ops":[{"type":"remove","from":5,"to":10}])";
  const Case cases[] = {
      // The join of the pieces, which reads them from the work folder.
      {"video", pieces, "ffmpeg", "concat", false},
      {"video", pieces, "ffmpeg", "concat", true},
      // Every run, which writes into the work folder.
      {"video", removal, "ffmpeg", ".zuvan-edit-", false},
      {"split", R"("splitEvery":10)", "ffmpeg", ".zuvan-edit-", false},
      // The check of the result, by ffprobe (which can be held, unlike a check in the program's
      // process), and the parts' move out of the work folder.
      {"video", removal, "ffprobe", "result.mp4", true},
      {"split", R"("splitEvery":10)", "", "", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string what = c.kind + " " + c.more + " held on " + c.tool + " " + c.hold_on +
                             (c.files_only ? ", its files deleted" : "");
    const auto run_tools = home / ("tools-" + std::to_string(++n));
    fs::create_directories(run_tools);
    testing::HeadlessOptions options;
    if (c.tool.empty()) {
      options.env = {"LD_PRELOAD=" + std::string(NAME_FAULT_PRELOAD),
                     "ZUVAN_NAME_FAULT=wait:" + (run_tools / "go").string(),
                     "ZUVAN_NAME_FAULT_AT=1",
                     "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    } else {
      const std::string held = tool_holding_on(run_tools, c.tool, c.hold_on);
      options.program = testing::program_with_tools(home / ("program-" + std::to_string(n)),
                                                    c.tool == "ffmpeg" ? held : "",
                                                    c.tool == "ffprobe" ? held : "")
                            .string();
      if (c.tool == "ffprobe") options.env = {"ZUVAN_EDIT_BY_TOOLS=1"};
    }
    testing::HeadlessDriver driver(home, {}, options);
    const auto sub = folder / "sub";
    fs::create_directories(sub);
    fs::copy_file(clip, sub / "v.mp4");
    ASSERT_EQ(
        answer_text(driver.call(1, "edit_export",
                                R"({"request":)" + request(sub / "v.mp4", c.kind, c.more) + "}")),
        "ok: null")
        << what;
    ASSERT_TRUE(testing::wait_until(
        [&] { return fs::exists(run_tools / "held") || fs::exists(run_tools / "go.held"); }, 60s))
        << what;
    for (const auto& name : testing::names_in(sub)) {
      if (!name.starts_with(".zuvan-edit-")) continue;
      if (!c.files_only) fs::remove_all(sub / name);
      for (const auto& file : c.files_only ? testing::names_in(sub / name) : Names{})
        fs::remove(sub / name / file);
    }
    testing::write_file(run_tools / "go", "");
    const auto save = testing::collect(driver, {});
    EXPECT_EQ(save.state(), "failed") << what;
    EXPECT_EQ(save.error(),
              "\u201cv.mp4\u201d was moved or deleted while it was being saved, so nothing was "
              "saved.")
        << what;
    EXPECT_EQ(testing::names_in(sub), Names{"v.mp4"}) << what;
    EXPECT_EQ(driver.close(), 0);
    fs::remove_all(sub);
  }
}

// What the program holds open of the file last asked about (its descriptors in /proc): nothing
// once the answer (edit_info, edit_plan) or the save (a cut, a split) has ended, so that the
// disk it is on can be unmounted.
TEST_F(SaveFaults, AFileIsLetGoOnceItsAnswerOrSaveEnds) {
  const auto holds = [&](pid_t pid) {
    Names open;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code gone;
      const auto target = fs::read_symlink(fd.path(), gone);
      if (!gone && target.string().starts_with(folder.string())) open.push_back(target.string());
    }
    return open;
  };
  testing::HeadlessDriver driver(home);
  const pid_t pid = driver.process().pid();
  int id = 1;
  EXPECT_TRUE(driver.call(id++, "edit_info", R"({"path":)" + text(clip) + "}").find("ok"));
  EXPECT_EQ(holds(pid), Names{}) << "after edit_info";
  EXPECT_TRUE(driver
                  .call(id++, "edit_plan",
                        R"({"path":)" + text(clip) +
                            R"(,"ops":[{"type":"remove","from":5,"to":10}],"soundOnly":false})")
                  .find("ok"));
  EXPECT_EQ(holds(pid), Names{}) << "after edit_plan";
  const std::pair<std::string, std::string> saves[] = {
      {"video", R"("ops":[{"type":"remove","from":5,"to":10}])"},
      {"split", R"("splitEvery":10)"},
  };
  for (const auto& [kind, more] : saves) {
    const auto save = run_save(driver, id++, request(clip, kind, more));
    EXPECT_EQ(save.state(), "done") << kind << save.error();
    EXPECT_EQ(holds(pid), Names{}) << "after a " << kind;
  }
  EXPECT_EQ(driver.close(), 0);
}

// The page asks for a new plan at each change of the marks: a newer plan of a file stops the
// older one still running (its answer, which the page no longer waits for, is "Cancelled."),
// while a plan of another file runs on. The listings, by ffprobe here, are held until the
// newer plan has come.
TEST_F(SaveFaults, ANewerPlanOfAFileStopsTheOlderOne) {
  const auto program = testing::program_with_tools(
      home / "program", "", tool_holding_on(tools, "ffprobe", "-read_intervals"));
  testing::HeadlessOptions options;
  options.program = program.string();
  options.env = {"ZUVAN_EDIT_BY_TOOLS=1"};
  testing::HeadlessDriver driver(home, {}, options);
  const auto other = folder / "other.mp4";
  fs::copy_file(clip, other);
  const auto plan = [](const fs::path& path, double from, double to) {
    return R"({"path":)" + text(path) + R"(,"ops":[{"type":"remove","from":)" +
           std::to_string(from) + R"(,"to":)" + std::to_string(to) + R"(}],"soundOnly":false})";
  };
  // The next listing held, after the one held before (none: 0).
  const auto next_held = [&](pid_t before) {
    EXPECT_TRUE(testing::wait_until(
        [&] {
          const pid_t now = pid_in(tools / "held");
          return now > 0 && now != before;
        },
        20s));
    return pid_in(tools / "held");
  };
  int id = 10;
  for (const auto& path : {clip, other}) {
    EXPECT_EQ(
        answer_text(driver.call(id++, "edit_info", R"({"path":)" + text(path) + "}")).substr(0, 3),
        "ok:");
  }
  driver.send(2, "edit_plan", plan(other, 5, 10));
  const pid_t other_listing = next_held(0);
  driver.send(3, "edit_plan", plan(clip, 5, 10));
  const pid_t older = next_held(other_listing);
  driver.send(4, "edit_plan", plan(clip, 6, 12));
  EXPECT_EQ(answer_text(driver.answer(3)), "err: Cancelled.");
  EXPECT_TRUE(testing::wait_until([&] { return ended(older); }, 20s));
  testing::write_file(tools / "go", "");
  for (const int plan_id : {2, 4}) {
    EXPECT_EQ(answer_text(driver.answer(plan_id)).substr(0, 3), "ok:") << plan_id;
  }
  EXPECT_EQ(driver.close(), 0);
}

}  // namespace
}  // namespace zuvan
