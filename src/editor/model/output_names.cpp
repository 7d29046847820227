#include "editor/model/output_names.h"

#include "core/numbers.h"
#include "core/utf8.h"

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

std::string result_name(std::string_view stem, std::string_view label, std::uint64_t n,
                        std::string_view ext) {
  std::string name(stem);
  name += " (";
  name += label;
  if (n > 1) name += " " + numbers::integer(n);
  name += ").";
  name += ext;
  return name;
}

std::vector<std::string> split_part_names(std::string_view stem, std::string_view ext,
                                          std::size_t count, std::uint64_t attempt) {
  const std::string label = attempt > 1 ? numbers::integer(attempt) + ", part" : "part";
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i) {
    names.push_back(std::string(stem) + " (" + label + " " + numbers::integer(std::uint64_t{i}) +
                    ")." + std::string(ext));
  }
  return names;
}

std::string ffconcat_list(const std::vector<std::string>& paths) {
  return ffconcat_list(paths, {});
}

std::string ffconcat_list(const std::vector<std::string>& paths,
                          const std::vector<double>& lengths) {
  std::string out = "ffconcat version 1.0\n";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    out += "file '";
    for (char c : utf8::to_valid(paths[i])) {
      if (c == '\'') {
        out += "'\\''";
      } else {
        out += c;
      }
    }
    out += "'\n";
    if (i < lengths.size()) {
      out += "inpoint 0\nduration " + numbers::fixed_decimals(lengths[i], 6) + "\n";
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

}  // namespace zuvan
