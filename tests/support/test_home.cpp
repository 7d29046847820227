/*
 * Builds one temporary home per test program and points HOME and the five XDG variables into it;
 * it is removed when the program exits. A function-local static in home() holds it, and a
 * namespace-scope initializer calls home() before main. That way test_home(), unusable_folder()
 * and the environment all see the same folder, in whatever order they are first used. A regular
 * file inside the home lets unusable_folder() name a path that can never be created.
 */
#include "support/test_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace zuvan::testing {

namespace {

class TestHome {
 public:
  // Records which process built the home, so that only that process removes it.
  TestHome() : owner_(::getpid()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zuvan-home-XXXXXX").string();
    // This runs before main, from a static initializer, so it reports with perror and aborts
    // instead of throwing.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("the tests' temporary home");
      std::abort();
    }
    path_ = pattern;
    // A display that needs the user's authority keeps finding it.
    const char* home = std::getenv("HOME");
    // The real home is read before HOME is replaced; after that, the .Xauthority lookup would land
    // in the empty temporary home.
    if (std::getenv("XAUTHORITY") == nullptr && home != nullptr) {
      const auto authority = std::filesystem::path(home) / ".Xauthority";
      std::error_code ec;
      if (std::filesystem::exists(authority, ec)) ::setenv("XAUTHORITY", authority.c_str(), 1);
    }
    ::setenv("HOME", path_.c_str(), 1);
    const char* const folders[][2] = {{"XDG_CONFIG_HOME", "config"},
                                      {"XDG_CACHE_HOME", "cache"},
                                      {"XDG_DATA_HOME", "data"},
                                      {"XDG_STATE_HOME", "state"},
                                      {"XDG_RUNTIME_DIR", "runtime"}};
    // Each variable gets its own subfolder, e.g. XDG_CACHE_HOME becomes <home>/cache, mode 0700.
    for (const auto& [name, folder] : folders) {
      const auto made = path_ / folder;
      ::mkdir(made.c_str(), 0700);
      ::setenv(name, made.c_str(), 1);
    }
    // A regular file: <home>/a-file/data lies below a non-folder, so creating it fails.
    std::ofstream(path_ / "a-file") << "not a folder\n";
  }
  ~TestHome() {
    // Not in a child that was forked and exits without starting another program.
    if (::getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  pid_t owner_;
  std::filesystem::path path_;
};

TestHome& home() {
  // Made on the first call from any caller and destroyed at program exit.
  static TestHome made;
  return made;
}

// Made before main, before anything reads the environment.
[[maybe_unused]] const bool made_at_start = (home(), true);

}  // namespace

const std::filesystem::path& test_home() {
  return home().path();
}

std::filesystem::path unusable_folder() {
  return home().path() / "a-file" / "data";
}

}  // namespace zuvan::testing
