// The names a save gives what it writes: its hidden work folder, the result's name beside the
// source (the first that is free), the names of split parts, the ffconcat lists through which
// ffmpeg joins files, and the texts that go with them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

// ".zuvan-edit-{pid}-{n}": hidden by its leading dot, distinct per process and save.
std::string work_folder_name(pid_t pid, std::uint64_t n);

// The file name without its last extension ("a.b" for "a.b.mp4"; ".mkv" and ".." stay whole);
// "Video" for a path without a file name. Bytes that are not UTF-8 become U+FFFD.
std::string split_file_name(std::string_view path);

// The stem without a trailing " ({label})", " ({label} {n})" of an earlier save (blanks allowed
// before the number), so that saving a result again does not stack labels.
std::string clean_stem(std::string_view stem, std::string_view label);

// The longest name a folder takes when the system can't tell (NAME_MAX).
inline constexpr std::size_t kDefaultNameLimit = 255;

// The stem cut at its end, between two characters and without the blanks before the cut, to at
// most `room` bytes; unchanged when it fits.
std::string fit_stem(std::string_view stem, std::size_t room);

// "{stem} ({label}).{ext}" for n = 1, "{stem} ({label} {n}).{ext}" from 2 on, with the stem
// cut (fit_stem) so that the name has at most `name_limit` bytes.
std::string result_name(std::string_view stem, std::string_view label, std::uint64_t n,
                        std::string_view ext, std::size_t name_limit = kDefaultNameLimit);

// The names of `count` split parts in attempt k (1, 2, …): "{stem} (part {i}).{ext}", then
// "{stem} ({k}, part {i}).{ext}", the stem cut alike in all of them so that the longest has at
// most `name_limit` bytes.
std::vector<std::string> split_part_names(std::string_view stem, std::string_view ext,
                                          std::size_t count, std::uint64_t attempt,
                                          std::size_t name_limit = kDefaultNameLimit);

// An ffconcat list of the paths, each quoted with its apostrophes escaped.
std::string ffconcat_list(const std::vector<std::string>& paths);
// The same for pieces laid end to end at the given lengths: each file's time line is read from
// its 0 ("inpoint 0"), whatever its first packet, and lasts its length ("duration"); the first
// file, whose 0 is its earliest packet, and AVI files, whose streams all start at 0, are read
// from their beginning without a seek; MOV files after the first are opened without a decoder
// (kNoDecoders), so that the tool does not decode their first pictures to probe them.
std::string ffconcat_list(const std::vector<std::string>& paths,
                          const std::vector<double>& lengths);
// The same for whole files one after the other, each lasting the length given for it
// ("duration") where one is, else what the file says (the tool then places the next file
// after it).
std::string whole_files_list(const std::vector<std::string>& paths,
                             const std::vector<std::optional<double>>& lengths);

// The note of a save whose results went to the fallback folder.
std::string fallback_note(std::string_view out_dir, bool several_results);

std::string result_save_error(std::string_view system_text);
std::string part_save_error(std::string_view system_text);
// "The folder {out_dir} can no longer be written to, so nothing was saved.": a save whose output
// folder stopped taking new files while it ran.
std::string unwritable_folder_error(std::string_view out_dir);
// "The folder {out_dir} was moved or deleted while the file was being saved, so nothing was
// saved.": a save whose work folder someone removed while it ran.
std::string moved_folder_error(std::string_view out_dir);
// A save refused before it starts because its work record can't be written in the data folder
// `data_dir`: "The disk that holds Zuvan's settings ({data_dir}) is full, so the save was not
// started." when `disk_full`, else "Zuvan can't write to its settings folder {data_dir}, so the
// save was not started."
std::string record_refused_error(std::string_view data_dir, bool disk_full);

}  // namespace zuvan
