#include "settings/settings_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/files.h"
#include "core/system_error.h"
#include "core/temp_files.h"

namespace zuvan {

namespace {

std::mutex settings_save_lock;
std::atomic<std::uint64_t> settings_save_counter{0};

// A temporary name that already exists (left by a crashed process whose id was reused, or
// planted) is skipped for the next counter value; this bounds that search.
constexpr int kMaxNameClashes = 1000;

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

// Steps after the temporary file is open: write, flush, close, rename. Closes `fd` on every
// path.
Status finish_save(int fd, const std::string& text, const std::filesystem::path& temp,
                   const std::filesystem::path& target) {
  if (Status written = write_all(fd, text); !written) {
    ::close(fd);
    return std::move(written).take_error();
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return error(system_error_text(err));
  }
  if (::close(fd) != 0) return error(system_error_text(errno));
  if (::rename(temp.c_str(), target.c_str()) != 0) return error(system_error_text(errno));
  return {};
}

}  // namespace

Status write_settings_file(const std::filesystem::path& data_dir, const Guarded<Settings>& live) {
  std::lock_guard save(settings_save_lock);
  const Settings copy = live.copy();

  if (data_dir.empty()) {
    return error(
        "could not save settings: no data folder is known (neither XDG_CONFIG_HOME "
        "nor a home folder is set)");
  }
  if (Status made = create_folders(data_dir, 0700); !made) {
    return error("could not create " + data_dir.string() + ": " + made.error());
  }
  const std::filesystem::path target = data_dir / "settings.json";
  const std::string text = settings_to_pretty_json(copy);

  // Created exclusively and without following a link, so a planted file or link is never
  // written through or truncated.
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    const std::uint64_t n = settings_save_counter.fetch_add(1);
    temp = data_dir / temp_file_name("settings.json", ::getpid(), n);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && (errno != EEXIST || attempt + 1 >= kMaxNameClashes)) {
      return error("could not save settings: " + system_error_text(errno));
    }
  }

  if (Status done = finish_save(fd, text, temp, target); !done) {
    ::unlink(temp.c_str());
    return error("could not save settings: " + done.error());
  }
  return {};
}

}  // namespace zuvan
