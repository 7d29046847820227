// Indexes one raw H.264/HEVC stream the way the player does and prints how long it took.
//   raw_index_bench FILE
// Output: one line, "seconds frames keypoints bytes", for bench/raw_index.sh.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "raw/frame_rate_probe.h"
#include "raw/raw_index_build.h"
#include "raw/raw_kind.h"

int main(int argc, char** argv) {
  using namespace zuvan;
  if (argc != 2) {
    std::fprintf(stderr, "usage: raw_index_bench FILE\n");
    return 2;
  }
  const std::filesystem::path path = argv[1];
  const auto kind = raw_stream_kind(path.string());
  if (!kind) {
    std::fprintf(stderr, "raw_index_bench: not a raw stream by its name: %s\n", argv[1]);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  RawIndex index;
  index.data.fps = probe_raw_frame_rate(path, *kind);
  const auto end = build_raw_index(path, *kind, index, [] { return true; });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!end.ok()) {
    std::fprintf(stderr, "raw_index_bench: %s\n", end.error().c_str());
    return 1;
  }
  std::error_code ignored;
  std::printf("%.3f %llu %zu %llu\n", took.count(),
              static_cast<unsigned long long>(index.data.total_frames), index.data.keypoints.size(),
              static_cast<unsigned long long>(std::filesystem::file_size(path, ignored)));
  return 0;
}
