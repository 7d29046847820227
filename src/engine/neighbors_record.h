// The previous and next video beside the current file, as the player state keeps them, and
// what the start-up read-ahead hands to the first scan of them (player/neighbors.h finds,
// scans and sends them).
//
// Paths are kept as the system's bytes, so that a neighbour whose name is not valid UTF-8 is
// still opened as the real file.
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
