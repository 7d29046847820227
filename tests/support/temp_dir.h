// A scratch folder for one test, removed with everything in it when the test ends.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace zuvan::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in the buffer itself and creates the folder with mode 0700, so
    // the pattern string becomes the unique path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zuvan-test-XXXXXX").string();
    // Throws, so no test goes on without its folder.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    // The error_code form of remove_all keeps the destructor from throwing; whatever cannot be
    // removed stays behind.
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  // Joins a name below the folder, e.g. dir / "native" gives <folder>/native.
  std::filesystem::path operator/(const std::filesystem::path& rest) const { return path_ / rest; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With an error code the iterator starts at its end when the folder cannot be opened, so the
  // result is empty rather than an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  // Sorting makes the result independent of the order the file system lists entries in.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zuvan::testing
