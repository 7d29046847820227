#include "core/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "core/files.h"
#include "core/system_error.h"
#include "core/temp_files.h"
#include "core/unique_fd.h"

namespace zuvan {

namespace {

std::atomic<std::uint64_t> save_counter{0};

// A taken numbered name is skipped for the next number; this bounds that search.
constexpr int kMaxNameClashes = 1000;

// Never through a link, never an existing file: a planted name is not written through.
constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
  return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// Creates the temporary file; gives its path through `temp`.
Result<UniqueFd> create_temp(const std::filesystem::path& target, TempNaming naming,
                             std::filesystem::path& temp) {
  const std::filesystem::path folder = folder_of(target);
  const std::string name = target.filename().string();
  if (naming == TempNaming::PerProcess) {
    temp = folder / temp_file_name(name, ::getpid());
    int fd = open_retrying(temp.c_str(), kCreateFlags, 0600);
    if (fd < 0 && errno == EEXIST) {
      // Left by an earlier save of a process with this id: removed (a link itself, never what
      // it points to), then created afresh.
      ::unlink(temp.c_str());
      fd = open_retrying(temp.c_str(), kCreateFlags, 0600);
    }
    if (fd < 0) return error(system_error_text(errno));
    return UniqueFd(fd);
  }
  for (int attempt = 0;; ++attempt) {
    temp = folder / temp_file_name(name, ::getpid(), save_counter.fetch_add(1));
    const int fd = open_retrying(temp.c_str(), kCreateFlags, 0600);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EEXIST || attempt + 1 >= kMaxNameClashes) return error(system_error_text(errno));
  }
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& target, std::string_view text,
                             TempNaming naming) {
  std::filesystem::path temp;
  auto fd = create_temp(target, naming, temp);
  if (!fd) return std::move(fd).take_error();

  Status written = write_all(fd->get(), text);
  if (written) written = flush_to_disk(fd->get());
  // A failed close may lose what was written; it is not retried (the descriptor is gone).
  if (written && ::close(fd->release()) != 0) written = error(system_error_text(errno));
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
    written = error(system_error_text(errno));
  }
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // The folder's entries too, so that the rename survives a crash.
  return flush_to_disk(folder_of(target));
}

}  // namespace zuvan
