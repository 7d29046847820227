// The record of open work folders in the data folder, and what a start removes by it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/unique_fd.h"
#include "editor/jobs/work_folder.h"
#include "editor/jobs/work_records.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// A start removes a recorded folder only when no process holds its record, and only when it
// is what the record says: a folder (not a link) named ".zuvan-edit-{pid}-{n}" as the record.
TEST(WorkRecords, AStartRemovesOnlyTheAbandonedFoldersThatAreWorkFolders) {
  testing::TempDir home;
  const auto data = home / "data";
  const auto records = data / ".edit-work";
  const auto videos = home / "videos";
  fs::create_directories(records);
  fs::create_directories(videos / "target");
  struct Case {
    std::string record;  // its file name
    std::string path;    // what it holds
    std::string folder;  // made in the videos folder ("" none; "->" a link to "target")
    bool locked;         // a running process holds the record
    bool folder_goes;
    bool record_goes;
  };
  const std::string v = videos.string() + "/";
  const Case cases[] = {
      {"900001-1", v + ".zuvan-edit-900001-1", ".zuvan-edit-900001-1", false, true, true},
      {"900001-2", v + ".zuvan-edit-900001-2", ".zuvan-edit-900001-2", true, false, false},
      {"900001-3", v + "photos", "photos", false, false, true},
      {"900001-4", v + ".zuvan-edit-900001-5", ".zuvan-edit-900001-5", false, false, true},
      {"900001-6", ".zuvan-edit-900001-6", "", false, false, true},
      {"900001-7", v + ".zuvan-edit-900001-7", "->", false, false, true},
      {"900001-8", v + ".zuvan-edit-900001-8", "", false, false, true},
      {"900001-9.new", v + ".zuvan-edit-900001-9", ".zuvan-edit-900001-9", false, false, true},
  };
  std::vector<UniqueFd> held;
  for (const auto& c : cases) {
    testing::write_file(records / c.record, c.path + "\n");
    const auto made = fs::path(c.path).filename();
    if (c.folder == "->") {
      fs::create_directory_symlink(videos / "target", videos / made);
    } else if (!c.folder.empty()) {
      fs::create_directories(videos / c.folder);
      testing::write_file(videos / c.folder / "piece-0.mkv", "x");
    }
    // Locked through an open of its own, as another process's lock would be.
    if (c.locked) {
      held.emplace_back(::open((records / c.record).c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(held.back().get(), LOCK_EX), 0);
    }
  }
  EXPECT_EQ(remove_abandoned_work_folders(data), 1);
  for (const auto& c : cases) {
    if (!c.folder.empty()) {
      const auto folder = c.folder == "->" ? videos / "target" : videos / c.folder;
      EXPECT_EQ(fs::exists(folder), !c.folder_goes) << c.record;
    }
    EXPECT_EQ(fs::exists(records / c.record), !c.record_goes) << c.record;
  }
  EXPECT_TRUE(fs::is_symlink(videos / ".zuvan-edit-900001-7"));
}

// A work folder is recorded while it exists, and the record goes with it.
TEST(WorkRecords, AWorkFolderIsRecordedUntilItIsRemoved) {
  testing::TempDir home;
  const auto data = home / "data";
  fs::create_directories(home / "videos");
  keep_work_folder_records(data);
  fs::path work_dir;
  {
    auto folder = create_work_folder((home / "videos" / "trip.mp4").string());
    ASSERT_TRUE(folder) << folder.error();
    work_dir = folder->work_dir();
    const auto name = work_dir.filename().string().substr(std::string(".zuvan-edit-").size());
    ASSERT_EQ(testing::names_in(data / ".edit-work"), std::vector<std::string>{name});
    EXPECT_EQ(testing::read_file(data / ".edit-work" / name), work_dir.string() + "\n");
    // This process holds it: a start does not touch it.
    EXPECT_EQ(remove_abandoned_work_folders(data), 0);
    EXPECT_TRUE(fs::is_directory(work_dir));
  }
  EXPECT_FALSE(fs::exists(work_dir));
  EXPECT_TRUE(testing::names_in(data / ".edit-work").empty());
  keep_work_folder_records({});
}

// The names a save's files take are listed in its record while they are taken: a start after
// the process was killed removes each name that still stands for the listed file (not one that
// another file took since), with the folder, then the record.
TEST(WorkRecords, AStartRemovesTheNamesAKilledSaveListed) {
  testing::TempDir home;
  const auto data = home / "data";
  const auto videos = home / "videos";
  fs::create_directories(videos);
  keep_work_folder_records(data);
  fs::path work_dir;
  fs::path record;
  {
    auto folder = create_work_folder((videos / "trip.mp4").string());
    ASSERT_TRUE(folder) << folder.error();
    work_dir = folder->work_dir();
    const auto name = work_dir.filename().string().substr(std::string(".zuvan-edit-").size());
    record = data / ".edit-work" / name;
    std::vector<ListedName> listed;
    for (const char* part : {"trip (part 1).mp4", "trip (part 2).mp4", "trip (part 3).mp4"}) {
      testing::write_file(videos / part, "part");
      struct stat st {};
      ASSERT_EQ(::stat((videos / part).c_str(), &st), 0);
      listed.push_back({static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino), videos / part});
    }
    ASSERT_TRUE(folder->removal()->list_names(listed));
    // Another file took the third name since: it stays. It is written while the part still
    // exists, so that it can't be given the part's freed inode number.
    testing::write_file(videos / "other", "another file");
    fs::rename(videos / "other", videos / "trip (part 3).mp4");
    // As a killed process leaves it: the record without its lock, the folder and the names.
    const int copy = ::open((home / "record").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(copy, 0);
    const std::string text = testing::read_file(record);
    ASSERT_EQ(::write(copy, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(copy);
    keep_work_folder_records({});
  }
  // The folder went with its value; the record is put back as the killed process left it.
  fs::create_directories(work_dir);
  fs::create_directories(record.parent_path());
  fs::rename(home / "record", record);
  EXPECT_EQ(remove_abandoned_work_folders(data), 1);
  EXPECT_EQ(testing::names_in(videos), std::vector<std::string>{"trip (part 3).mp4"});
  EXPECT_EQ(testing::read_file(videos / "trip (part 3).mp4"), "another file");
  EXPECT_TRUE(testing::names_in(data / ".edit-work").empty());
}

}  // namespace
}  // namespace zuvan
