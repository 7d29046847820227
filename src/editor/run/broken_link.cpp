#include "editor/run/broken_link.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/system_error.h"
#include "core/unique_fd.h"
#include "editor/model/tool_failure.h"
#include "editor/run/demux_input.h"
#include "raw/nal_units.h"
#include "raw/picture_order.h"

namespace zuvan {

namespace {

// How far past the place the demuxer gives for a packet its bytes may begin: a Matroska block
// gives the place of its head (track, time, flags); MP4 the bytes' own.
constexpr std::size_t kMostHeadBytes = 64;
// How many pictures after the CRA are looked at for leading ones: more than any encoder puts
// between it and the first picture shown after it.
constexpr int kMostLeading = 64;

// The type of the first picture NAL unit of a packet; none when it holds none.
std::optional<std::uint8_t> picture_type(Bytes data, std::size_t length_size) {
  for (const Bytes nal : nal_units_of(data, length_size)) {
    const std::uint8_t type = hevc_nal_type(nal);
    if (type <= kHevcLastPicture) return type;
  }
  return std::nullopt;
}

// The first CRA picture's packet: its bytes, where the demuxer places it, and where in it the
// header of each of its slices begins.
struct CraPacket {
  std::vector<std::uint8_t> bytes;
  std::int64_t place = -1;
  std::vector<std::size_t> headers;
  bool rasl_after = false;  // RASL pictures follow it
};

Error marking_failed(const std::filesystem::path& piece, const std::string& why) {
  return error(describe_tool_failure(piece.filename().string() + ": " + why));
}

// Rewrites the slice headers of `cra` in the file at `path` to `type`, after checking that the
// file holds the packet's bytes where the demuxer said.
Status rewrite_headers(const std::filesystem::path& path, const CraPacket& cra, std::uint8_t type) {
  const UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return marking_failed(path, system_error_text(errno));
  std::vector<std::uint8_t> read(cra.bytes.size() + kMostHeadBytes);
  const ssize_t got = ::pread(fd.get(), read.data(), read.size(), cra.place);
  if (got < 0) return marking_failed(path, system_error_text(errno));
  read.resize(static_cast<std::size_t>(got));
  const auto found = std::search(read.begin(), read.end(), cra.bytes.begin(), cra.bytes.end());
  if (found == read.end() || found - read.begin() > static_cast<std::ptrdiff_t>(kMostHeadBytes)) {
    return marking_failed(path, "its first picture is not where its index places it");
  }
  const auto at = cra.place + (found - read.begin());
  for (const std::size_t header : cra.headers) {
    // The type is the six bits after the header's first; the others stay.
    const std::uint8_t byte = static_cast<std::uint8_t>((cra.bytes[header] & 0x81) | (type << 1));
    if (::pwrite(fd.get(), &byte, 1, at + static_cast<std::int64_t>(header)) != 1) {
      return marking_failed(path, system_error_text(errno));
    }
  }
  return {};
}

}  // namespace

Status mark_broken_link(const DemuxLibrary& lib, const std::filesystem::path& piece,
                        const ToolLimits& limits) {
  ZUVAN_TAKE(input, DemuxInput::open(lib, piece.string(), limits, true));
  AVFormatContext* context = input.context();
  int index = -1;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const bool hevc = stream->codecpar->codec_id == AV_CODEC_ID_HEVC &&
                      (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
    if (hevc && index < 0) index = static_cast<int>(i);
    context->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  if (index < 0) return {};
  const AVCodecParameters* codec = context->streams[index]->codecpar;
  const std::size_t length_size = hevc_length_size(
      Bytes(codec->extradata,
            codec->extradata != nullptr ? static_cast<std::size_t>(codec->extradata_size) : 0));
  const OwnedPacket packet = new_packet(lib);
  if (!packet) return error(describe_tool_failure("Cannot allocate memory"));

  std::optional<CraPacket> cra;
  for (int pictures = 0; pictures <= kMostLeading;) {
    if (const int code = lib.read_frame(context, packet.get()); code < 0) {
      if (code == AVERROR_EOF) break;
      return input.failed(code);
    }
    if (packet->stream_index != index || packet->data == nullptr || packet->size <= 0) {
      lib.packet_unref(packet.get());
      continue;
    }
    ++pictures;
    const Bytes data(packet->data, static_cast<std::size_t>(packet->size));
    const auto type = picture_type(data, length_size);
    if (!cra) {
      // Only a piece whose first picture is a CRA is marked.
      if (type != kHevcCra) return {};
      cra.emplace();
      cra->bytes.assign(data.begin(), data.end());
      cra->place = packet->pos;
      for (const Bytes nal : nal_units_of(data, length_size)) {
        if (hevc_nal_type(nal) == kHevcCra) {
          cra->headers.push_back(static_cast<std::size_t>(nal.data() - data.data()));
        }
      }
    } else if (type == kHevcRaslN || type == kHevcRaslR) {
      cra->rasl_after = true;
    } else if (type != kHevcRadlN && type != kHevcRadlR) {
      // The first picture after the CRA's leading ones.
      break;
    }
    lib.packet_unref(packet.get());
    if (input.stop_asked()) return input.stopped();
  }
  lib.packet_unref(packet.get());
  if (!cra) return {};
  if (cra->place < 0) return marking_failed(piece, "its first picture has no place in it");
  return rewrite_headers(piece, *cra, cra->rasl_after ? kHevcBlaWithLeading : kHevcBlaWithRadl);
}

}  // namespace zuvan
