#include "editor/run/packet_demux.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/numbers.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_library.h"
#include "editor/run/ffprobe_run.h"
#include "raw/picture_order.h"

namespace zuvan {

namespace {

using Clock = std::chrono::steady_clock;

// What stops a listing: the job's cancel flag and the time limit. The library asks while it
// waits on the file; the packet loop asks between packets.
struct Stop {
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

// A time as ffprobe writes it: "N/A" for none, else the seconds with six decimals.
std::string time_text(std::int64_t ts, AVRational base) {
  if (ts == AV_NOPTS_VALUE) return "N/A";
  char text[64];
  std::snprintf(text, sizeof text, "%f",
                static_cast<double>(ts) * (base.num / static_cast<double>(base.den)));
  return text;
}

// An interval end as the listing's seek and end take it, in microseconds.
std::int64_t micros(const std::string& seconds) {
  return std::llround(numbers::parse_double(seconds).value_or(0.0) * 1'000'000.0);
}

}  // namespace

Result<std::vector<VideoPacket>> demux_video_packets(const MediaInfo& info,
                                                     std::uint64_t video_index, double from,
                                                     double to, const ToolLimits& limits) {
  ZUVAN_TAKE(lib, demux_library());
  Stop stop;
  stop.cancel = limits.cancel;
  if (limits.time_limit) stop.deadline = Clock::now() + *limits.time_limit;
  const auto stopped = [&]() -> Error {
    if (stop.timed_out) return error("The editing tool took too long and was stopped.");
    return cancelled_error();
  };
  const std::string url = tool_path_argument(info.path);
  // The file's own failure, in the words a failed ffprobe gives for it.
  const auto failed = [&](int code) -> Error {
    if (stop.now()) return stopped();
    char reason[256] = {};
    lib->error_text(code, reason, sizeof reason);
    return error(describe_tool_failure(url + ": " + reason));
  };
  if (stop.now()) return stopped();

  AVFormatContext* context = lib->alloc_context();
  if (context == nullptr) return error(describe_tool_failure("Cannot allocate memory"));
  context->interrupt_callback = {&Stop::asked, &stop};
  AVDictionary* options = nullptr;
  // ffprobe reads every program of an MPEG transport stream before it starts.
  lib->dict_set(&options, "scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);
  int code = lib->open_input(&context, url.c_str(), nullptr, &options);
  lib->dict_free(&options);
  if (code < 0) return failed(code);  // the library has freed the context
  const auto close = [&lib](AVFormatContext* c) { lib->close_input(&c); };
  std::unique_ptr<AVFormatContext, decltype(close)> open(context, close);
  if ((code = lib->find_stream_info(context, nullptr)) < 0) return failed(code);
  if (video_index >= context->nb_streams) {
    return error(describe_tool_failure("the file has no stream " + numbers::integer(video_index)));
  }
  const int index = static_cast<int>(video_index);
  const AVRational base = context->streams[index]->time_base;
  // As ffprobe does for the streams it does not list: the demuxer passes over their packets.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (i != video_index) context->streams[i]->discard = AVDISCARD_ALL;
  }

  const auto interval = packet_list_interval(from, to, info.start);
  const std::int64_t end = micros(interval.end);
  if ((code = lib->seek_file(context, -1, -INT64_MAX, micros(interval.start), INT64_MAX, 0)) < 0) {
    return failed(code);
  }
  const auto free_packet = [&lib](AVPacket* p) { lib->packet_free(&p); };
  std::unique_ptr<AVPacket, decltype(free_packet)> packet(lib->packet_alloc(), free_packet);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));
  PacketReader reader(info.start);
  // H.264 pictures carry their place in the order pictures are shown, which a join of two
  // stretches must keep rising (edit_plan's cuts).
  const AVCodecParameters* codec = context->streams[index]->codecpar;
  std::optional<H264OrderReader> order;
  if (codec->codec_id == AV_CODEC_ID_H264) {
    order.emplace(Bytes(codec->extradata, codec->extradata != nullptr
                                              ? static_cast<std::size_t>(codec->extradata_size)
                                              : 0));
  }
  // The position of the listing: the container's start until a packet of the stream gives
  // its own; the listing ends at the first packet at or past the interval's end. A read that
  // fails ends it as the end of the file does.
  std::int64_t position = context->start_time;
  while (lib->read_frame(context, packet.get()) == 0) {
    const bool ours = packet->stream_index == index;
    if (ours && packet->pts != AV_NOPTS_VALUE) {
      position = lib->rescale_q(packet->pts, base, AVRational{1, AV_TIME_BASE});
    }
    if (ours && position != AV_NOPTS_VALUE && position >= end) break;
    if (ours) {
      std::optional<SliceOrder> picture;
      if (order && packet->data != nullptr && packet->size > 0) {
        picture = order->packet(Bytes(packet->data, static_cast<std::size_t>(packet->size)));
      }
      reader.line(time_text(packet->pts, base) + "," + time_text(packet->dts, base) + "," +
                      ((packet->flags & AV_PKT_FLAG_KEY) != 0 ? "K" : "_"),
                  picture);
    }
    lib->packet_unref(packet.get());
    if (stop.now()) return stopped();
  }
  if (stop.now()) return stopped();
  return reader.take();
}

}  // namespace zuvan
