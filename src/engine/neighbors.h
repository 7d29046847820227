// The previous and next video in the current file's folder.
#pragma once

#include <optional>
#include <string>

namespace zuvan {

struct Neighbors {
  std::optional<std::string> prev;
  std::optional<std::string> next;

  bool operator==(const Neighbors&) const = default;
};

// What the start-up read-ahead hands to the first neighbours scan: the path it scanned and
// that file's neighbours; none for a shortcut.
struct ScannedNeighbors {
  std::string path;
  Neighbors neighbors;
};
using ReadAheadResult = std::optional<ScannedNeighbors>;

}  // namespace zuvan
