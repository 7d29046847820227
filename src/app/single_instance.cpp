/*
 * Keeps one running instance per user and data folder, using a lock file and a Unix socket in a
 * folder checked to be private. `place_for` picks the folder and name, and `claim_or_forward` then
 * either takes the lock and listens, or connects and sends the launch as JSON built by
 * `forwarded_launch_json`. The first instance's `InstanceListener` owns the socket and the lock
 * descriptor, and its thread passes each message it can parse to `on_launch`. Both sides check the
 * peer's user id with SO_PEERCRED.
 */
#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/build.h"
#include "core/caught.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/numbers.h"
#include "core/system_error.h"
#include "core/unique_fd.h"

namespace zuvan {

namespace {

// `read_all` gives up once a message grows past this many bytes (1,048,576).
constexpr std::size_t kMaxMessage = 1 << 20;

// 64-bit FNV-1a: a name that is the same for every build of the program.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The socket's address: the path through this process's descriptor of the checked folder, so
// that it is short whatever the folder's path and names exactly the folder that was checked.
std::optional<socklen_t> make_address(int folder_fd, const std::string& file,
                                      sockaddr_un& address) {
  // With folder_fd 7 and file "x.sock" the path is "/proc/self/fd/7/x.sock", so its length does
  // not depend on how deep the real folder is.
  const std::string path =
      "/proc/self/fd/" + numbers::integer(std::int64_t{folder_fd}) + "/" + file;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // `>=` leaves at least one byte of the zeroed `sun_path` as the terminating zero.
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.data(), path.size());
  // The length counts that terminating zero byte.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
}

// A folder of this user that no other user can enter.
Status private_folder(int fd, const std::filesystem::path& folder) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return error(folder.string() + ": " + system_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return error(folder.string() + " is not a folder");
  if (st.st_uid != ::getuid()) return error(folder.string() + " belongs to another user");
  // Any group or other permission bit refuses the folder.
  if ((st.st_mode & 077) != 0) return error(folder.string() + " is open to other users");
  return {};
}

// Alone carries no listener, only the reason.
SingleInstance::Claim alone(std::string problem) {
  return {SingleInstance::Role::Alone, nullptr, std::move(problem)};
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // A failed query counts as another user.
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// Reads until the other side closes, at most kMaxMessage bytes, giving up after `limit`.
std::optional<std::string> read_all(int fd, std::chrono::milliseconds limit) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + limit;
  char chunk[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    // The remaining time is cut to whole milliseconds, so less than 1 ms left ends the wait.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // Zero means the poll timed out; other errors also give up.
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // End of stream returns what was read, which may be empty.
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
    // The size is checked after the append, so the last chunk can take the text up to 4095 bytes
    // past the limit before it is refused.
    if (text.size() > kMaxMessage) return std::nullopt;
  }
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return rather than SIGPIPE.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

InstancePlace SingleInstance::place_for(const std::filesystem::path& data_dir) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // `stat` follows links, and the mode must be exactly 0700 with this user as owner.
  if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700) {
    std::string key;
    const std::uint64_t h = fnv1a(data_dir.string());
    static constexpr char kHex[] = "0123456789abcdef";
    // Sixteen hex digits, most significant nibble first.
    for (int shift = 60; shift >= 0; shift -= 4)
      key.push_back(kHex[(h >> shift) & 0xF]);
    return {runtime, std::string(kAppIdentifier) + "-" + key};
  }
  // Without a usable runtime folder the files sit in the data folder as ".instance.lock" and
  // ".instance.sock".
  return {data_dir, ".instance"};
}

std::string forwarded_launch_json(const ForwardedLaunch& launch) {
  json::Writer out;
  out.begin_object();
  out.key("cwd");
  out.string(launch.working_folder);
  out.key("args");
  out.begin_array();
  for (const auto& a : launch.args)
    out.string(a);
  out.end_array();
  // The "launched" key is left out when there is no moment, and the reader then leaves `launched`
  // empty.
  if (launch.launched) {
    out.key("launched");
    out.begin_object();
    out.key("ticks");
    out.integer(launch.launched->start_ticks);
    out.key("pid");
    out.integer(launch.launched->pid);
    out.end_object();
  }
  out.end_object();
  return out.take();
}

Result<ForwardedLaunch> read_forwarded_launch(std::string_view text) {
  // Only "cwd", "args" and "launched" are read, and any other key is ignored.
  auto v = json::parse(text);
  if (!v) return std::move(v).take_error();
  const json::Value* cwd = v->find("cwd");
  const json::Value* args = v->find("args");
  if (cwd == nullptr || cwd->kind() != json::Kind::String || args == nullptr ||
      args->kind() != json::Kind::Array) {
    return error("not a forwarded launch");
  }
  ForwardedLaunch launch;
  launch.working_folder = cwd->as_string();
  for (const auto& a : args->items()) {
    // A single non-string argument rejects the whole message.
    if (a.kind() != json::Kind::String) return error("not a forwarded launch");
    launch.args.push_back(a.as_string());
  }
  if (const json::Value* launched = v->find("launched")) {
    const auto whole = [&](const char* key) -> std::optional<std::int64_t> {
      const json::Value* n = launched->find(key);
      // Each number must be an integer that is not negative and fits in int64.
      if (n == nullptr || n->kind() != json::Kind::Int || n->as_integer().negative ||
          n->as_integer().magnitude > std::uint64_t{INT64_MAX}) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(n->as_integer().magnitude);
    };
    const auto ticks = whole("ticks"), pid = whole("pid");
    // A "launched" object with a bad or missing field rejects the message instead of dropping the
    // moment.
    if (!ticks || !pid) return error("not a forwarded launch");
    launch.launched = LaunchMoment{*ticks, *pid};
  }
  return launch;
}

std::optional<LaunchMoment> this_launch() {
  const auto ticks = process_start_ticks();
  if (!ticks) return std::nullopt;
  return LaunchMoment{*ticks, std::int64_t{::getpid()}};
}

SingleInstance::Claim SingleInstance::claim_or_forward(const InstancePlace& place,
                                                       const ForwardedLaunch& launch) {
  const std::string& folder = place.folder.string();
  // Each failure below ends in Alone, so the program still runs without sharing.
  if (folder.empty()) return alone("no data folder is known");
  if (Status made = create_folders(place.folder, 0700); !made) {
    return alone("could not create " + folder + ": " + made.error());
  }
  // Everything below goes through this descriptor of the checked folder.
  UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // O_PATH only names the folder, and the check and every later `openat`, `unlinkat` and socket
  // path go through this one descriptor.
  if (!dir.valid()) return alone(folder + ": " + system_error_text(errno));
  if (Status checked = private_folder(dir.get(), place.folder); !checked) {
    return alone(checked.error());
  }
  const std::string lock_name = place.name + ".lock", socket_name = place.name + ".sock";
  // O_NOFOLLOW refuses a symbolic link placed at the lock's name.
  UniqueFd lock(
      ::openat(dir.get(), lock_name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock.valid()) return alone(lock_name + ": " + system_error_text(errno));
  sockaddr_un address{};
  const auto length = make_address(dir.get(), socket_name, address);
  if (!length) return alone("the socket's address is too long");

  // The lock's holder is the first instance; a later launch waits a moment for it to listen.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The loop tries about every 25 ms for up to 5 seconds, which is at most about 200 rounds.
  while (true) {
    // LOCK_NB makes the lock fail at once with EWOULDBLOCK while another process holds it.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      // A socket left by an instance that was killed is replaced.
      (void)::unlinkat(dir.get(), socket_name.c_str(), 0);
      UniqueFd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
      if (!server.valid() ||
          ::bind(server.get(), reinterpret_cast<sockaddr*>(&address), *length) != 0 ||
          ::listen(server.get(), 16) != 0) {
        return alone("could not listen on " + (place.folder / socket_name).string() + ": " +
                     system_error_text(errno));
      }
      // The listener takes both descriptors through `release`, so the lock stays held as long as
      // the listener lives.
      Claim claim{Role::First, std::unique_ptr<InstanceListener>(new InstanceListener()), {}};
      claim.listener->fd_ = server.release();
      claim.listener->lock_fd_ = lock.release();
      return claim;
    }
    // EWOULDBLOCK means a running instance holds the lock, and only that case or EINTR goes on to
    // connect.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return alone("could not lock " + lock_name + ": " + system_error_text(errno));
    }
    // The connect can fail while the lock holder is between its `flock` and its `listen`, and the
    // loop then retries.
    UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (client.valid() &&
        ::connect(client.get(), reinterpret_cast<sockaddr*>(&address), *length) == 0) {
      // Hand over only to an instance of the same user.
      if (!same_user(client.get())) return alone("the running instance belongs to another user");
      // Shutting down the write side marks the end of the message, which the reader waits for.
      const bool sent = send_all(client.get(), forwarded_launch_json(launch));
      ::shutdown(client.get(), SHUT_WR);
      // The running instance closes the connection once it has the message.
      (void)read_all(client.get(), std::chrono::seconds(2));
      // Success depends only on the send, and the reply read above is ignored.
      if (sent) return Claim{Role::Forwarded, nullptr, {}};
      return alone("the running instance did not take the launch");
    }
    if (std::chrono::steady_clock::now() > until) {
      return alone("the running instance does not answer");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

// `shutdown` comes first so that the thread's blocked `accept4` returns and `join` can finish.
// Closing `lock_fd_` last releases the flock, and a later launch can then become the first
// instance.
InstanceListener::~InstanceListener() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (thread_ && thread_->joinable()) thread_->join();
  if (fd_ >= 0) ::close(fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void InstanceListener::start(std::function<void(ForwardedLaunch)> on_launch) {
  // The thread copies `fd_` and never closes it, because the destructor owns it.
  thread_ = std::make_unique<std::thread>([fd = fd_, on_launch = std::move(on_launch)] {
    while (true) {
      const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        // Any other accept error ends the thread.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the listener was shut down
      }
      // Only the same user's launches are taken.
      if (same_user(client)) {
        // A message that times out, grows too large or does not parse is dropped, and the
        // connection is still closed, which ends the sender's wait.
        if (auto text = read_all(client, std::chrono::seconds(2))) {
          if (auto launch = read_forwarded_launch(*text)) {
            try {
              on_launch(std::move(launch).value());
            } catch (...) {
              log_caught("a later launch was not taken");
            }
          }
        }
      }
      ::close(client);
    }
  });
}

}  // namespace zuvan
