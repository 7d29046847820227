// Subtitle files added to a video save: reading them whatever their encoding, their copies, the
// tracks' names, and the cues of one kept stretch.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "editor/jobs/subtitle_copies.h"
#include "editor/model/added_subtitles.h"
#include "editor/model/subtitle_text.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// Tests that subtitle files added to a video save are decoded to UTF-8, given per-stream metadata
// and input arguments, cut to one kept stretch in each text format, and copied into a work
// directory. The copying path runs add_subtitle_files first and then cut_subtitle_copies on its
// result. Failures come back as one user-facing message: the first one met among the given paths.
TEST(AddedSubtitles, DecodesWhateverTheEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // Cases whose bytes hold a zero are built with an explicit length, since a plain string literal
  // would stop at the first zero byte.
  const Case cases[] = {
      {"UTF-8 with its mark", "\xEF\xBB\xBFoui \xC3\xA9", "oui \xC3\xA9"},
      {"UTF-8 with its mark and a bad byte",
       "\xEF\xBB\xBF"
       "a\xFF",
       "a\xEF\xBF\xBD"},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "a\0\xE9\0",
                   6),
       "a\xC3\xA9"},
      {"UTF-16 big-endian with an odd last byte", std::string("\xFE\xFF\0a\0\xE9!", 7),
       "a\xC3\xA9"},
      {"UTF-16 with a surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
       "\xF0\x9F\x98\x80"},
      {"UTF-16 with an unpaired surrogate",
       std::string("\xFF\xFE\x3D\xD8"
                   "a\0",
                   6),
       "\xEF\xBF\xBD"
       "a"},
      {"plain UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"Windows-1252", "caf\xE9 \x80 \x81 \x9F", "caf\xC3\xA9 \xE2\x82\xAC \xEF\xBF\xBD \xC5\xB8"},
      {"empty", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_subtitle_bytes(c.bytes), c.text) << c.what;
}

// The second argument is the index of the first added stream: with 1, the five files take stream
// indexes 1 to 5. A name with no known language tag gets only a title, and the title drops only
// the last extension, so "x..srt" keeps "x.".
TEST(AddedSubtitles, LanguageAndTitleFromTheFileName) {
  EXPECT_EQ(
      subtitle_metadata_args(
          {"/s/Movie.EN.SRT", "/s/movie.srt", "/s/German.ass", "/s/notes.fre.vtt", "/s/x..srt"}, 1),
      (std::vector<std::string>{
          "-metadata:s:s:1", "language=eng", "-metadata:s:s:1", "title=Movie.EN", "-metadata:s:s:2",
          "title=movie", "-metadata:s:s:3", "language=deu", "-metadata:s:s:3", "title=German",
          "-metadata:s:s:4", "language=fra", "-metadata:s:s:4", "title=notes.fre",
          "-metadata:s:s:5", "title=x."}));
  // Each copy's format is forced from its extension rather than left to probing.
  EXPECT_EQ(added_subtitle_inputs({"file:/w/added-0.srt", "file:/w/added-1.vtt"}),
            (std::vector<std::string>{"-f", "srt", "-i", "file:/w/added-0.srt", "-f", "webvtt",
                                      "-i", "file:/w/added-1.vtt"}));
  // The extension comes back lower-cased; one outside the text formats gives nullopt.
  EXPECT_EQ(added_subtitle_ext("/s/Movie.EN.SRT"), "srt");
  EXPECT_EQ(added_subtitle_ext("/s/subs.sub"), std::nullopt);
}

// The SRT source mixes CRLF and LF line ends, and its cut comes out with LF only and cues
// renumbered from 1.
TEST(AddedSubtitles, CutsTheCuesOfOneStretch) {
  const std::string srt =
      "1\r\n00:00:01,000 --> 00:00:02,000\r\nBefore\r\n\r\n"
      "2\n00:00:11,500 --> 00:00:12,500 X1:10\nAcross the start\n\n"
      "3\n00:00:14,000 --> 00:00:15,000\nInside\ntwo lines\n\n"
      "4\n00:00:24,000 --> 00:00:40,000\nAcross the end\n\n"
      "5\nbroken --> times\nDropped\n\n"
      "6\n00:00:30,000 --> 00:00:31,000\nAfter\n";
  // The VTT source mixes minute-only and full hour timestamps; the cut writes every time in full
  // hour form.
  const std::string vtt =
      "WEBVTT\n\nNOTE kept\n\ncue-1\n00:11.500 --> 00:12.500 align:start\nAcross\n\n"
      "00:00:14.000 --> 00:00:15.000\nInside\n\n01:00.000 --> 01:01.000\nAfter\n";
  const std::string ass =
      "[Script Info]\nTitle: t\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
      "[Events]\nFormat: Layer, Start, End, Style, Text\n"
      "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Before\n"
      "Dialogue: 0,0:00:14.00,0:00:15.00,Default,Inside, with a comma\n"
      "Comment: 0,0:00:01.00,0:00:02.00,Default,kept\n";
  // The text is held by reference, to the local strings above, which outlive the cases.
  struct Case {
    SubtitleFormat format;
    const std::string& text;
    std::string cut;
  };
  // Times shift back by the opening time of 12.02: the cue from 14 to 15 becomes 1.98 to 2.98. The
  // cue across the start (11.5 to 12.5) is clipped to 0 to 0.48. The cue across the end (24 to 40)
  // stops at 25 − 12.02 = 12.98. Cues outside the stretch or with unreadable times are dropped,
  // while NOTE blocks, headers and ASS Comment lines are kept as they were.
  const Case cases[] = {
      {SubtitleFormat::Srt, srt,
       "1\n00:00:00,000 --> 00:00:00,480 X1:10\nAcross the start\n\n"
       "2\n00:00:01,980 --> 00:00:02,980\nInside\ntwo lines\n\n"
       "3\n00:00:11,980 --> 00:00:12,980\nAcross the end\n\n"},
      {SubtitleFormat::Vtt, vtt,
       "WEBVTT\n\nNOTE kept\n\ncue-1\n00:00:00.000 --> 00:00:00.480 align:start\nAcross\n\n"
       "00:00:01.980 --> 00:00:02.980\nInside\n\n"},
      {SubtitleFormat::Ass, ass,
       "[Script Info]\nTitle: t\n\n[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
       "[Events]\nFormat: Layer, Start, End, Style, Text\n"
       "Dialogue: 0,0:00:01.98,0:00:02.98,Default,Inside, with a comma\n"
       "Comment: 0,0:00:01.00,0:00:02.00,Default,kept\n"},
  };
  // The stretch [12, 25] of the source, opened at 12.02.
  for (const auto& c : cases)
    EXPECT_EQ(cut_subtitles(c.text, c.format, 12, 25, 12.02), c.cut);
}

// Members are initialised in declaration order, so dir must stay above work for work's initialiser
// to find it.
class SubtitleCopiesTest : public ::testing::Test {
 protected:
  fs::path file(const std::string& name, const std::string& bytes) {
    const auto path = dir / name;
    testing::write_file(path, bytes);
    return path;
  }

  testing::TempDir dir;
  fs::path work = [this] {
    fs::create_directory(dir / "work");
    return dir / "work";
  }();
};

// Copies are named added-N by their position in the list, with a lower-case extension and
// re-encoded content.
TEST_F(SubtitleCopiesTest, CopiesAsUtf8WithLowerCaseExtensions) {
  const auto english = file("Movie.EN.SRT", std::string("\xFF\xFE"
                                                        "a\0",
                                                        4));
  const auto french = file("b.Vtt", "WEBVTT\n\ncaf\xE9\n");
  const auto copies = add_subtitle_files({english.string(), french.string()}, work);
  ASSERT_TRUE(copies.ok()) << copies.error();
  ASSERT_EQ(copies->files.size(), 2u);
  EXPECT_EQ(copies->files[0].copy, (work / "added-0.srt").string());
  EXPECT_EQ(testing::read_file(work / "added-0.srt"), "a");
  EXPECT_EQ(testing::read_file(work / "added-1.vtt"), "WEBVTT\n\ncaf\xC3\xA9\n");
  // The user's files are only read.
  EXPECT_EQ(testing::read_file(english), std::string("\xFF\xFE"
                                                     "a\0",
                                                     4));

  // The 3 shows up in each cut copy's name as a "-3" suffix; the cut VTT text ends with an added
  // blank line.
  const auto cut = cut_subtitle_copies(*copies, 3, 0, 10, 0);
  ASSERT_TRUE(cut.ok()) << cut.error();
  EXPECT_EQ((*cut)[1].copy, (work / "added-1-3.vtt").string());
  EXPECT_EQ(testing::read_file(work / "added-1-3.vtt"), "WEBVTT\n\ncaf\xC3\xA9\n\n");
}

// A file of exactly kMaxSubtitleFileBytes is taken; one byte more is refused.
TEST_F(SubtitleCopiesTest, RefusesWithTheFirstFailure) {
  const auto good = file("a.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n");
  const auto limit = file("limit.srt", std::string(kMaxSubtitleFileBytes, 'x'));
  const auto over = file("over.srt", std::string(kMaxSubtitleFileBytes + 1, 'x'));
  const auto sub = file("subs.sub", "{1}{2}Hi");
  struct Case {
    std::vector<std::string> paths;
    std::string error;  // empty: taken
  };
  // Giving the same good file twice is no failure, so the third case fails only on the .sub file.
  const Case cases[] = {
      {{good.string(), limit.string()}, ""},
      {{good.string(), over.string()}, "That subtitle file is too large."},
      {{good.string(), good.string(), sub.string()},
       "Only text subtitle files (.srt, .ass, .ssa, .vtt) can be added."},
      {{(dir / "gone.srt").string()}, "File not found: " + (dir / "gone.srt").string()},
      {{(dir / "two\nlines.srt").string()}, "This file name can't be used for editing."},
  };
  // The work directory is made afresh for each case, so copies left by an earlier case cannot
  // affect the next.
  for (const auto& c : cases) {
    fs::remove_all(work);
    fs::create_directory(work);
    const auto copies = add_subtitle_files(c.paths, work);
    EXPECT_EQ(copies.ok() ? "" : copies.error(), c.error) << c.paths.back();
  }
}

// A file of many gigabytes is refused by its size, before anything of it is read.
TEST_F(SubtitleCopiesTest, AHugeFileIsRefusedUnread) {
  const auto huge = dir / "huge.srt";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // 64 << 30 bytes is 64 GiB. ftruncate only sets the size, so the refusal has to come from the
  // size check before any read.
  ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);  // sparse: no disk space taken
  ::close(fd);
  const auto copies = add_subtitle_files({huge.string()}, work);
  ASSERT_FALSE(copies.ok());
  EXPECT_EQ(copies.error(), "That subtitle file is too large.");
}

}  // namespace
}  // namespace zuvan
