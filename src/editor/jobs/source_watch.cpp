/*
 * Pairs each path with its file identity when watched; check_sources reads every identity again
 * and fails on the first mismatch, in the sources' order.
 */
#include "editor/jobs/source_watch.h"

#include "editor/model/edit_path.h"

namespace zuvan {

Result<WatchedSource> watch_source(const std::string& path) {
  const auto identity = file_identity(path);
  if (!identity) return error(file_not_found_error(path));
  return WatchedSource{path, *identity};
}

Status check_sources(const std::vector<WatchedSource>& sources) {
  for (const auto& source : sources) {
    const auto now = file_identity(source.path);
    if (now == source.identity) continue;
    // An identity that can't be read now picks the moved-or-deleted wording.
    return error(source_changed_error(source.path, !now.has_value()));
  }
  return {};
}

}  // namespace zuvan
