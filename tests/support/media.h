// Media files for tests, made with ffmpeg's lavfi sources.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zuvan::testing {

// A clip of `seconds` of test picture and tone. `extra` is added before the output name
// (codec or stream options). Returns false when ffmpeg failed.
inline bool make_clip(const std::filesystem::path& out, int seconds,
                      const std::string& extra = "") {
  const std::string s = std::to_string(seconds);
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=25:duration=" + s +
      " -f lavfi -i sine=frequency=440:duration=" + s + " -c:v libx264 -preset ultrafast -g 25 " +
      "-c:a aac -shortest " + extra + " '" + out.string() + "'";
  return std::system(command.c_str()) == 0;
}

}  // namespace zuvan::testing
