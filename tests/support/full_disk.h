// A folder on a disk that is nearly full, for zuvan-headless and the tools it starts: a small
// tmpfs mounted in a mount namespace of the program's own where a test may mount one (as root,
// or as root of a user namespace), else the real folder with the tests' full_disk library
// preloaded into the program and its tools (ZUVAN_TEST_FULL_DISK=preload chooses it).
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/temp_dir.h"

namespace zuvan::testing {

class FullDiskFolder {
 public:
  // `folder` (made here) holds `source` copied as `name`, and `room` bytes more fit on its disk.
  // Without a source (empty), no room is left: names can be made there, files stay empty (on a
  // tmpfs, a file ".full" takes the one page it has).
  FullDiskFolder(const std::filesystem::path& folder, const std::filesystem::path& source,
                 const std::string& name, std::size_t room)
      : folder_(folder) {
    std::filesystem::create_directories(folder);
    const char* forced = std::getenv("ZUVAN_TEST_FULL_DISK");
    mount_ = (forced == nullptr || std::string(forced) != "preload") ? mount_command() : "";
    if (source.empty()) room = 0;
    if (mount_.empty()) {
      if (!source.empty()) std::filesystem::copy_file(source, folder / name);
      options_.program = ZUVAN_HEADLESS;
      options_.env = {"LD_PRELOAD=" + std::string(FULL_DISK_PRELOAD),
                      "ZUVAN_FULL_DISK_DIR=" + folder.string(),
                      "ZUVAN_FULL_DISK_ROOM=" + std::to_string(room),
                      // A sanitized program lets the library come before its runtime.
                      "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
      return;
    }
    options_.program = "/usr/bin/unshare";
    args_ = mount_ == "root" ? std::vector<std::string>{"-m"}
                             : std::vector<std::string>{"-U", "-r", "-m"};
    if (source.empty()) {
      // A size of 0 would be a tmpfs without a limit.
      args_.insert(args_.end(), {"/bin/sh", "-c",
                                 R"(mount -t tmpfs -o size=4096 tmpfs "$1" &&)"
                                 R"( head -c 4096 /dev/zero > "$1/.full" && exec "$2")",
                                 "sh", folder.string(), ZUVAN_HEADLESS});
      return;
    }
    const auto pages = (std::filesystem::file_size(source) + 4095) / 4096;
    const std::string size = std::to_string(pages * 4096 + room);
    args_.insert(args_.end(),
                 {"/bin/sh", "-c",
                  R"(mount -t tmpfs -o size="$1" tmpfs "$2" && cp "$3" "$2/$4" && exec "$5")", "sh",
                  size, folder.string(), source.string(), name, ZUVAN_HEADLESS});
  }

  const HeadlessOptions& options() const { return options_; }
  const std::vector<std::string>& args() const { return args_; }
  // "tmpfs" or "preloaded library".
  std::string how() const { return mount_.empty() ? "preloaded library" : "tmpfs"; }

  // The folder's names as the program `pid` sees them.
  std::vector<std::string> names(pid_t pid) const {
    if (mount_.empty()) return names_in(folder_);
    return names_in("/proc/" + std::to_string(pid) + "/root" + folder_.string());
  }

  // "root" or "user" when a tmpfs can be mounted in a new mount namespace (as root, or in a
  // new user namespace); empty when neither works.
  static std::string mount_command() {
    static const std::string how = [] {
      TempDir probe;
      const std::string dir = probe.path().string();
      const std::string mount =
          " /bin/sh -c 'mount -t tmpfs -o size=4096 tmpfs \"$0\"' '" + dir + "' >/dev/null 2>&1";
      if (::geteuid() == 0 && std::system(("/usr/bin/unshare -m" + mount).c_str()) == 0)
        return std::string("root");
      if (std::system(("/usr/bin/unshare -U -r -m" + mount).c_str()) == 0)
        return std::string("user");
      return std::string();
    }();
    return how;
  }

 private:
  std::filesystem::path folder_;
  std::string mount_;
  HeadlessOptions options_;
  std::vector<std::string> args_;
};

}  // namespace zuvan::testing
