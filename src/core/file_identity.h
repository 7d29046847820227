// Which file a path names and how it is: what tells a save that its source was replaced or
// rewritten while the tools worked on it, and the player that a raw stream's file changed
// since it was indexed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zuvan {

// A file's last-write time, to the nanosecond.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;

  friend bool operator==(const FileTime&, const FileTime&) = default;
};

// The file a path named when it was looked at (its device and inode), with its size and
// last-write time. Two looks with the same identity saw the same file, unchanged as far as
// the file system tells.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  FileTime modified;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of what `path` names now (links followed); none when nothing is there or it
// can't be looked at.
std::optional<FileIdentity> file_identity(std::string_view path);
// The identity of the file an open descriptor holds.
std::optional<FileIdentity> file_identity(int fd);

}  // namespace zuvan
