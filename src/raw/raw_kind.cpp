#include "raw/raw_kind.h"

#include <array>

#include "core/text.h"

namespace zuvan {

namespace {

struct KindByExtension {
  std::string_view extension;
  RawKind kind;
};

constexpr std::array kExtensions = {
    KindByExtension{"265", RawKind::Hevc},  KindByExtension{"hevc", RawKind::Hevc},
    KindByExtension{"h265", RawKind::Hevc}, KindByExtension{"x265", RawKind::Hevc},
    KindByExtension{"264", RawKind::H264},  KindByExtension{"avc", RawKind::H264},
    KindByExtension{"26l", RawKind::H264},  KindByExtension{"h264", RawKind::H264},
    KindByExtension{"x264", RawKind::H264},
};

}  // namespace

std::optional<RawKind> raw_stream_kind(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // No dot, or only a leading one (".h264" is a hidden file without an extension).
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  // The names compared are ASCII, so an extension that is not valid text never matches.
  for (const auto& entry : kExtensions) {
    if (equals_ignore_ascii_case(extension, entry.extension)) return entry.kind;
  }
  return std::nullopt;
}

}  // namespace zuvan
