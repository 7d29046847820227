#include "app/start_file.h"

#include <sys/stat.h>

namespace zuvan {

std::optional<std::string> file_from_args(const std::vector<std::string>& args,
                                          const std::filesystem::path& working_folder) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with('-') || arg.empty() || arg.find('\0') != std::string::npos) continue;
    std::filesystem::path path(arg);
    if (path.is_relative() && !working_folder.empty()) path = working_folder / path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path.string();
  }
  return std::nullopt;
}

}  // namespace zuvan
