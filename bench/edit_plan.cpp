// The planning of a cut with many removed stretches, as the editor plans a save (plan_cuts),
// beside a linear pass over the same listing:
//   edit_plan SECONDS STRETCHES ROUNDS
// A file of SECONDS seconds at 25 fps, its video stored as x264 stores B-frames (a key frame
// every 2 s, then groups whose last picture is stored first), with STRETCHES removed stretches
// spread evenly over it. The packets are made once in memory and handed out window by window,
// as the editor's listing hands them out (in place, shared, not copied). Each round
// times the plan, and the reference: each window the plan asked for walked once in place (the
// least any plan that reads them must do). Prints for each round "plan MS" and "scan MS", the
// sides taking turns, then "segments N", "answer HASH" (a fingerprint of the plan's segments and
// cuts, to compare two builds' answers) and "resident MB" (the peak resident memory of the run).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "editor/model/edit_plan.h"

namespace {

using namespace zuvan;

constexpr double kFrame = 0.04;
constexpr int kGroup = 50;  // pictures from one key frame to the next

// Every packet of the file in its stored order, with decoding times.
std::vector<VideoPacket> file_packets(double seconds) {
  const int frames = static_cast<int>(seconds / kFrame) / kGroup * kGroup;
  std::vector<VideoPacket> out;
  out.reserve(static_cast<std::size_t>(frames));
  const auto add = [&](int n) { out.push_back({n * kFrame, std::nullopt, n % kGroup == 0}); };
  for (int key = 0; key < frames; key += kGroup) {
    add(key);
    for (int g = key; g < key + kGroup - 5; g += 5) {
      for (int n : {g + 5, g + 1, g + 2, g + 3, g + 4})
        add(n);
    }
    for (int n : {key + 49, key + 46, key + 47, key + 48})
      add(n);
  }
  double dts = -2 * kFrame;
  for (auto& p : out) {
    p.dts = dts;
    dts += kFrame;
  }
  return out;
}

// Where the packets of [from, to] are in the file, as a listing gives them: from the key frame
// before `from`, whole groups, up to the group of the last key frame before `to`.
std::pair<std::size_t, std::size_t> window(const std::vector<VideoPacket>& all, double from,
                                           double to) {
  const auto group = [](double t) {
    return static_cast<std::size_t>(std::max(0.0, std::floor(t / (kGroup * kFrame))));
  };
  const std::size_t first = std::min(all.size(), group(from) * kGroup);
  const std::size_t last = std::min(all.size(), (group(to) + 1) * kGroup);
  return {first, std::max(first, last)};
}

// A fingerprint of the plan's segments and cuts, to tell two builds' answers apart.
std::uint64_t fingerprint(const EditPlan& plan) {
  std::uint64_t hash = 1469598103934665603ull;
  const auto mix = [&](double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    hash = (hash ^ bits) * 1099511628211ull;
  };
  for (const auto& s : plan.segments) {
    mix(s.start);
    mix(s.end);
  }
  for (const auto& c : plan.cuts) {
    mix(static_cast<double>(c.leading));
    mix(c.video_until.value_or(-1));
  }
  mix(static_cast<double>(plan.left_out));
  return hash;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: edit_plan SECONDS STRETCHES ROUNDS\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  const int stretches = std::atoi(argv[2]);
  const int rounds = std::atoi(argv[3]);
  const auto listed = std::make_shared<const std::vector<VideoPacket>>(file_packets(seconds));
  const std::vector<VideoPacket>& all = *listed;

  MediaInfo info;
  info.path = "/bench/long.mp4";
  info.duration = static_cast<double>(all.size()) * kFrame;
  StreamInfo video;
  video.kind = StreamKind::Video;
  video.has_b_frames = true;
  info.streams = {video};
  std::vector<EditOp> ops;
  const double step = info.duration / stretches;
  for (int i = 0; i < stretches; ++i) {
    const double at = (i + 0.5) * step;
    ops.push_back({EditOpType::Remove, at, at + step * 0.4});
  }

  std::size_t segments = 0;
  std::uint64_t answer = 0;
  for (int round = 1; round <= rounds; ++round) {
    std::vector<TimeRange> asked;
    const auto plan_side = [&] {
      asked.clear();
      const auto start = std::chrono::steady_clock::now();
      const auto plan = plan_cuts(info, ops, false, [&](double from, double to) {
        asked.push_back({from, to});
        const auto [first, last] = window(all, from, to);
        return Result<SharedPackets>(SharedPackets(listed, first, last));
      });
      const double took = ms_since(start);
      if (!plan) {
        std::fprintf(stderr, "edit_plan: %s\n", plan.error().c_str());
        std::exit(1);
      }
      segments = plan->segments.size();
      answer = fingerprint(*plan);
      std::printf("plan %.1f\n", took);
    };
    const auto scan_side = [&] {
      const auto start = std::chrono::steady_clock::now();
      std::size_t keys = 0;
      for (const auto& w : asked) {
        const auto [first, last] = window(all, w.start, w.end);
        for (std::size_t i = first; i < last; ++i)
          keys += all[i].key ? 1 : 0;
      }
      const double took = ms_since(start);
      std::printf("scan %.1f\n", took);
      if (keys == 0) std::fprintf(stderr, "edit_plan: the windows held no key frames\n");
    };
    // The scan needs the windows of a plan: in its first round the plan goes first.
    if (round % 2 == 1 || asked.empty()) {
      plan_side();
      scan_side();
    } else {
      scan_side();
      plan_side();
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("segments %zu\nanswer %016llx\nresident %.0f\n", segments,
              static_cast<unsigned long long>(answer), static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
