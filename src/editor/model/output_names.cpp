#include "editor/model/output_names.h"

#include <optional>

#include "core/numbers.h"
#include "core/utf8.h"
#include "editor/model/edit_path.h"
#include "editor/model/tool_failure.h"

namespace zuvan {

std::string work_folder_name(pid_t pid, std::uint64_t n) {
  return ".zuvan-edit-" + numbers::integer(std::int64_t{pid}) + "-" + numbers::integer(n);
}

std::string split_file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty()) return "Video";
  const auto dot = name.rfind('.');
  const bool whole = dot == std::string_view::npos || dot == 0 || name == "..";
  return utf8::to_valid(whole ? name : name.substr(0, dot));
}

std::string clean_stem(std::string_view stem, std::string_view label) {
  if (stem.empty() || stem.back() != ')') return std::string(stem);
  const auto open = stem.rfind(" (");
  if (open == std::string_view::npos || open == 0) return std::string(stem);
  std::string_view inside = stem.substr(open + 2, stem.size() - open - 3);
  if (inside.substr(0, label.size()) != label) return std::string(stem);
  inside.remove_prefix(label.size());
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!inside.empty() && blank(inside.front()))
    inside.remove_prefix(1);
  for (char c : inside) {
    if (c < '0' || c > '9') return std::string(stem);
  }
  return std::string(stem.substr(0, open));
}

std::string fit_stem(std::string_view stem, std::size_t room) {
  if (stem.size() <= room) return std::string(stem);
  std::string_view cut = stem.substr(0, utf8::fitting_prefix(stem, room));
  while (!cut.empty() && (cut.back() == ' ' || cut.back() == '\t'))
    cut.remove_suffix(1);
  return std::string(cut);
}

namespace {

// " ({label} {n}).{ext}", or " ({label}).{ext}" without a number.
std::string name_suffix(std::string_view label, std::optional<std::uint64_t> n,
                        std::string_view ext) {
  std::string suffix = " (";
  suffix += label;
  if (n) suffix += " " + numbers::integer(*n);
  suffix += ").";
  suffix += ext;
  return suffix;
}

std::size_t room_for_stem(std::size_t name_limit, const std::string& suffix) {
  return name_limit > suffix.size() ? name_limit - suffix.size() : 0;
}

}  // namespace

std::string result_name(std::string_view stem, std::string_view label, std::uint64_t n,
                        std::string_view ext, std::size_t name_limit) {
  const std::string suffix =
      name_suffix(label, n > 1 ? std::optional<std::uint64_t>(n) : std::nullopt, ext);
  return fit_stem(stem, room_for_stem(name_limit, suffix)) + suffix;
}

std::vector<std::string> split_part_names(std::string_view stem, std::string_view ext,
                                          std::size_t count, std::uint64_t attempt,
                                          std::size_t name_limit) {
  const std::string label = attempt > 1 ? numbers::integer(attempt) + ", part" : "part";
  // Every part's stem is cut as the longest name (the last part's) needs.
  const std::string fitted =
      fit_stem(stem, room_for_stem(name_limit, name_suffix(label, std::uint64_t{count}, ext)));
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i)
    names.push_back(fitted + name_suffix(label, std::uint64_t{i}, ext));
  return names;
}

std::string ffconcat_list(const std::vector<std::string>& paths) {
  return ffconcat_list(paths, {});
}

namespace {

// The list's line that names `path`, quoted with its apostrophes escaped.
std::string ffconcat_file_line(const std::string& path) {
  std::string out = "file '";
  for (char c : utf8::to_valid(path)) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'\n";
}

}  // namespace

std::string ffconcat_list(const std::vector<std::string>& paths,
                          const std::vector<double>& lengths) {
  std::string out = "ffconcat version 1.0\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out += ffconcat_file_line(paths[i]);
    if (i < lengths.size()) {
      // The first piece starts where the result does: read unsought, it keeps the sound that
      // a source's stretch from its start holds before the first picture (a seek lands on the
      // first key frame and takes the other streams there). So are AVI pieces, whose time line
      // starts at 0 with every stream and whose seek would pass over the sound stored before
      // the first key frame.
      if (i > 0 && !paths[i].ends_with(".avi")) out += "inpoint 0\n";
      // The tool probes every file it opens, decoding a few pictures of each, which took most
      // of the join's time for many short pieces. A MOV piece after the first needs no probe:
      // it stores every packet's times, which the join takes as they are, and the result's
      // streams are described from the first piece. Pieces of other types keep their probe,
      // which gives the times their files leave out.
      if (i > 0 && paths[i].ends_with(".mov")) {
        out += "option codec_whitelist " + std::string(kNoDecoders) + "\n";
      }
      out += "duration " + numbers::fixed_decimals(lengths[i], 6) + "\n";
    }
  }
  return out;
}

std::string whole_files_list(const std::vector<std::string>& paths,
                             const std::vector<std::optional<double>>& lengths) {
  std::string out = "ffconcat version 1.0\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out += ffconcat_file_line(paths[i]);
    if (i < lengths.size() && lengths[i]) {
      out += "duration " + numbers::fixed_decimals(*lengths[i], 6) + "\n";
    }
  }
  return out;
}

std::string fallback_note(std::string_view out_dir, bool several_results) {
  return std::string(several_results ? "The video's folder can't be written to, so the results "
                                       "are in "
                                     : "The video's folder can't be written to, so the result is "
                                       "in ") +
         std::string(out_dir) + ".";
}

std::string result_save_error(std::string_view system_text) {
  return "could not save the result: " + std::string(system_text);
}

std::string part_save_error(std::string_view system_text) {
  return "could not save a part: " + std::string(system_text);
}

std::string unwritable_folder_error(std::string_view out_dir) {
  return "The folder " + shown_path(out_dir) +
         " can no longer be written to, so nothing was saved.";
}

std::string moved_folder_error(std::string_view out_dir) {
  return "The folder " + shown_path(out_dir) +
         " was moved or deleted while the file was being saved, so nothing was saved.";
}

std::string record_refused_error(std::string_view data_dir, bool disk_full) {
  return disk_full ? "The disk that holds Zuvan's settings (" + shown_path(data_dir) +
                         ") is full, so the save was not started."
                   : "Zuvan can't write to its settings folder " + shown_path(data_dir) +
                         ", so the save was not started.";
}

}  // namespace zuvan
