#include "app/start_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

TEST(FileFromArgs, TheFirstArgumentThatNamesARegularFileElseTheFirstName) {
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
      // None names a regular file: the first name all the same, whose open says what is wrong.
      {{"zuvan", "-x", "missing.mp4", "folder.mp4"}, dir, dir + "/missing.mp4"},
      {{"zuvan", "folder.mp4", "fifo.mp4"}, dir, dir + "/folder.mp4"},
      {{"zuvan", "fifo.mp4"}, dir, dir + "/fifo.mp4"},
      {{"zuvan", "dangling.mp4"}, dir, dir + "/dangling.mp4"},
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

// scripts/run.sh takes a relative FILE from the folder where it was typed, not from the project's
// folder it changes to: run here with its set-up, build and display steps stood in for, it starts
// the player with the file's full path.
TEST(RunScript, TakesARelativeFileFromTheFolderItWasTypedIn) {
  testing::TempDir tmp;
  const auto project = tmp / "project";
  fs::create_directories(project / "scripts");
  for (const char* script : {"run.sh", "args.sh"}) {
    fs::copy_file(fs::path(ZUVAN_SOURCE_DIR) / "scripts" / script, project / "scripts" / script);
  }
  const auto started = tmp / "started.txt";
  testing::write_file(project / "scripts" / "setup.sh", "#!/bin/sh\n");
  testing::write_file(project / "scripts" / "with-display.sh",
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + started.string() + "'\n");
  fs::create_directories(tmp / "bin");
  testing::write_file(tmp / "bin" / "cmake", "#!/bin/sh\n");
  for (const auto& stand_in : {project / "scripts" / "setup.sh",
                               project / "scripts" / "with-display.sh", tmp / "bin" / "cmake"}) {
    fs::permissions(stand_in, fs::perms::owner_all);
  }
  fs::create_directories(tmp / "videos" / "Trip 1");
  const std::string typed_in = (tmp / "videos").string();

  struct Case {
    std::string file;
    std::string opened;
  };
  const Case cases[] = {
      {"'Trip 1/clip.mp4'", typed_in + "/Trip 1/clip.mp4"},
      {"./-dash.mp4", typed_in + "/./-dash.mp4"},
      {"/media/clip.mp4", "/media/clip.mp4"},
  };
  for (const auto& c : cases) {
    fs::remove(started);
    const std::string command = "cd '" + typed_in + "' && PATH='" + (tmp / "bin").string() +
                                ":'\"$PATH\" bash '" + (project / "scripts" / "run.sh").string() +
                                "' " + c.file + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << c.file;
    EXPECT_EQ(testing::read_file(started), "build/src/zuvan\n" + c.opened + "\n") << c.file;
  }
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
