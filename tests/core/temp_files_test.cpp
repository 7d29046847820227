// Temporary files of saves: their names tell the writer's process, and the ones of processes
// that no longer run are removed.
#include "core/temp_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

TEST(TempFiles, TheNameTellsTheWriter) {
  EXPECT_EQ(temp_file_name("settings.json", 4242, 7), "settings.json.4242.7.tmp");
  EXPECT_EQ(temp_file_name(".window-state.json", 4242), ".window-state.json.4242.tmp");
  EXPECT_EQ(temp_file_owner(temp_file_name("settings.json", 31, 0), "settings.json"), 31);
  EXPECT_EQ(temp_file_owner(".window-state.json.77.tmp", ".window-state.json"), 77);
  for (const char* other :
       {"settings.json", "settings.json.tmp", "settings.json..tmp", "settings.json.12a.3.tmp",
        "settings.json.12.3.4.tmp", "settings.json.-1.tmp", "settings.json.+5.tmp",
        "settings.json.0.tmp", "settings.json.1.x.tmp", "settings.json.1.2.tmp.bak",
        "settings.jsonx.1.tmp", "other.json.1.tmp", "settings.json.99999999999.tmp"}) {
    EXPECT_FALSE(temp_file_owner(other, "settings.json")) << other;
  }
}

// The id of a process that has ended (and been reaped).
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(TempFiles, OnlyThoseOfEndedProcessesAreRemoved) {
  testing::TempDir tmp;
  const pid_t ended = ended_process();
  const std::set<std::string> stale = {temp_file_name("settings.json", ended, 3),
                                       temp_file_name(".window-state.json", ended)};
  const std::set<std::string> kept = {
      temp_file_name("settings.json", ::getpid(), 0),  // this process: a save under way
      temp_file_name("settings.json", 1, 0),           // a running process of another user
      "settings.json",
      "notes.txt." + std::to_string(ended) + ".tmp",  // not a file that saves write
  };
  for (const auto& name : stale)
    testing::write_file(tmp / name, "{");
  for (const auto& name : kept)
    testing::write_file(tmp / name, "{");
  // A folder is never removed, whatever its name.
  fs::create_directory(tmp / temp_file_name("settings.json", ended, 4));

  EXPECT_EQ(remove_stale_temp_files(tmp.path(), {"settings.json", ".window-state.json"}), 2);
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.path()))
    left.insert(entry.path().filename().string());
  std::set<std::string> expected = kept;
  expected.insert(temp_file_name("settings.json", ended, 4));
  EXPECT_EQ(left, expected);
  EXPECT_EQ(remove_stale_temp_files(tmp / "missing", {"settings.json"}), 0);
}

}  // namespace
}  // namespace zuvan
