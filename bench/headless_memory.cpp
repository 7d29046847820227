// The memory of a long session of zuvan-headless, driven as its page drives it:
//   headless_memory PROGRAM MIX COUNT FILE...
// MIX is "mixed" (the commands a user repeats: opens, seeks, property sets, edit_info,
// edit_plan, snapshots, screenshots …) or "raw" (opens of raw streams, one after the other),
// both from tests/support/command_mix.h; FILE names the clips and the raw streams (".h264") they
// open. Once the program has started (its engine is up), COUNT commands are sent, each after
// the answer to the one before. Prints the program's resident memory (VmRSS, in MB) at the
// start, after the first kReferenceCommands commands and after all COUNT: "START REFERENCE END".
// The figure after the first commands is the reference the end is set beside: by then the
// program has loaded what a session needs (the engine's decoders, the tools' libraries); what
// comes on top of it by the end is what the program keeps. MIX "clips" saves COUNT clips (5 s,
// 1280 wide, with sound) of the clips in turn instead, each after the one before has ended, and
// its reference is the figure after the first save; the saved clips are removed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "headless_driver.h"
#include "seek_plan.h"
#include "support/command_mix.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;

constexpr std::size_t kReferenceCommands = 100;

// VmRSS of `pid` in MB, or -1.
double resident_mb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    double kilobytes = 0;
    if (fields >> key >> kilobytes && key == "VmRSS:") return kilobytes / 1024;
  }
  return -1;
}

// Saves a clip of `file` and waits for the save's end; removes what it saved.
Status save_clip(HeadlessDriver& driver, const std::string& file) {
  const std::string request =
      R"({"path":")" + file +
      R"(","kind":"clip","ops":[],"audio":null,"subs":null,"addSubs":[],"format":"same",)"
      R"("rotate":0,"audioStream":null,"splitAt":[],"splitEvery":null,"join":[],)"
      R"("clip":{"from":1,"to":6,"width":1280,"fps":30,"sound":true}})";
  ZUVAN_CHECK(driver.answer(driver.send("edit_export", R"({"request":)" + request + "}"),
                            std::chrono::minutes(1)));
  ZUVAN_TAKE(last, driver.final_edit_event(std::chrono::minutes(5)));
  const json::Value& payload = *last.find("payload");
  if (payload.find("state")->as_string() != "done") return error("a clip save did not end done");
  for (const auto& output : payload.find("result")->find("outputs")->items())
    ::unlink(output.as_string().c_str());
  return Status::success();
}

Status run(HeadlessDriver& driver, const std::string& mix, std::size_t count,
           const testing::MixMedia& media) {
  ZUVAN_CHECK(driver.wait_until_started());
  const double start = resident_mb(driver.pid());
  double reference = -1;
  for (std::size_t n = 0; mix == "clips" && n < count; ++n) {
    ZUVAN_CHECK(save_clip(driver, media.clips[n % media.clips.size()]));
    if (n == 0) reference = resident_mb(driver.pid());
  }
  for (std::size_t n = 0; mix != "clips" && n < count; ++n) {
    const auto command =
        mix == "raw" ? testing::raw_open_command(media, n) : testing::mixed_command(media, n);
    // A refusal counts as an answer: a screenshot with nothing shown yet, say.
    ZUVAN_CHECK(
        driver.answer_line(driver.send(command.name, command.args), std::chrono::minutes(1)));
    if (n + 1 == kReferenceCommands) reference = resident_mb(driver.pid());
  }
  const double end = resident_mb(driver.pid());
  std::printf("%s %s %s\n", numbers::fixed_decimals(start, 1).c_str(),
              numbers::fixed_decimals(reference, 1).c_str(),
              numbers::fixed_decimals(end, 1).c_str());
  return Status::success();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto count = args.size() >= 3 ? numbers::parse_int(args[2]) : std::nullopt;
  const bool clips = args.size() >= 2 && args[1] == "clips";
  if (args.size() < 4 || (args[1] != "mixed" && args[1] != "raw" && !clips) || !count ||
      *count < static_cast<std::int64_t>(clips ? 1 : kReferenceCommands)) {
    return stop_with("usage", "headless_memory PROGRAM mixed|raw|clips COUNT(>=100) FILE...", 2);
  }
  testing::MixMedia media;
  for (std::size_t i = 3; i < args.size(); ++i)
    (args[i].ends_with(".h264") ? media.raw_streams : media.clips).push_back(args[i]);
  if (media.clips.empty() || (!clips && media.raw_streams.empty())) {
    return stop_with("headless_memory", "name at least one clip and one raw stream", 2);
  }
  HeadlessDriver driver({args[0]});
  if (!driver.started()) return stop_with("headless_memory", "could not start " + args[0], 1);
  const Status done = run(driver, args[1], static_cast<std::size_t>(*count), media);
  return done ? 0 : stop_with("headless_memory", done.error(), 1);
}
