#include "editor/run/demux_input.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>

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

void DemuxInput::Close::operator()(AVFormatContext* context) const {
  lib->close_input(&context);
}

DemuxInput::DemuxInput(const DemuxLibrary* lib, std::string url, std::unique_ptr<Stop> stop)
    : lib_(lib), url_(std::move(url)), stop_(std::move(stop)), context_(nullptr, Close{lib}) {}

DemuxInput::DemuxInput(DemuxInput&&) noexcept = default;
DemuxInput& DemuxInput::operator=(DemuxInput&&) noexcept = default;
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

}  // namespace zuvan
