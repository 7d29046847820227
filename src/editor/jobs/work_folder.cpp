#include "editor/jobs/work_folder.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "core/files.h"
#include "core/paths.h"
#include "core/system_error.h"
#include "editor/model/edit_path.h"
#include "editor/model/output_names.h"

namespace zuvan {

namespace {

std::atomic<std::uint64_t> work_folder_counter{0};

// Any entry, a dangling link included, takes a name. A name whose entry can't be looked at for
// another reason counts as free; the move then refuses to replace whatever is there.
bool entry_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The longest name `folder` takes, as its file system tells.
std::size_t name_limit(const std::filesystem::path& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kDefaultNameLimit;
}

}  // namespace

void WorkFolderRemoval::remove() {
  std::lock_guard lock(mutex_);
  if (removed_) return;
  removed_ = true;
  const auto where =
      out_folder_.valid() ? descriptor_path(out_folder_.get()) / work_dir_.filename() : work_dir_;
  struct stat st {};
  vanished_ = ::lstat(where.c_str(), &st) != 0 && errno == ENOENT;
  std::error_code ignored;
  std::filesystem::remove_all(where, ignored);
  // Names still listed stand for files of this save that could not be taken back.
  if (::lstat(where.c_str(), &st) != 0 && errno == ENOENT && !record_.lists_names()) {
    record_ = WorkFolderRecord();
  } else {
    record_.leave();
  }
  // Nothing of the folder that held it stays open (`where` may name it through the descriptor),
  // so that its disk can be unmounted.
  out_folder_.reset();
}

bool WorkFolderRemoval::removed() const {
  std::lock_guard lock(mutex_);
  return removed_;
}

bool WorkFolderRemoval::vanished() const {
  std::lock_guard lock(mutex_);
  return vanished_;
}

bool WorkFolderRemoval::list_names(const std::vector<ListedName>& names) {
  std::lock_guard lock(mutex_);
  return record_.list_names(names);
}

void WorkFolderRemoval::clear_names() {
  std::lock_guard lock(mutex_);
  record_.clear_names();
}

WorkFolder::~WorkFolder() {
  if (removal_) removal_->remove();
}

std::filesystem::path fallback_folder() {
  const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
  const std::filesystem::path base = videos != nullptr && *videos != '\0'
                                         ? std::filesystem::path(videos)
                                         : std::filesystem::path(g_get_home_dir()) / "Videos";
  return base / "Zuvan";
}

namespace {

// Makes the folder `name` in `out`, through a descriptor of `out` that the work folder keeps,
// with its record (made before). The error text is the system's.
Result<WorkFolder> make_work_folder(const std::filesystem::path& out, const std::string& name,
                                    bool fallback, WorkFolderRecord record) {
  UniqueFd folder(::open(out.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return error(system_error_text(errno));
  if (::mkdirat(folder.get(), name.c_str(), 0700) != 0) return error(system_error_text(errno));
  return WorkFolder(
      out / name, out, fallback,
      std::make_shared<WorkFolderRemoval>(out / name, std::move(folder), std::move(record)));
}

}  // namespace

Result<WorkFolder> create_work_folder(std::string_view video_path) {
  const std::filesystem::path dir = std::filesystem::path(absolute_path(video_path)).parent_path();
  const std::string name = work_folder_name(::getpid(), work_folder_counter.fetch_add(1));
  // A folder that can't be recorded is not made, here nor in the fallback folder: the save is
  // refused with the record's words.
  ZUVAN_TAKE(record, WorkFolderRecord::open(dir / name));
  // Any failure beside the video: the fallback folder (the record beside it goes).
  if (auto beside = make_work_folder(dir, name, false, std::move(record))) {
    return std::move(*beside);
  }
  const auto out = fallback_folder();
  if (Status made = create_folders(out, 0777); !made) {
    return error("could not create " + shown_path(out.string()) + ": " + made.error());
  }
  ZUVAN_TAKE(fallback_record, WorkFolderRecord::open(out / name));
  auto made = make_work_folder(out, name, true, std::move(fallback_record));
  if (!made) return error("could not create a work folder: " + made.error());
  return made;
}

std::filesystem::path unique_output_path(const std::filesystem::path& out_dir,
                                         std::string_view stem, std::string_view label,
                                         std::string_view ext) {
  const std::string clean = clean_stem(stem, label);
  const std::size_t limit = name_limit(out_dir);
  for (std::uint64_t n = 1;; ++n) {
    auto candidate = out_dir / result_name(clean, label, n, ext, limit);
    if (!entry_exists(candidate)) return candidate;
  }
}

std::vector<std::filesystem::path> name_split_parts(const std::filesystem::path& out_dir,
                                                    std::string_view stem, std::string_view ext,
                                                    std::size_t count) {
  if (count == 0) return {};
  const std::size_t limit = name_limit(out_dir);
  for (std::uint64_t attempt = 1;; ++attempt) {
    std::vector<std::filesystem::path> paths;
    for (const auto& name : split_part_names(stem, ext, count, attempt, limit))
      paths.push_back(out_dir / name);
    if (std::none_of(paths.begin(), paths.end(), entry_exists)) return paths;
  }
}

bool refuses_new_entries(const std::filesystem::path& folder) {
  // As this process's own rights stand (the effective user and its capabilities).
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EPERM || errno == EROFS;
}

bool volume_nearly_full(const std::filesystem::path& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return false;
  // The superuser may use the blocks kept back for it; others may not.
  const auto blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
  constexpr unsigned long long kRoom = 1ULL << 20;
  return static_cast<unsigned long long>(blocks) * disk.f_frsize < kRoom;
}

Result<bool> rename_if_free(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) return error(system_error_text(errno));
  // A file system without that kind of rename: a hard link also never replaces.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // Nor hard links: the name was free a moment ago.
  if (entry_exists(to)) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  return error(system_error_text(errno));
}

Result<bool> move_if_free(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The file reaches the disk before it takes its name, and the name after: a crash of the
  // machine right after the move finds the whole file, or none.
  ZUVAN_CHECK(flush_to_disk(from));
  ZUVAN_TAKE(moved, rename_if_free(from, to));
  if (moved) ZUVAN_CHECK(flush_to_disk(to.parent_path()));
  return moved;
}

Result<std::filesystem::path> save_result(const std::filesystem::path& file,
                                          const std::filesystem::path& out_dir,
                                          std::string_view stem, std::string_view label,
                                          std::string_view ext) {
  // Each name lost to someone else is taken by then, so the next choice differs.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto final = unique_output_path(out_dir, stem, label, ext);
    auto moved = move_if_free(file, final);
    if (!moved) {
      return error(refuses_new_entries(out_dir) ? unwritable_folder_error(out_dir.string())
                                                : result_save_error(moved.error()));
    }
    if (*moved) return final;
  }
  return error(result_save_error(system_error_text(EEXIST)));
}

}  // namespace zuvan
