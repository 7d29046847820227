// Small file helpers over POSIX calls, with errors as values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_identity.h"
#include "core/result.h"
#include "core/unique_fd.h"

namespace zuvan {

// A regular file opened for reading. A FIFO, a device or a folder is refused without blocking.
class InputFile {
 public:
  static Result<InputFile> open(const std::filesystem::path& path);
  InputFile(InputFile&&) noexcept = default;
  InputFile& operator=(InputFile&&) = delete;
  InputFile(const InputFile&) = delete;

  // The size the file had when it was opened.
  std::uint64_t size() const { return size_; }
  // Which file it is, and how it is now.
  std::optional<FileIdentity> identity() const { return file_identity(fd_.get()); }
  // Tells the system that the file will be read once from start to end (a larger read-ahead).
  void hint_sequential();
  // Reads up to `size` bytes at the current position with one system call (an interrupted
  // read is retried); 0 at the end of the file. The error text is the system's.
  Result<std::size_t> read_some(void* into, std::size_t size);
  // Reads until `size` bytes are in or the file ends; gives how many were read.
  Result<std::size_t> read_full(void* into, std::size_t size);

 private:
  InputFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

// The user's sentence for a path that names no regular file but something that is there (a
// named pipe, a socket, a device): "This is not a regular file, so it can't be opened: {path}",
// with the path as given.
std::string not_regular_file_error(std::string_view path);

// The path through this process's descriptor `fd` ("/proc/self/fd/{fd}"): it names the file or
// folder that the descriptor holds, wherever that has been moved or renamed since.
std::filesystem::path descriptor_path(int fd);

// Reads a whole regular file of at most `max_bytes`. A FIFO, a device, a folder or a larger
// file is refused without blocking and without reading it whole.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Writes the whole text at the descriptor's position, retrying interrupted and partial writes.
// The error text is the system's.
Status write_all(int fd, std::string_view text);

// Creates a file that must not exist yet (never through a link) with `mode` and the whole
// text: the name appears only once the file is whole (an unnamed file linked in), so that a
// reader never sees it half written; where the file system has no unnamed files, it is
// written in place and removed when the write fails. Fails with the system's text, "File
// exists" when the name is taken.
Status write_new_file(const std::filesystem::path& path, std::string_view text, mode_t mode);

// Creates an empty file that must not exist yet (never through a link) with `mode`. False
// when anything already has the name (a dangling link too); the system's text on any other
// failure.
Result<bool> create_new_file(const std::filesystem::path& path, mode_t mode);

// Creates a folder and every missing parent, each with `mode`; an existing folder (or a link
// to one) is fine and keeps its mode. The error text is the system's (system_error_text).
Status create_folders(const std::filesystem::path& path, mode_t mode);

// Flushes what was written to the descriptor's file or folder to the disk (fsync), retrying an
// interrupted call, so that it survives a crash of the machine: a file's bytes, a folder's
// entries (a rename into it, say). The error text is the system's.
Status flush_to_disk(int fd);
// The same for the file or folder at `path`.
Status flush_to_disk(const std::filesystem::path& path);

}  // namespace zuvan
