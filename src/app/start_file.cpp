#include "app/start_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/paths.h"
#include "core/text.h"
#include "core/utf8.h"
#include "player/neighbors.h"

namespace zuvan {

std::optional<std::string> file_from_args(const std::vector<std::string>& args,
                                          const std::filesystem::path& working_folder) {
  std::optional<std::string> first;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A name that is not UTF-8 could not reach the page intact: it is skipped rather than
    // shown as a look-alike.
    if (arg.starts_with('-') || arg.empty() || !utf8::is_valid(arg)) continue;
    std::filesystem::path path(arg);
    if (path.is_relative() && !working_folder.empty()) path = working_folder / path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path.string();
    if (!first) first = path.string();
  }
  return first;
}

}  // namespace zuvan

namespace zuvan {

namespace {

// File systems whose files are read over the network.
bool on_network_file_system(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x01021997:  // 9P
    case 0x73757245:  // Coda
    case 0x5346414F:  // AFS
    case 0x00C36400:  // Ceph
      return true;
    default:
      return false;
  }
}

}  // namespace

ReadAheadResult read_ahead(const std::string& path) {
  const auto ext = path_extension(path);
  if (ext && ext->size() == 3 && equals_ignore_ascii_case(*ext, "lnk")) return std::nullopt;

  // Only a regular file is opened: a start-up name may name a pipe or a device, which an open
  // alone can block or set going.
  struct stat named {};
  const bool regular = ::stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode);
  const int fd = regular ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1;
  if (fd >= 0) {
    struct stat st {};
    if (!on_network_file_system(fd) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      const auto size = static_cast<std::uint64_t>(st.st_size);
      std::vector<char> buffer(kReadAheadChunk);
      std::size_t total = 0;
      while (total < kReadAheadHead) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;  // end of file, or a failure that ends the phase
        total += static_cast<std::size_t>(n);
      }
      if (size > kReadAheadTailMin &&
          ::lseek(fd, static_cast<off_t>(size - kReadAheadChunk), SEEK_SET) >= 0) {
        std::size_t got = 0;
        while (got < buffer.size()) {
          const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          got += static_cast<std::size_t>(n);
        }
      }
    }
    ::close(fd);
  }
  return ScannedNeighbors{path, find_neighbors(path)};
}

}  // namespace zuvan
