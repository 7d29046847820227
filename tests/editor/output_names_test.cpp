// The names a save gives its work folder, results, parts and lists, and the disk side of them:
// free names, moves that never replace, the work folder's life.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "editor/jobs/work_folder.h"
#include "editor/model/output_names.h"
#include "support/edit_media.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

TEST(OutputNames, StemCleanUp) {
  struct Case {
    const char* stem;
    const char* used;
  };
  const Case cases[] = {
      {"Trip (edited)", "Trip"},
      {"Trip (edited 12)", "Trip"},
      {"Trip (edited   )", "Trip"},
      {"Trip (Edited)", "Trip (Edited)"},
      {"Trip (edited x)", "Trip (edited x)"},
      {"Trip(edited)", "Trip(edited)"},
      {" (edited)", " (edited)"},
      {"Trip (edited) (edited 2)", "Trip (edited)"},
      {"Trip (sound)", "Trip (sound)"},
      {"Trip", "Trip"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(clean_stem(c.stem, "edited"), c.used) << c.stem;
}

TEST(OutputNames, FileStemsNamesAndLists) {
  struct Stem {
    const char* path;
    const char* stem;
  };
  for (const auto& c : {Stem{"/v/a.b.mp4", "a.b"}, Stem{"/v/.mkv", ".mkv"}, Stem{"/v/..", ".."},
                        Stem{"/", "Video"}, Stem{"/v/noext", "noext"}, Stem{"clip.mov", "clip"},
                        Stem{"/v/caf\xE9.mp4", "caf\xEF\xBF\xBD"}}) {
    EXPECT_EQ(split_file_name(c.path), c.stem) << c.path;
  }
  EXPECT_EQ(result_name("Trip", "edited", 1, "mp4"), "Trip (edited).mp4");
  EXPECT_EQ(result_name("Trip", "sound", 3, "m4a"), "Trip (sound 3).m4a");
  EXPECT_EQ(split_part_names("Talk", "mkv", 2, 1),
            (std::vector<std::string>{"Talk (part 1).mkv", "Talk (part 2).mkv"}));
  EXPECT_EQ(split_part_names("Talk", "mkv", 2, 3),
            (std::vector<std::string>{"Talk (3, part 1).mkv", "Talk (3, part 2).mkv"}));
  EXPECT_EQ(work_folder_name(1234, 7), ".zuvan-edit-1234-7");
  EXPECT_EQ(ffconcat_list({"/v/Bob's talk.mp4", "/v/b.mp4"}),
            "ffconcat version 1.0\nfile '/v/Bob'\\''s talk.mp4'\nfile '/v/b.mp4'\n");
  EXPECT_EQ(ffconcat_list({}), "ffconcat version 1.0\n");
  // Pieces laid end to end: each read from its own 0 (the first from its beginning), for its
  // length.
  EXPECT_EQ(ffconcat_list({"/w/piece-0.mkv", "/w/piece-1.mkv"}, {4.2, 3.0000004}),
            "ffconcat version 1.0\nfile '/w/piece-0.mkv'\nduration 4.200000\n"
            "file '/w/piece-1.mkv'\ninpoint 0\nduration 3.000000\n");
  EXPECT_EQ(ffconcat_list({"/w/piece-0.avi", "/w/piece-1.avi"}, {4.2, 3}),
            "ffconcat version 1.0\nfile '/w/piece-0.avi'\nduration 4.200000\n"
            "file '/w/piece-1.avi'\nduration 3.000000\n");
  // MOV pieces after the first are opened without a decoder: the tool does not probe them.
  EXPECT_EQ(ffconcat_list({"file:/w/piece-0.mov", "file:/w/piece-1.mov", "file:/w/piece-2.mov"},
                          {4.2, 3, 1}),
            "ffconcat version 1.0\nfile 'file:/w/piece-0.mov'\nduration 4.200000\n"
            "file 'file:/w/piece-1.mov'\ninpoint 0\noption codec_whitelist none\n"
            "duration 3.000000\n"
            "file 'file:/w/piece-2.mov'\ninpoint 0\noption codec_whitelist none\n"
            "duration 1.000000\n");
  // Whole files one after the other: a length only where one is given, no seek.
  EXPECT_EQ(
      whole_files_list({"/v/Bob's live.webm", "/v/b.webm", "/v/c.webm"}, {12.021, std::nullopt}),
      "ffconcat version 1.0\nfile '/v/Bob'\\''s live.webm'\nduration 12.021000\n"
      "file '/v/b.webm'\nfile '/v/c.webm'\n");
  EXPECT_EQ(fallback_note("/home/u/Videos/Zuvan", false),
            "The video's folder can't be written to, so the result is in /home/u/Videos/Zuvan.");
  EXPECT_EQ(fallback_note("/home/u/Videos/Zuvan", true),
            "The video's folder can't be written to, so the results are in /home/u/Videos/Zuvan.");
}

// A name longer than the folder takes loses the end of its stem, between two characters and
// without the blanks before the cut; its label and extension stay.
TEST(OutputNames, LongNamesAreCutToTheLimit) {
  struct Case {
    std::string stem;
    std::size_t limit;
    std::string name;
  };
  const std::string e = "\u00e9";  // two bytes
  const Case cases[] = {
      {"Trip", 255, "Trip (edited).mp4"},
      {"Trip", 17, "Trip (edited).mp4"},
      {"Trip", 16, "Tri (edited).mp4"},
      {"Trip to the sea", 21, "Trip to (edited).mp4"},  // "Trip to " without its blank
      {e + e + e, 16, e + " (edited).mp4"},             // room for 3 bytes: no half character
      {e + e + e, 17, e + e + " (edited).mp4"},
      {"Trip", 13, " (edited).mp4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(result_name(c.stem, "edited", 1, "mp4", c.limit), c.name) << c.limit;
  EXPECT_EQ(result_name("Trip", "edited", 12, "mp4", 19), "Tri (edited 12).mp4");
  // Every part of a split is cut alike, as its longest name needs.
  EXPECT_EQ(split_part_names("Holiday", "mkv", 10, 1, 17),
            (std::vector<std::string>{"Hol (part 1).mkv", "Hol (part 2).mkv", "Hol (part 3).mkv",
                                      "Hol (part 4).mkv", "Hol (part 5).mkv", "Hol (part 6).mkv",
                                      "Hol (part 7).mkv", "Hol (part 8).mkv", "Hol (part 9).mkv",
                                      "Hol (part 10).mkv"}));
}

TEST(WorkFolder, NamesAreFreeOnlyWhereNothingIsLinksIncluded) {
  testing::TempDir dir;
  EXPECT_EQ(unique_output_path(dir.path(), "Trip (edited)", "edited", "mp4"),
            dir / "Trip (edited).mp4");
  testing::write_file(dir / "Trip (edited).mp4", "");
  testing::write_file(dir / "Trip (edited 2).mp4", "");
  // A link to nothing still takes its name.
  fs::create_symlink(dir / "nowhere", dir / "Trip (edited 3).mp4");
  EXPECT_EQ(unique_output_path(dir.path(), "Trip", "edited", "mp4"), dir / "Trip (edited 4).mp4");

  testing::write_file(dir / "Talk (part 2).mkv", "");
  EXPECT_EQ(name_split_parts(dir.path(), "Talk", "mkv", 3),
            (std::vector<fs::path>{dir / "Talk (2, part 1).mkv", dir / "Talk (2, part 2).mkv",
                                   dir / "Talk (2, part 3).mkv"}));
  EXPECT_TRUE(name_split_parts(dir.path(), "Talk", "mkv", 0).empty());
}

TEST(WorkFolder, MovesNeverReplaceAnything) {
  testing::TempDir dir;
  const auto out = dir / "out";
  fs::create_directory(out);
  testing::write_file(dir / "result", "new");
  testing::write_file(out / "taken.mp4", "someone else's");
  fs::create_symlink(dir / "target", out / "link.mp4");
  auto moved = move_if_free(dir / "result", out / "taken.mp4");
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_FALSE(*moved);
  moved = move_if_free(dir / "result", out / "link.mp4");
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_FALSE(*moved);
  EXPECT_EQ(testing::read_file(out / "taken.mp4"), "someone else's");
  EXPECT_FALSE(fs::exists(dir / "target"));  // the link was not followed either

  // The name was free when chosen but is taken by the move: the next free one is used.
  testing::write_file(out / "Trip (edited).mp4", "someone else's");
  const auto saved = save_result(dir / "result", out, "Trip", "edited", "mp4");
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(*saved, out / "Trip (edited 2).mp4");
  EXPECT_EQ(testing::read_file(*saved), "new");
  EXPECT_EQ(testing::read_file(out / "Trip (edited).mp4"), "someone else's");

  const auto gone = save_result(dir / "result", out, "Trip", "edited", "mp4");
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "could not save the result: No such file or directory (os error 2)");
}

TEST(WorkFolder, HiddenBesideTheVideoAndRemovedWithItsContents) {
  testing::TempDir dir;
  const std::string video = (dir / "clip.mp4").string();
  fs::path first_dir;
  {
    auto first = create_work_folder(video);
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = create_work_folder(video);
    ASSERT_TRUE(second.ok()) << second.error();
    first_dir = first->work_dir();
    EXPECT_EQ(first->out_dir(), dir.path());
    EXPECT_FALSE(first->fallback());
    const std::string name = first_dir.filename().string();
    const std::string prefix = ".zuvan-edit-" + std::to_string(::getpid()) + "-";
    ASSERT_TRUE(name.starts_with(prefix)) << name;
    // Consecutive saves take consecutive numbers.
    EXPECT_EQ(second->work_dir().filename().string(),
              prefix + std::to_string(std::stoull(name.substr(prefix.size())) + 1));
    struct stat st {};
    ASSERT_EQ(::stat(first_dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    testing::write_file(first_dir / "piece-0.mkv", "x");
    fs::create_directory(first_dir / "inner");
  }
  EXPECT_FALSE(fs::exists(first_dir));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace zuvan
