// The payload of "player://error": an open that failed.
#pragma once

#include <optional>
#include <string>

namespace zuvan {

struct PlaybackError {
  std::optional<std::string> path;  // the path being opened
  std::string message;              // for the user
  std::string detail;               // the engine's own text

  bool operator==(const PlaybackError&) const = default;
};

}  // namespace zuvan
