#include "editor/jobs/split_delivery.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/files.h"
#include "core/system_error.h"
#include "core/unique_fd.h"
#include "editor/model/output_names.h"
#include "editor/model/split_save.h"

namespace zuvan {

namespace {

// Each part flushed to the disk, with the file it is (device and inode) for the record.
Result<std::vector<ListedName>> flush_parts(const std::vector<std::filesystem::path>& parts) {
  std::vector<ListedName> listed;
  for (const auto& part : parts) {
    UniqueFd fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
      return error(part_save_error(system_error_text(errno)));
    }
    if (Status flushed = flush_to_disk(fd.get()); !flushed) {
      return error(part_save_error(flushed.error()));
    }
    listed.push_back({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      std::filesystem::path()});
  }
  return listed;
}

// The first `count` parts, named already, moved back to where they were; false when one could
// not be (it stays listed in the record for the next start).
bool take_back(const std::vector<std::filesystem::path>& parts,
               const std::vector<std::filesystem::path>& names, std::size_t count) {
  bool all = true;
  for (std::size_t i = 0; i < count; ++i) {
    const auto back = rename_if_free(names[i], parts[i]);
    all = back && *back && all;
  }
  return all;
}

}  // namespace

Result<DeliveredParts> deliver_split_parts(const WorkFolder& folder,
                                           const std::vector<std::filesystem::path>& parts,
                                           std::string_view stem, std::string_view ext) {
  ZUVAN_TAKE(listed, flush_parts(parts));
  WorkFolderRemoval& removal = *folder.removal();
  DeliveredParts delivered;
  // Each set lost to someone else has a name taken by then, so the next choice differs.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto names = name_split_parts(folder.out_dir(), stem, ext, parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
      listed[i].path = names[i];
    // Without a record (none is kept, or it can't be written) the parts are still named.
    (void)removal.list_names(listed);
    std::size_t named = 0;
    Result<bool> moved = true;
    while (named < parts.size() && (moved = rename_if_free(parts[named], names[named])) && *moved)
      ++named;
    Status flushed;
    if (named == parts.size()) {
      flushed = flush_to_disk(folder.out_dir());
      if (flushed) {
        removal.clear_names();
        delivered.names = std::move(names);
        return delivered;
      }
    }
    if (take_back(parts, names, named)) removal.clear_names();
    if (!flushed) return error(part_save_error(flushed.error()));
    if (!moved) {
      return error(refuses_new_entries(folder.out_dir())
                       ? unwritable_folder_error(folder.out_dir().string())
                       : part_save_error(moved.error()));
    }
    delivered.names_taken = true;
  }
  return error(taken_part_names_error());
}

}  // namespace zuvan
