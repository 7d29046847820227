#include "editor/run/demux_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "core/numbers.h"
#include "editor/model/tool_failure.h"
#include "editor/run/ffprobe_run.h"

namespace zuvan {

using Clock = std::chrono::steady_clock;

namespace {

std::atomic<std::uint64_t> opened{0};

}  // namespace

std::uint64_t DemuxInput::openings() {
  return opened.load();
}

// What stops the work on a file: the job's cancel flag and the time limit. The library asks
// while it waits on the file; the callers ask between packets.
struct DemuxInput::Stop {
  const std::atomic<bool>* cancel = nullptr;
  std::optional<Clock::time_point> deadline;
  bool timed_out = false;

  bool now() {
    if (cancel != nullptr && cancel->load()) return true;
    if (deadline && Clock::now() >= *deadline) timed_out = true;
    return timed_out;
  }
  static int asked(void* self) { return static_cast<Stop*>(self)->now() ? 1 : 0; }
};

// A regular file read by the library through a descriptor of the program's own, as its own file
// reading reads it (the same reads and seeks of the same bytes): the descriptor can be closed
// and opened again under the library's reading, whose buffer and index stay what they were.
struct DemuxInput::File {
  const DemuxLibrary* lib = nullptr;
  std::string path;
  int fd = -1;
  // Where the reading stood when the file was let go.
  off_t position = 0;
  AVIOContext* io = nullptr;

  static constexpr int kBufferSize = 32768;  // as the library's own file reading

  static int read(void* self, std::uint8_t* into, int size) {
    const int fd = static_cast<File*>(self)->fd;
    if (fd < 0) return AVERROR(EBADF);
    ssize_t got = 0;
    do {
      got = ::read(fd, into, static_cast<std::size_t>(size));
    } while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  static std::int64_t seek(void* self, std::int64_t offset, int whence) {
    const int fd = static_cast<File*>(self)->fd;
    if (fd < 0) return AVERROR(EBADF);
    if ((whence & AVSEEK_SIZE) != 0) {
      struct stat st {};
      if (::fstat(fd, &st) != 0) return AVERROR(errno);
      return st.st_size;
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
  }
};

void DemuxInput::FileFree::operator()(File* file) const {
  if (file->io != nullptr) {
    file->lib->free_bytes(file->io->buffer);
    file->lib->free_io(&file->io);
  }
  if (file->fd >= 0) ::close(file->fd);
  delete file;
}

void DemuxInput::Close::operator()(AVFormatContext* context) const {
  lib->close_input(&context);
}

DemuxInput::DemuxInput(const DemuxLibrary* lib, std::string url, std::unique_ptr<Stop> stop)
    : lib_(lib), url_(std::move(url)), stop_(std::move(stop)), context_(nullptr, Close{lib}) {}

int DemuxInput::read_frame(AVPacket* packet) {
  if (unread_.empty()) return lib_->read_frame(context_.get(), packet);
  lib_->packet_move_ref(packet, unread_.front().get());
  unread_.pop_front();
  return 0;
}

void DemuxInput::keep_unread(const AVPacket* packet) {
  OwnedPacket copy = new_packet(*lib_);
  if (copy && lib_->packet_ref(copy.get(), packet) == 0) {
    unread_.push_back(std::move(copy));
  } else {
    unread_whole_ = false;
  }
}

void DemuxInput::forget_unread() {
  unread_.clear();
  unread_whole_ = true;
}

bool DemuxInput::let_go_of_file() {
  if (!file_) return false;
  if (file_->fd < 0) return true;
  const off_t at = ::lseek(file_->fd, 0, SEEK_CUR);
  if (at < 0) return false;
  file_->position = at;
  ::close(file_->fd);
  file_->fd = -1;
  return true;
}

bool DemuxInput::file_let_go() const {
  return file_ && file_->fd < 0;
}

Status DemuxInput::take_up_file(const FileIdentity& identity) {
  if (!file_) return error(describe_tool_failure(url_ + ": the file was not let go"));
  if (file_->fd >= 0) return {};
  const int fd = ::open(file_->path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(AVERROR(errno));
  if (file_identity(fd) != identity || ::lseek(fd, file_->position, SEEK_SET) != file_->position) {
    ::close(fd);
    return error(describe_tool_failure(url_ + ": the file changed"));
  }
  file_->fd = fd;
  return {};
}

DemuxInput::DemuxInput(DemuxInput&&) noexcept = default;

DemuxInput& DemuxInput::operator=(DemuxInput&& other) noexcept {
  if (this == &other) return *this;
  context_.reset();  // closed before the file it reads and the stop it asks
  lib_ = other.lib_;
  url_ = std::move(other.url_);
  stop_ = std::move(other.stop_);
  file_ = std::move(other.file_);
  context_ = std::move(other.context_);
  unread_ = std::move(other.unread_);
  unread_whole_ = other.unread_whole_;
  return *this;
}
DemuxInput::~DemuxInput() = default;

void DemuxInput::set_limits(const ToolLimits& limits) {
  stop_->cancel = limits.cancel;
  stop_->deadline.reset();
  if (limits.time_limit) stop_->deadline = Clock::now() + *limits.time_limit;
  stop_->timed_out = false;
}

bool DemuxInput::stop_asked() {
  return stop_->now();
}

Error DemuxInput::stopped() const {
  if (stop_->timed_out) return error("The editing tool took too long and was stopped.");
  return cancelled_error();
}

Error DemuxInput::failed(int code) {
  if (stop_asked()) return stopped();
  char reason[256] = {};
  lib_->error_text(code, reason, sizeof reason);
  return error(describe_tool_failure(url_ + ": " + reason));
}

Result<DemuxInput> DemuxInput::open(const DemuxLibrary& library, const std::string& path,
                                    const ToolLimits& limits, bool headers_only) {
  const DemuxLibrary* lib = &library;
  DemuxInput input(lib, tool_path_argument(path), std::make_unique<Stop>());
  input.set_limits(limits);
  if (input.stop_asked()) return input.stopped();

  AVFormatContext* context = lib->alloc_context();
  if (context == nullptr) return error(describe_tool_failure("Cannot allocate memory"));
  context->interrupt_callback = {&Stop::asked, input.stop_.get()};
  // A regular file is read through a descriptor of the program's own, which can be let go
  // between answers while what was read of the file is kept (let_go_of_file); anything else is
  // opened by the library itself.
  if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    input.file_.reset(new File{lib, path, fd, 0, nullptr});
    struct stat st {};
    auto* buffer = static_cast<unsigned char*>(::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                                                   ? lib->alloc_bytes(File::kBufferSize)
                                                   : nullptr);
    if (buffer != nullptr) {
      input.file_->io = lib->alloc_io(buffer, File::kBufferSize, 0, input.file_.get(), &File::read,
                                      nullptr, &File::seek);
      if (input.file_->io == nullptr) lib->free_bytes(buffer);
    }
    if (input.file_->io != nullptr) {
      input.file_->io->seekable = AVIO_SEEKABLE_NORMAL;
      context->pb = input.file_->io;
    } else {
      input.file_.reset();
    }
  }
  AVDictionary* options = nullptr;
  // ffprobe reads every program of an MPEG transport stream before it starts.
  lib->dict_set(&options, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
  const int code = lib->open_input(&context, input.url_.c_str(), nullptr, &options);
  lib->dict_free(&options);
  if (code < 0) return input.failed(code);  // the library has freed the context
  input.context_.reset(context);
  ++opened;
  if (headers_only) return input;
  ZUVAN_CHECK(input.read_streams());
  return input;
}

Status DemuxInput::read_streams() {
  if (const int read = lib_->find_stream_info(context_.get(), nullptr); read < 0) {
    return failed(read);
  }
  return {};
}

std::string ffprobe_time(std::int64_t ts, AVRational base) {
  if (ts == AV_NOPTS_VALUE) return "N/A";
  char text[64];
  std::snprintf(text, sizeof text, "%f",
                static_cast<double>(ts) * (base.num / static_cast<double>(base.den)));
  return text;
}

std::optional<double> ffprobe_seconds(std::int64_t ts, AVRational base) {
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  const double seconds = static_cast<double>(ts) * (base.num / static_cast<double>(base.den));
  // The text rounds the exact seconds to the microsecond. The product below is off from their
  // exact microseconds by at most half a unit of its last place (under 2^-13 below 2^40), so
  // where it lies farther than a thousandth from a half its nearest integer is that rounding,
  // and the text reads back as that integer divided by a million, both rounded to the nearest
  // double. Near a half, far out or not finite, the text itself is written and read.
  const double micros = seconds * 1'000'000.0;
  constexpr double kExactBelow = 1099511627776.0;  // 2^40
  if (std::fabs(micros) < kExactBelow &&
      std::fabs(std::fabs(micros - std::trunc(micros)) - 0.5) > 1e-3) {
    const double whole = std::round(micros);
    // "-0.000000" reads back as a negative zero.
    return whole == 0 ? std::copysign(0.0, seconds) : whole / 1'000'000.0;
  }
  return numbers::parse_double(ffprobe_time(ts, base));
}

}  // namespace zuvan
