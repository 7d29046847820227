// Creating a file that must be new: whole or not at all, never over a taken name.
#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(WriteNewFile, WritesANewFileAndNeverATakenName) {
  TempDir dir;
  const fs::path fresh = dir.path() / "entry";
  ASSERT_TRUE(write_new_file(fresh, "start=8.000000\n", 0600).ok());
  EXPECT_EQ(read_file(fresh), "start=8.000000\n");
  struct stat st {};
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  write_file(dir.path() / "target", "kept");
  fs::create_symlink(dir.path() / "target", dir.path() / "link");
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  struct Case {
    const char* what;
    fs::path path;
    const char* error;
  };
  const Case cases[] = {
      {"an existing file", fresh, "File exists (os error 17)"},
      {"a link to a file", dir.path() / "link", "File exists (os error 17)"},
      {"a link to nothing", dir.path() / "dangling", "File exists (os error 17)"},
      {"a missing folder", dir.path() / "gone" / "entry", "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    const Status s = write_new_file(c.path, "new", 0600);
    ASSERT_FALSE(s.ok()) << c.what;
    EXPECT_EQ(s.error(), c.error) << c.what;
  }
  EXPECT_EQ(read_file(fresh), "start=8.000000\n");
  EXPECT_EQ(read_file(dir.path() / "target"), "kept");
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{"dangling", "entry", "link", "target"}));
}

// A reader that finds the name (the engine reading a resume entry while it is put back) finds
// the whole text, never a part of it.
TEST(WriteNewFile, AReaderNeverSeesAPartOfTheFile) {
  TempDir dir;
  const std::string text(8 << 20, 'x');
  for (int round = 0; round < 8; ++round) {
    const fs::path path = dir.path() / ("entry" + std::to_string(round));
    std::atomic<bool> done{false};
    std::uintmax_t partial = 0;
    std::thread reader([&] {
      std::error_code ec;
      while (!done) {
        const auto size = fs::file_size(path, ec);
        if (!ec && size != text.size()) partial = size;
      }
    });
    const Status written = write_new_file(path, text, 0600);
    done = true;
    reader.join();
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(partial, 0u) << "a reader saw " << partial << " bytes in round " << round;
  }
}

}  // namespace
}  // namespace zuvan
