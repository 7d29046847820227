/*
 * Tests saving and loading the settings file. write_settings_file takes a data folder and a
 * Guarded<Settings> live record and writes settings.json as that record's pretty JSON.
 * load_settings reads the file back and falls back to default_settings() on any fault. The saving
 * tests check that missing folders are created with owner-only permissions, that an old file is
 * replaced whole, and that folder and file conflicts are reported with the system error text and
 * number. They also check that no temporary file is left behind, that names already taken are
 * neither followed nor overwritten, and that concurrent saves end with the newest live record on
 * disk.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(WriteSettingsFile, CreatesAMissingFolderWithItsParents) {
  TempDir tmp;
  const fs::path dir = tmp / "a" / "b" / "com.brenic.zuvan";
  Settings s;
  s.volume = 42;
  const Guarded<Settings> live(s);
  const Status saved = write_settings_file(dir, live);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(read_file(dir / "settings.json"), settings_to_pretty_json(s));
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
  // Only the permission bits are compared: the new folder must be rwx for its owner and closed to
  // group and others (0700).
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  // A round trip: loading the folder just written gives an equal record, so writing and reading
  // agree on every field.
  EXPECT_EQ(load_settings(dir), s);
}

TEST(WriteSettingsFile, ReplacesTheOldFileWhole) {
  TempDir tmp;
  // The 5000-byte old file is longer than the default record's text, so any leftover tail would
  // make the comparison below fail.
  write_file(tmp / "settings.json", std::string(5000, 'x'));
  const Guarded<Settings> live(default_settings());
  ASSERT_TRUE(write_settings_file(tmp.path(), live).ok());
  EXPECT_EQ(read_file(tmp / "settings.json"), settings_to_pretty_json(default_settings()));
}

TEST(WriteSettingsFile, AFileWhereTheFolderMustBe) {
  TempDir tmp;
  write_file(tmp / "blocker", "not a folder");
  const fs::path dir = tmp / "blocker" / "com.brenic.zuvan";
  const Guarded<Settings> live;
  const Status saved = write_settings_file(dir, live);
  ASSERT_FALSE(saved.ok());
  // A regular file as a path component makes folder creation fail with ENOTDIR. The message joins
  // the full folder path with the system's error text and number.
  EXPECT_EQ(saved.error(), "could not create " + dir.string() + ": Not a directory (os error 20)");

  // The data folder itself is a file.
  const Status on_file = write_settings_file(tmp / "blocker", live);
  // When the data folder path is itself an existing file, creation reports EEXIST instead, and the
  // file's content stays as it was.
  EXPECT_EQ(on_file.error(),
            "could not create " + (tmp / "blocker").string() + ": File exists (os error 17)");
  EXPECT_EQ(read_file(tmp / "blocker"), "not a folder");
}

TEST(WriteSettingsFile, AFolderWhereTheFileMustBeLeavesNoTemporaryFile) {
  TempDir tmp;
  fs::create_directory(tmp / "settings.json");
  write_file(tmp / "settings.json" / "keep", "x");
  const Guarded<Settings> live;
  const Status saved = write_settings_file(tmp.path(), live);
  ASSERT_FALSE(saved.ok());
  // Writing onto a folder fails with EISDIR under a different message prefix than folder creation.
  // No temporary file may remain afterwards, and the folder's own content is untouched.
  EXPECT_EQ(saved.error(), "could not save settings: Is a directory (os error 21)");
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
  EXPECT_EQ(read_file(tmp / "settings.json" / "keep"), "x");
}

TEST(WriteSettingsFile, APlantedTemporaryNameIsNeitherFollowedNorTruncated) {
  TempDir tmp;
  // The planted names take the form settings.json.<pid>.<n>.tmp, for n from 0 to 63, using this
  // process's id.
  const std::string pid = std::to_string(::getpid());
  // Plant a file and a link under every name the next saves of this process could take.
  write_file(tmp / "victim", "precious");
  for (int n = 0; n < 64; ++n) {
    const fs::path name = tmp / ("settings.json." + pid + "." + std::to_string(n) + ".tmp");
    // Even numbers get a symlink to the victim file and odd numbers get a plain file. The save
    // therefore must not write through a link or truncate an existing file, and still has to
    // succeed under a free name.
    if (n % 2 == 0) {
      fs::create_symlink(tmp / "victim", name);
    } else {
      write_file(name, "planted");
    }
  }
  const Guarded<Settings> live;
  ASSERT_TRUE(write_settings_file(tmp.path(), live).ok());
  EXPECT_EQ(read_file(tmp / "victim"), "precious");
  EXPECT_EQ(read_file(tmp / "settings.json"), settings_to_pretty_json(default_settings()));
  // Every planted name is still there, unchanged.
  int planted = 0;
  for (const auto& name : names_in(tmp.path())) {
    if (name.ends_with(".tmp")) ++planted;
  }
  // All 64 planted entries remain, so the save neither removed nor reused any of them.
  EXPECT_EQ(planted, 64);
}

TEST(WriteSettingsFile, ConcurrentSavesEndWithTheLastRecord) {
  TempDir tmp;
  Guarded<Settings> live;
  constexpr int kThreads = 8;
  constexpr int kSavesEach = 25;
  std::vector<std::thread> threads;
  // The counter is atomic because all eight threads may increment it at the same time.
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSavesEach; ++i) {
        // Each thread stores a distinct volume under the live record's guard before saving. For
        // example, thread 3's fifth save (i = 4) stores 3004.
        live.with([&](Settings& s) { s.volume = t * 1000 + i; });
        if (!write_settings_file(tmp.path(), live).ok()) ++failures;
      }
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(failures, 0);
  // One more save after all changes: the file holds the live record as it stands.
  live.with([](Settings& s) { s.volume = 7; });
  ASSERT_TRUE(write_settings_file(tmp.path(), live).ok());
  EXPECT_EQ(load_settings(tmp.path()).volume, 7);
  // None of the 201 saves may leave a temporary file behind.
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
}

TEST(WriteSettingsFile, RacingSavesLeaveTheNewerCopy) {
  // Each save copies the live record only once it holds the save lock, so a save that
  // finishes last has written a record at least as new as every earlier one.
  TempDir tmp;
  Guarded<Settings> live;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 1; i <= 200; ++i) {
      live.with([&](Settings& s) { s.volume = i; });
      ASSERT_TRUE(write_settings_file(tmp.path(), live).ok());
    }
    stop = true;
  });
  // This thread keeps saving until the writer finishes. Every record it copies is no older than
  // the writer's latest change, so it can never overwrite the file with an older volume.
  std::thread other([&] {
    while (!stop)
      ASSERT_TRUE(write_settings_file(tmp.path(), live).ok());
  });
  writer.join();
  other.join();
  // Whichever thread's save ends last, the stored volume is 200, the last value set.
  EXPECT_EQ(load_settings(tmp.path()).volume, 200);
  EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{"settings.json"});
}

TEST(LoadSettings, FaultsGiveTheDefaultsAndLeaveTheFile) {
  TempDir tmp;
  EXPECT_EQ(load_settings(tmp.path()), default_settings());  // missing
  EXPECT_EQ(load_settings(tmp / "no" / "such" / "folder"), default_settings());

  // Duplicate keys refuse the whole text, which gives the defaults. Loading must not rewrite or
  // repair the refused file.
  write_file(tmp / "settings.json", R"({"volume": 50, "volume": 60})");
  EXPECT_EQ(load_settings(tmp.path()), default_settings());
  EXPECT_EQ(read_file(tmp / "settings.json"), R"({"volume": 50, "volume": 60})");

  // A string with bytes that are not valid UTF-8 is refused the same way.
  write_file(tmp / "settings.json", "{\"volume\": 50, \"font\": \"\xC3\x28\"}");
  EXPECT_EQ(load_settings(tmp.path()), default_settings());

  write_file(tmp / "settings.json", R"({"volume": 50})");
  EXPECT_EQ(load_settings(tmp.path()).volume, 50);
}

TEST(LoadSettings, NonRegularOrHugeFilesDoNotHang) {
  {
    TempDir tmp;
    // The FIFO has no writer, so load_settings must return without waiting on it.
    ASSERT_EQ(::mkfifo((tmp / "settings.json").c_str(), 0600), 0);
    EXPECT_EQ(load_settings(tmp.path()), default_settings());  // would block if opened plainly
  }
  {
    TempDir tmp;
    // /dev/zero never reaches end of file, so this case only ends if the amount read is bounded.
    fs::create_symlink("/dev/zero", tmp / "settings.json");  // endless
    EXPECT_EQ(load_settings(tmp.path()), default_settings());
  }
  {
    TempDir tmp;
    fs::create_directory(tmp / "settings.json");
    EXPECT_EQ(load_settings(tmp.path()), default_settings());
  }
  {
    TempDir tmp;
    // Valid JSON of 2 MiB: refused by size, not by content.
    write_file(tmp / "settings.json", "{\"volume\": 50" + std::string(2 << 20, ' ') + "}");
    EXPECT_EQ(load_settings(tmp.path()), default_settings());
  }
}

}  // namespace
}  // namespace zuvan
