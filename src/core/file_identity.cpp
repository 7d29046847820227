/*
 * Reads a file's identity by path (stat, which follows links) or by open descriptor (fstat); both
 * go through identity_of, and a failed call gives none.
 */
#include "core/file_identity.h"

#include <sys/stat.h>

#include <string>

namespace zuvan {

namespace {

FileIdentity identity_of(const struct stat& st) {
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::int64_t>(st.st_size),
                      FileTime{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}};
}

}  // namespace

std::optional<FileIdentity> file_identity(std::string_view path) {
  struct stat st {};
  // The path is copied into a std::string because a string_view need not end in a NUL.
  if (::stat(std::string(path).c_str(), &st) != 0) return std::nullopt;
  return identity_of(st);
}

std::optional<FileIdentity> file_identity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identity_of(st);
}

}  // namespace zuvan
