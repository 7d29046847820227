#include "app/start_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

TEST(FileFromArgs, TheFirstArgumentThatNamesARegularFile) {
  testing::TempDir tmp;
  testing::write_file(tmp / "clip.mp4", "x");
  testing::write_file(tmp / "-dash.mp4", "x");
  fs::create_directory(tmp / "folder.mp4");
  fs::create_symlink(tmp / "clip.mp4", tmp / "link.mp4");
  fs::create_symlink(tmp / "missing.mp4", tmp / "dangling.mp4");
  ASSERT_EQ(::mkfifo((tmp / "fifo.mp4").c_str(), 0600), 0);
  testing::write_file(tmp / "caf\xE9.mp4", "x");  // not UTF-8

  const std::string dir = tmp.path().string();
  struct Case {
    std::vector<std::string> args;
    std::filesystem::path working;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {{"zuvan"}, dir, std::nullopt},
      {{"zuvan", dir + "/clip.mp4"}, "/", dir + "/clip.mp4"},
      {{"zuvan", "clip.mp4"}, dir, dir + "/clip.mp4"},               // relative: joined
      {{"zuvan", "-dash.mp4", "clip.mp4"}, dir, dir + "/clip.mp4"},  // options skipped
      {{"zuvan", "folder.mp4", "fifo.mp4", "dangling.mp4", "link.mp4"}, dir, dir + "/link.mp4"},
      {{"zuvan", "caf\xE9.mp4"}, dir, std::nullopt},
      {{"zuvan", "", "clip.mp4"}, dir, dir + "/clip.mp4"},
      {{dir + "/clip.mp4"}, dir, std::nullopt},  // the program's own path is never chosen
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_from_args(c.args, c.working), c.chosen) << c.args.back();
  }
  // An empty working folder leaves a relative name relative.
  const auto cwd = fs::current_path();
  fs::current_path(tmp.path());
  EXPECT_EQ(file_from_args({"zuvan", "clip.mp4"}, {}), "clip.mp4");
  fs::current_path(cwd);
}

TEST(ReadAhead, ReadsTheEndsOfALargeSparseFileAndFindsItsNeighbours) {
  testing::TempDir tmp;
  // 8 GiB of holes: only the head and the tail are read, never the whole file.
  const auto big = tmp / "b.mkv";
  const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{8} << 30), 0);
  ::close(fd);
  testing::write_file(tmp / "a.mkv", "x");
  testing::write_file(tmp / "c.mkv", "x");

  const auto result = read_ahead(big.string());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->path, big.string());
  EXPECT_EQ(result->neighbors.prev, (tmp / "a.mkv").string());
  EXPECT_EQ(result->neighbors.next, (tmp / "c.mkv").string());

  EXPECT_FALSE(read_ahead((tmp / "Movie.LNK").string()));
  // A file that cannot be opened still gets its neighbours.
  const auto missing = read_ahead((tmp / "b2.mkv").string());
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->neighbors.prev);
}

}  // namespace
}  // namespace zuvan
