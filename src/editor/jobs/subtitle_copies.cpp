/*
 * Reads each subtitle file the save adds, with its size capped, decodes it and writes the text as
 * a numbered copy in the work folder, keeping the text in memory beside the copy's path. Cutting
 * for a segment works from those kept texts, not the files, so the copies must be added first and
 * files and texts stay paired by index.
 */
#include "editor/jobs/subtitle_copies.h"

#include "core/files.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "editor/model/subtitle_text.h"
#include "editor/run/media_probe.h"

namespace zuvan {

namespace {

Error too_large() {
  return error("That subtitle file is too large.");
}

// At most the size limit and one byte, so that a file of many gigabytes is never read whole.
Result<std::string> read_subtitle_file(const std::string& path) {
  const auto cannot_read = [&](const std::string& why) {
    return error("could not read " + path + ": " + why);
  };
  auto file = InputFile::open(path);
  if (!file) return cannot_read(file.error());
  // This is the size seen at open; a file that grows afterwards is caught by the read below.
  if (file->size() > kMaxSubtitleFileBytes) return too_large();
  // One byte past the limit: a read that fills it shows the file grew past the limit after its
  // size was taken.
  std::string bytes(kMaxSubtitleFileBytes + 1, '\0');
  const auto got = file->read_full(bytes.data(), bytes.size());
  if (!got) return cannot_read(got.error());
  if (*got > kMaxSubtitleFileBytes) return too_large();
  bytes.resize(*got);
  return bytes;
}

std::string extension_of(const std::string& copy) {
  return std::string(path_extension(copy).value_or(""));
}

}  // namespace

Result<SubtitleCopies> add_subtitle_files(const std::vector<std::string>& paths,
                                          const std::filesystem::path& work_dir) {
  SubtitleCopies copies;
  for (std::size_t n = 0; n < paths.size(); ++n) {
    ZUVAN_CHECK(check_edit_path(paths[n]));
    const auto ext = added_subtitle_ext(paths[n]);
    if (!ext) return error("Only text subtitle files (.srt, .ass, .ssa, .vtt) can be added.");
    ZUVAN_TAKE(bytes, read_subtitle_file(paths[n]));
    std::string text = decode_subtitle_bytes(bytes);
    // Named by the input's index, so the copy of paths[2] is added-2.{ext}.
    const auto copy = work_dir / ("added-" + numbers::integer(std::uint64_t{n}) + "." + *ext);
    ZUVAN_CHECK(write_new_file(copy, text, 0600));
    copies.files.push_back({n, copy.string()});
    copies.texts.push_back(std::move(text));
  }
  return copies;
}

Result<std::vector<AddedSubtitle>> cut_subtitle_copies(const SubtitleCopies& copies,
                                                       std::size_t segment, double from, double to,
                                                       double shift) {
  std::vector<AddedSubtitle> cut;
  for (std::size_t i = 0; i < copies.files.size(); ++i) {
    const auto& file = copies.files[i];
    const std::string ext = extension_of(file.copy);
    // The format comes back from the copy's own extension, which added_subtitle_ext chose.
    const auto format = subtitle_format(ext);
    if (!format) return error("not a subtitle copy: " + file.copy);
    // Written beside the full copy: copy 1 cut for segment 3 with ext srt becomes added-1-3.srt.
    const auto path = std::filesystem::path(file.copy).parent_path() /
                      ("added-" + numbers::integer(std::uint64_t{file.n}) + "-" +
                       numbers::integer(std::uint64_t{segment}) + "." + ext);
    ZUVAN_CHECK(
        write_new_file(path, cut_subtitles(copies.texts[i], *format, from, to, shift), 0600));
    cut.push_back({file.n, path.string()});
  }
  return cut;
}

}  // namespace zuvan
