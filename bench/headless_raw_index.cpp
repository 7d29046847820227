// How long a user waits for the length of a raw H.264/HEVC stream: the player started with the
// stream through zuvan-headless, as the page drives it, and timed from its start to the
// "player://raw" event whose summary is complete (the key-point index is built; the page then
// shows the length and seeks anywhere):
//   headless_raw_index PROGRAM FILE
// Output: one line, "milliseconds keypoints", for bench/raw_index.sh.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/numbers.h"
#include "headless_driver.h"
#include "seek_plan.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;
using Clock = HeadlessDriver::Clock;

constexpr auto kLongestIndex = std::chrono::minutes(10);

// The payload of a "player://raw" event whose summary is complete, or nullptr.
const json::Value* complete_summary(const json::Value& v) {
  const auto* e = v.find("event");
  if (e == nullptr || e->kind() != json::Kind::String || e->as_string() != "player://raw") {
    return nullptr;
  }
  const auto* payload = v.find("payload");
  const auto* complete = payload == nullptr ? nullptr : payload->find("complete");
  return complete != nullptr && complete->kind() == json::Kind::Bool && complete->as_bool()
             ? payload
             : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return stop_with("usage", "headless_raw_index PROGRAM FILE", 2);
  const auto start = Clock::now();
  HeadlessDriver driver({argv[1], argv[2]});
  if (!driver.started()) {
    return stop_with("headless_raw_index", std::string("could not start ") + argv[1], 1);
  }
  const auto found = driver.until(
      "a complete index", [](const json::Value& v) { return complete_summary(v) != nullptr; },
      kLongestIndex);
  if (!found) return stop_with("headless_raw_index", found.error(), 1);
  const std::chrono::duration<double, std::milli> took = Clock::now() - start;
  const auto* keypoints = complete_summary(*found)->find("keypoints");
  std::printf("%s %s\n", numbers::fixed_decimals(took.count(), 0).c_str(),
              keypoints != nullptr && keypoints->is_number()
                  ? numbers::fixed_decimals(keypoints->number_as_double(), 0).c_str()
                  : "-");
  return 0;
}
