// Small editor records for tests.
#pragma once

#include <cstdint>
#include <string>

#include "editor/model/media_info.h"

namespace zuvan::testing {

inline StreamInfo stream_info(std::uint64_t index, StreamKind kind, std::string codec) {
  StreamInfo s;
  s.index = index;
  s.kind = kind;
  s.codec = std::move(codec);
  return s;
}

}  // namespace zuvan::testing
