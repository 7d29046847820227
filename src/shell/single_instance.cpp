/*
 * Keeps one instance per user and data folder through a Unix socket in the abstract namespace,
 * named from the user id and a hash of the data folder. claim_or_forward first tries to bind and
 * listen. When that fails, it connects instead, checks the peer's user, sends the launch as JSON,
 * closes its writing side and waits for the other end to close. The first instance's
 * InstanceListener accepts on its own thread, reads each message to its end, parses it with
 * read_forwarded_launch and passes it to on_launch.
 */
#include "shell/single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/numbers.h"

namespace zuvan {

namespace {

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

// An address in the abstract namespace: no file to leave behind or to be planted.
socklen_t make_address(const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The first byte of sun_path stays zero, which marks the abstract namespace; a name longer than
  // sizeof sun_path - 1 bytes is cut to fit.
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
  std::memcpy(address.sun_path + 1, name.data(), length);
  // The length counts the leading zero and the name's bytes only, with no terminating zero, since
  // an abstract name is exactly the bytes within that length.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
}

bool same_user(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  // SO_PEERCRED gives the credentials of the process at the other end; a failing query counts as
  // another user.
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
    // The deadline covers the whole message, so retries after EINTR and each further chunk share
    // what is left of `limit`.
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // Only the other side closing completes the message; a timeout, a read error or text over
    // kMaxMessage yields none.
    if (n == 0) return text;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > kMaxMessage) return std::nullopt;
  }
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // MSG_NOSIGNAL turns a peer that has gone into an error return instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string SingleInstance::socket_name(const std::filesystem::path& data_dir) {
  std::string hash;
  const std::uint64_t h = fnv1a(data_dir.string());
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4)
    hash.push_back(kHex[(h >> shift) & 0xF]);
  return "com.brenic.zuvan/" + numbers::integer(std::uint64_t{::getuid()}) + "/" + hash;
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
  out.end_object();
  return out.take();
}

Result<ForwardedLaunch> read_forwarded_launch(std::string_view text) {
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
    // One argument that is not a string refuses the whole launch; keys other than cwd and args are
    // ignored.
    if (a.kind() != json::Kind::String) return error("not a forwarded launch");
    launch.args.push_back(a.as_string());
  }
  return launch;
}

SingleInstance::Claim SingleInstance::claim_or_forward(const std::string& name,
                                                       const ForwardedLaunch& launch) {
  sockaddr_un address{};
  const socklen_t length = make_address(name, address);
  // Two starts at once: one binds, the other finds it listening (after a moment).
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return {};
    // When bind or listen fails, the name may be held by a running instance, so the loop tries to
    // connect to it.
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::listen(server, 16) == 0) {
      Claim claim{Role::First, std::unique_ptr<InstanceListener>(new InstanceListener())};
      claim.listener->fd_ = server;
      return claim;
    }
    ::close(server);

    const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) return {};
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0) {
      // Hand over only to an instance of the same user.
      if (!same_user(client)) {
        ::close(client);
        return {};
      }
      const bool sent = write_all(client, forwarded_launch_json(launch));
      ::shutdown(client, SHUT_WR);
      // The running instance closes the connection once it has the message.
      (void)read_all(client, std::chrono::seconds(2));
      ::close(client);
      // The reply is only waited for; whether the launch counts as handed over rests on the write
      // alone.
      if (sent) return Claim{Role::Forwarded, nullptr};
      return {};
    }
    ::close(client);
    // Neither bind nor connect worked, as when the other instance has bound but not yet listens;
    // after 20 tries 25 ms apart the launch runs alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return {};
}

InstanceListener::~InstanceListener() {
  // Shutting the socket down makes the blocked accept4 fail, which ends the thread; the descriptor
  // is closed only after the join, so the thread never uses a closed or reused number.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (thread_ && thread_->joinable()) thread_->join();
  if (fd_ >= 0) ::close(fd_);
}

void InstanceListener::start(std::function<void(ForwardedLaunch)> on_launch) {
  thread_ = std::make_unique<std::thread>([fd = fd_, on_launch = std::move(on_launch)] {
    while (true) {
      const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the listener was shut down
      }
      // Only the same user's launches are taken.
      if (same_user(client)) {
        // Clients are served one at a time, so a client that neither sends nor closes holds the
        // others back for up to two seconds.
        if (auto text = read_all(client, std::chrono::seconds(2))) {
          if (auto launch = read_forwarded_launch(*text)) {
            try {
              on_launch(std::move(launch).value());
            } catch (...) {
            }
          }
        }
      }
      ::close(client);
    }
  });
}

}  // namespace zuvan
