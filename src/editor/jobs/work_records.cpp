#include "editor/jobs/work_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "core/files.h"
#include "core/guarded.h"

namespace zuvan {

namespace {

constexpr const char* kRecordFolder = ".edit-work";
constexpr const char* kWorkFolderPrefix = ".zuvan-edit-";
constexpr std::size_t kMaxRecordBytes = 1 << 16;

Guarded<std::filesystem::path> record_folder;

// "{pid}-{n}" of a work folder's name, or none for another name.
std::optional<std::string> record_name_of(const std::filesystem::path& work_dir) {
  const std::string name = work_dir.filename().string();
  if (!name.starts_with(kWorkFolderPrefix)) return std::nullopt;
  const std::string rest = name.substr(std::string_view(kWorkFolderPrefix).size());
  const auto dash = rest.find('-');
  const auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dash == std::string::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
    return std::nullopt;
  return rest;
}

// A folder of this user and not a link.
bool own_folder(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Removes the folder of one record whose lock could be taken (its process is gone), then the
// record; true when a folder was removed.
bool remove_abandoned(const std::filesystem::path& record, int locked) {
  bool removed = false;
  std::string text(kMaxRecordBytes, '\0');
  ssize_t got = 0;
  std::size_t have = 0;
  while (have < text.size() && (got = ::pread(locked, text.data() + have, text.size() - have,
                                              static_cast<off_t>(have))) > 0)
    have += static_cast<std::size_t>(got);
  text.resize(have);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::filesystem::path work_dir(text);
  const auto name = record_name_of(work_dir);
  if (work_dir.is_absolute() && name && *name == record.filename().string() &&
      own_folder(work_dir)) {
    std::error_code ignored;
    removed = std::filesystem::remove_all(work_dir, ignored) > 0;
  }
  // A record whose folder is gone, or was never made, or is not one of ours goes too.
  ::unlink(record.c_str());
  return removed;
}

}  // namespace

void keep_work_folder_records(const std::filesystem::path& data_dir) {
  record_folder.set(data_dir.empty() ? std::filesystem::path() : data_dir / kRecordFolder);
}

WorkFolderRecord& WorkFolderRecord::operator=(WorkFolderRecord&& other) noexcept {
  if (this != &other) {
    drop();
    file_ = std::move(other.file_);
    lock_ = std::move(other.lock_);
    other.file_.clear();
  }
  return *this;
}

WorkFolderRecord::~WorkFolderRecord() {
  drop();
}

void WorkFolderRecord::leave() {
  file_.clear();
  lock_.reset();
}

void WorkFolderRecord::drop() {
  if (!file_.empty()) ::unlink(file_.c_str());
  file_.clear();
  lock_.reset();
}

WorkFolderRecord WorkFolderRecord::open(const std::filesystem::path& work_dir) {
  WorkFolderRecord record;
  const auto folder = record_folder.copy();
  const auto name = record_name_of(work_dir);
  if (folder.empty() || !name) return record;
  if (!create_folders(folder, 0700)) return record;
  // Written and locked under a name of its own, then moved into place: a start that looks at
  // the record meanwhile finds it locked or not at all.
  const auto partial = folder / (*name + ".new");
  UniqueFd fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return record;
  const bool written = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
                       write_all(fd.get(), work_dir.string() + "\n").ok() &&
                       ::rename(partial.c_str(), (folder / *name).c_str()) == 0;
  if (!written) {
    ::unlink(partial.c_str());
    return record;
  }
  record.file_ = folder / *name;
  record.lock_ = std::move(fd);
  return record;
}

int remove_abandoned_work_folders(const std::filesystem::path& data_dir) {
  int removed = 0;
  if (data_dir.empty()) return removed;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(data_dir / kRecordFolder, ec)) {
    const auto& record = entry.path();
    UniqueFd fd(::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) continue;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Locked: its process still runs (or another start is looking at it right now).
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    if (remove_abandoned(record, fd.get())) ++removed;
  }
  return removed;
}

}  // namespace zuvan
