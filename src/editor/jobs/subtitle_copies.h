// The subtitle files a video save adds: each checked, read whatever its encoding and copied as
// UTF-8 into the work folder; for a cut save, the copies cut again for each kept stretch.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/added_subtitles.h"

namespace zuvan {

struct SubtitleCopies {
  std::vector<AddedSubtitle> files;  // "added-{n}.{ext}" in the work folder
  std::vector<std::string> texts;    // what each copy holds
};

// Takes the files in order; the first failure is the answer: the path checks, "Only text
// subtitle files (.srt, .ass, .ssa, .vtt) can be added.", "could not read {path}: {}", "That
// subtitle file is too large." (judged by the size before anything is read), or the system's
// text when a copy can't be written.
Result<SubtitleCopies> add_subtitle_files(const std::vector<std::string>& paths,
                                          const std::filesystem::path& work_dir);

// The copies holding only the cues of [from, to], moved `shift` seconds earlier, written as
// "added-{n}-{segment}.{ext}".
Result<std::vector<AddedSubtitle>> cut_subtitle_copies(const SubtitleCopies& copies,
                                                       std::size_t segment, double from, double to,
                                                       double shift);

}  // namespace zuvan
