#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <optional>
#include <string>

#include "core/numbers.h"
#include "core/system_error.h"

namespace zuvan {

Result<InputFile> InputFile::open(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return error(system_error_text(errno));
  InputFile file(fd, 0);
  struct stat st {};
  if (::fstat(file.fd_.get(), &st) != 0) return error(system_error_text(errno));
  if (!S_ISREG(st.st_mode)) return error("not a regular file");
  file.size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

void InputFile::hint_sequential() {
  (void)::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
}

Result<std::size_t> InputFile::read_some(void* into, std::size_t size) {
  while (true) {
    const ssize_t n = ::read(fd_.get(), into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return error(system_error_text(errno));
  }
}

Result<std::size_t> InputFile::read_full(void* into, std::size_t size) {
  auto* bytes = static_cast<char*>(into);
  std::size_t done = 0;
  while (done < size) {
    auto n = read_some(bytes + done, size - done);
    if (!n) return n;
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

std::filesystem::path descriptor_path(int fd) {
  return std::filesystem::path("/proc/self/fd") / numbers::integer(std::int64_t{fd});
}

std::string not_regular_file_error(std::string_view path) {
  return "This is not a regular file, so it can't be opened: " + std::string(path);
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  auto file = InputFile::open(path);
  if (!file) return std::move(file).take_error();
  if (file->size() > max_bytes) return error("the file is too large");

  std::string text;
  char chunk[1 << 16];
  while (true) {
    const auto n = file->read_some(chunk, sizeof chunk);
    if (!n) return error(n.error());
    if (*n == 0) break;
    // The file may have grown since it was opened.
    if (text.size() + *n > max_bytes) return error("the file is too large");
    text.append(chunk, *n);
  }
  return text;
}

namespace {

// A new file, never one that exists or is reached through a link; -1 with errno on failure.
int open_new(const std::filesystem::path& path, mode_t mode) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

}  // namespace

Result<bool> create_new_file(const std::filesystem::path& path, mode_t mode) {
  UniqueFd fd(open_new(path, mode));
  if (fd.get() >= 0) return true;
  if (errno == EEXIST) return false;
  return error(system_error_text(errno));
}

Status write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return error(system_error_text(errno));
    }
    if (n == 0) return error("failed to write whole buffer");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

// Writes the text into an unnamed file in the target's folder and gives it the name only once
// it is whole; false when the folder's file system has no unnamed files (or /proc is missing),
// so that the caller writes in place.
std::optional<Status> write_unnamed_then_link(const std::filesystem::path& path,
                                              std::string_view text, mode_t mode) {
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  if (fd.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return std::nullopt;
    return Status(error(system_error_text(errno)));
  }
  if (Status s = write_all(fd.get(), text); !s) return s;
  // link() never replaces a name that is taken and never follows a link planted there.
  const auto self = descriptor_path(fd.get());
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return Status();
  }
  if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return std::nullopt;
  return Status(error(system_error_text(errno)));
}

}  // namespace

Status write_new_file(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  if (auto linked = write_unnamed_then_link(path, text, mode)) return *linked;
  UniqueFd fd(open_new(path, mode));
  if (fd.get() < 0) return error(system_error_text(errno));
  if (Status s = write_all(fd.get(), text); !s) {
    ::unlink(path.c_str());
    return s;
  }
  return {};
}

namespace {

// mkdir that also succeeds when a folder (or a link to one) is already there; errno is set
// on failure.
bool make_folder(const std::filesystem::path& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = err;
  return false;
}

}  // namespace

Status create_folders(const std::filesystem::path& path, mode_t mode) {
  if (make_folder(path, mode)) return {};
  const int err = errno;
  // A missing parent: make it, then try again. Any other failure is the answer, so that a
  // file standing where a folder must be reports "Not a directory" for the path asked for.
  const auto parent = path.parent_path();
  if (err != ENOENT || parent.empty() || parent == path) return error(system_error_text(err));
  if (Status made = create_folders(parent, mode); !made) return made;
  if (make_folder(path, mode)) return {};
  return error(system_error_text(errno));
}

Status flush_to_disk(int fd) {
  int result = -1;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return error(system_error_text(errno));
  return {};
}

Status flush_to_disk(const std::filesystem::path& path) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return error(system_error_text(errno));
  const UniqueFd held(fd);
  return flush_to_disk(held.get());
}

}  // namespace zuvan
