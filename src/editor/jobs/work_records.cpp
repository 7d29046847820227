#include "editor/jobs/work_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/files.h"
#include "core/guarded.h"
#include "core/system_error.h"
#include "editor/model/output_names.h"
#include "editor/model/tool_failure.h"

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

// What a record holds: the work folder's path on its first line, then, each after a NUL (which
// no path holds), "{device} {inode} {path}" of every name listed.
struct RecordText {
  std::filesystem::path work_dir;
  std::vector<ListedName> names;
};

std::string record_text(const std::filesystem::path& work_dir,
                        const std::vector<ListedName>& names) {
  std::string text = work_dir.string() + "\n";
  for (const auto& name : names) {
    text += '\0';
    text +=
        std::to_string(name.device) + " " + std::to_string(name.inode) + " " + name.path.string();
  }
  return text;
}

std::optional<std::uint64_t> read_number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<ListedName> read_listed_name(std::string_view entry) {
  const auto first = entry.find(' ');
  const auto second = first == std::string_view::npos ? first : entry.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto device = read_number(entry.substr(0, first));
  const auto inode = read_number(entry.substr(first + 1, second - first - 1));
  const std::filesystem::path path(entry.substr(second + 1));
  if (!device || !inode || !path.is_absolute()) return std::nullopt;
  return ListedName{*device, *inode, path};
}

RecordText read_record(int fd) {
  std::string text(kMaxRecordBytes, '\0');
  ssize_t got = 0;
  std::size_t have = 0;
  while (have < text.size() &&
         (got = ::pread(fd, text.data() + have, text.size() - have, static_cast<off_t>(have))) > 0)
    have += static_cast<std::size_t>(got);
  text.resize(have);
  RecordText record;
  std::string_view rest = text;
  auto end = rest.find('\0');
  std::string_view path = rest.substr(0, end);
  if (path.ends_with('\n')) path.remove_suffix(1);
  record.work_dir = std::filesystem::path(path);
  while (end != std::string_view::npos) {
    rest = rest.substr(end + 1);
    end = rest.find('\0');
    if (auto name = read_listed_name(rest.substr(0, end))) record.names.push_back(*name);
  }
  return record;
}

// Removes a listed name while it still stands for the listed file; true when nothing of it is
// left.
bool remove_listed(const ListedName& name) {
  struct stat st {};
  if (::lstat(name.path.c_str(), &st) != 0) return errno == ENOENT;
  if (st.st_dev != name.device || st.st_ino != name.inode) return true;  // another file now
  return ::unlink(name.path.c_str()) == 0;
}

// Removes the folder of one record whose lock could be taken (its process is gone) and the
// names it lists, then the record once nothing of them is left; true when a folder was removed.
bool remove_abandoned(const std::filesystem::path& record, int locked) {
  bool removed = false;
  bool left = false;
  const RecordText text = read_record(locked);
  const auto name = record_name_of(text.work_dir);
  if (text.work_dir.is_absolute() && name && *name == record.filename().string()) {
    // Names are listed only in the records of work folders, for the save's own files.
    for (const auto& listed : text.names)
      left = !remove_listed(listed) || left;
    if (own_folder(text.work_dir)) {
      std::error_code ignored;
      removed = std::filesystem::remove_all(text.work_dir, ignored) > 0;
      left = own_folder(text.work_dir) || left;
    }
  }
  // A record whose folder is gone, or was never made, or is not one of ours goes too; one
  // whose folder or names could not be removed (the folder that holds them is read-only) stays
  // for a later start.
  if (!left) ::unlink(record.c_str());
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
    work_dir_ = std::move(other.work_dir_);
    lock_ = std::move(other.lock_);
    listing_ = std::exchange(other.listing_, false);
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
  listing_ = false;
}

bool WorkFolderRecord::rewrite(const std::string& text) {
  if (!lock_.valid()) return false;
  // Flushed: a machine that stops right after the names were taken still finds the list.
  return ::ftruncate(lock_.get(), 0) == 0 &&
         ::pwrite(lock_.get(), text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
         ::fdatasync(lock_.get()) == 0;
}

bool WorkFolderRecord::list_names(const std::vector<ListedName>& names) {
  listing_ = rewrite(record_text(work_dir_, names));
  return listing_;
}

void WorkFolderRecord::clear_names() {
  if (listing_ && rewrite(record_text(work_dir_, {}))) listing_ = false;
}

void WorkFolderRecord::drop() {
  if (!file_.empty()) ::unlink(file_.c_str());
  file_.clear();
  lock_.reset();
  listing_ = false;
}

Result<WorkFolderRecord> WorkFolderRecord::open(const std::filesystem::path& work_dir) {
  WorkFolderRecord record;
  const auto folder = record_folder.copy();
  const auto name = record_name_of(work_dir);
  if (folder.empty() || !name) return record;
  const auto refused = [&](std::string_view system_text) {
    return error(record_refused_error(folder.parent_path().string(), says_disk_full(system_text)));
  };
  if (Status made = create_folders(folder, 0700); !made) return refused(made.error());
  // Written and locked under a name of its own, then moved into place: a start that looks at
  // the record meanwhile finds it locked or not at all.
  const auto partial = folder / (*name + ".new");
  UniqueFd fd(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) return refused(system_error_text(errno));
  Status written = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0
                       ? write_all(fd.get(), work_dir.string() + "\n")
                       : Status(error(system_error_text(errno)));
  if (written && ::rename(partial.c_str(), (folder / *name).c_str()) != 0) {
    written = error(system_error_text(errno));
  }
  if (!written) {
    ::unlink(partial.c_str());
    return refused(written.error());
  }
  record.file_ = folder / *name;
  record.work_dir_ = work_dir;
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
