// Replacing a file whole through a temporary file beside it.
#include "core/atomic_write.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/temp_files.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Runs `write` as a user whom the folders' modes hold back: this one, or "nobody" when the
// tests run as root (who may write into any folder). Gives what `write` gave.
Status as_ordinary_user(const std::function<Status()>& write) {
  if (::geteuid() != 0) return write();
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) return error("no user nobody");
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return error("no pipe");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(2);
    const Status s = write();
    const std::string& text = s.error();
    if (::write(pipe_fds[1], text.data(), text.size()) < 0) ::_exit(3);
    ::_exit(s.ok() ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char chunk[256];
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return error("the child failed");
  return WEXITSTATUS(status) == 0 ? Status() : error(text);
}

TEST(AtomicWrite, ReplacesWholeOrLeavesTheOldFile) {
  struct Case {
    const char* what;
    bool folder;                     // the target's folder exists
    std::optional<std::string> old;  // the target's text before
    bool read_only;                  // the folder may not be written
    const char* error;               // empty: the new text is in place
  };
  const Case cases[] = {
      {"new file", true, std::nullopt, false, ""},
      {"replace a longer file", true, std::string(5000, 'x'), false, ""},
      {"replace an empty file", true, "", false, ""},
      {"folder missing", false, std::nullopt, false, "No such file or directory (os error 2)"},
      {"read-only folder", true, "old text", true, "Permission denied (os error 13)"},
  };
  for (const TempNaming naming : {TempNaming::PerProcess, TempNaming::PerSave}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) +
                   (naming == TempNaming::PerProcess ? " (per process)" : " (per save)"));
      TempDir tmp;
      // Others may pass through the scratch folder, so that an ordinary user meets the
      // folder's own mode.
      fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
      const fs::path folder = tmp / "data";
      const fs::path target = folder / "state.json";
      if (c.folder) fs::create_directory(folder);
      if (c.old) write_file(target, *c.old);
      if (c.read_only)
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);

      const auto write = [&] { return write_file_atomically(target, "{\"new\":true}\n", naming); };
      const Status written = c.read_only ? as_ordinary_user(write) : write();
      fs::permissions(tmp.path(), fs::perms::owner_all);
      if (c.folder) fs::permissions(folder, fs::perms::owner_all);

      if (*c.error == '\0') {
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(read_file(target), "{\"new\":true}\n");
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
      } else {
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), c.error);
        if (c.old) {
          EXPECT_EQ(read_file(target), *c.old);
        }
      }
      // No temporary file is left either way.
      const std::vector<std::string> expected = c.old || *c.error == '\0'
                                                    ? std::vector<std::string>{"state.json"}
                                                    : std::vector<std::string>{};
      EXPECT_EQ(names_in(folder), expected);
    }
  }
}

// The one temporary name of a process may be left by an earlier process with the same id, or
// planted as a link: it is replaced, and never written through.
TEST(AtomicWrite, ALeftoverTemporaryNameIsReplacedNotFollowed) {
  TempDir tmp;
  const fs::path target = tmp / "state.json";
  const fs::path temp = tmp / temp_file_name("state.json", ::getpid());
  write_file(tmp / "victim", "precious");
  for (const bool link : {true, false}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    if (link) {
      fs::create_symlink(tmp / "victim", temp);
    } else {
      write_file(temp, "left over");
    }
    ASSERT_TRUE(write_file_atomically(target, "saved", TempNaming::PerProcess).ok());
    EXPECT_EQ(read_file(target), "saved");
    EXPECT_EQ(read_file(tmp / "victim"), "precious");
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp)));
  }
}

}  // namespace
}  // namespace zuvan
