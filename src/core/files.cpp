#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "core/system_error.h"

namespace zuvan {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return error(system_error_text(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return error(system_error_text(errno));
  if (!S_ISREG(st.st_mode)) return error("not a regular file");
  if (static_cast<std::size_t>(st.st_size) > max_bytes) return error("the file is too large");

  std::string text;
  char chunk[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return error(system_error_text(errno));
    }
    if (n == 0) break;
    // The file may have grown since fstat.
    if (text.size() + static_cast<std::size_t>(n) > max_bytes)
      return error("the file is too large");
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

Status write_new_file(const std::filesystem::path& path, std::string_view text, mode_t mode) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
  if (fd.get() < 0) return error(system_error_text(errno));
  ssize_t n = -1;
  do {
    n = ::write(fd.get(), text.data(), text.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(text.size())) return {};
  const std::string why = n < 0 ? system_error_text(errno) : "failed to write whole buffer";
  ::unlink(path.c_str());
  return error(why);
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

}  // namespace zuvan
