/*
 * Looks for the page module at each candidate path in turn, loads the first regular file it finds
 * with dlopen, and resolves the module's entry point. page_module builds the candidates from the
 * running program's own folder. It keeps the first outcome, entry point or error, for every later
 * call.
 */
#include "desktop/page_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <system_error>

#include "core/loaded_library.h"
#include "core/utf8.h"

namespace zuvan {

namespace {

// Only a regular file counts, so a folder or a missing path just moves the search on.
bool is_file(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string shown(const std::filesystem::path& path) {
  return utf8::to_valid(path.string());
}

}  // namespace

std::vector<std::filesystem::path> page_module_candidates(
    const std::filesystem::path& program_folder) {
  // lexically_normal folds any "." and ".." steps, so errors show a plain path.
  return {program_folder / kPageModuleName,
          (program_folder / ZUVAN_PAGE_MODULE_FROM_PROGRAM / kPageModuleName).lexically_normal()};
}

Result<NewPageView> load_page_module(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    if (!is_file(path)) continue;
    // RTLD_NOW: a module with unresolved symbols fails here rather than in a later call.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A file that exists but fails to load ends the search with its error; later candidates are
    // not tried.
    if (module == nullptr) {
      return error("could not load " + shown(path) + ": " +
                   loader_reason("dlopen failed, but system did not report the error"));
    }
    NewPageView entry = nullptr;
    if (auto missing = resolve_symbols(module, {library_symbol(kNewPageViewEntry, entry)})) {
      ::dlclose(module);
      return error(shown(path) + " is not Zuvan's page module: " + missing->reason);
    }
    // Never closed: the page's web view lives as long as the program.
    return entry;
  }
  std::string looked;
  // Names each candidate's folder, joined by "; ".
  for (const auto& path : candidates)
    looked += (looked.empty() ? "" : "; ") + shown(path.parent_path());
  return error(std::string(kPageModuleName) + " was not found. Looked in: " + looked);
}

Result<NewPageView> page_module() {
  // The lambda runs once, so a failure is kept too and later calls never retry it.
  static const Result<NewPageView> loaded = [] {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the folder is empty, and the candidates become relative paths.
    return load_page_module(
        page_module_candidates(ec ? std::filesystem::path() : program.parent_path()));
  }();
  return loaded;
}

}  // namespace zuvan
