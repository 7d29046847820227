// Starts a player and watches the display to see what it shows, from outside the program:
//   screen_watch picture -- COMMAND...   milliseconds from the start to the test clip's
//                                        magenta picture at the centre of the screen
//   screen_watch window -- COMMAND...    milliseconds from the start to a window at the
//                                        centre of the screen (anything but the background)
//   screen_watch play [--seconds N] [--paused-seconds M] [--spread PX] [--pointer-below PX]
//                     -- COMMAND...
//       once the clip plays: for N seconds (20) the pictures shown per second, the clip's
//       frames advanced per second, the frames skipped on screen (read from the patch at the
//       centre of the clip, see bench/media.sh) and the gaps of more than 50 ms between two
//       pictures, the CPU of the whole process tree in cores and its memory (PSS, and its
//       resident pages each counted once, where they can be read); then Space
//       is typed (the pause key of both players) and the same is measured for M seconds (0:
//       not measured). With --pointer-below, the pointer rests PX pixels below the centre of
//       the screen while it plays (over the players' controls, which stay shown there).
//   screen_watch keys [--presses N] -- COMMAND...
//       Space as soon as the clip's first picture moves, and the milliseconds from it to the
//       picture stopping; then N times (4) each, the milliseconds from a key typed to the
//       picture changing at the centre of the clip: Space while paused (to a moving picture),
//       and Right or Left while paused (a skip forward or back, in turn: to the picture there).
//       Each of those is typed once the picture has stood still for a while. A key that
//       changes nothing within kLostAfter is lost: counted ("lost", of "typed"), not timed.
// The players' windows are centred on the screen. Output: "key value" lines.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/numbers.h"
#include "process_tree.h"
#include "screen.h"
#include "spawned.h"

namespace {

using namespace zuvan;
using namespace zuvan::bench;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The root background while a run watches: a green neither player paints.
constexpr Rgb kBackground{40, 200, 40};
// The start-up clip's centre box.
constexpr Rgb kMagenta{255, 0, 255};
constexpr auto kPoll = 2ms;
// A picture that stays longer than this on screen (a 30 fps picture stays 33 ms) is a gap.
constexpr auto kGap = 50ms;
constexpr auto kGiveUp = 60s;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The screen's centre and four points 24 pixels away from it.
std::vector<Rgb> centre_points(const Screen& screen) {
  constexpr int kSide = 51, kMid = kSide / 2, kAway = 24;
  const auto square = screen.area(screen.width() / 2, screen.height() / 2, kSide, kSide);
  std::vector<Rgb> points;
  if (square.size() != static_cast<std::size_t>(kSide * kSide)) return points;
  for (const auto& [dx, dy] : {std::pair{0, 0}, {-kAway, 0}, {kAway, 0}, {0, -kAway}, {0, kAway}})
    points.push_back(square[static_cast<std::size_t>((kMid + dy) * kSide + kMid + dx)]);
  return points;
}

// Polls until `seen` holds; fails when the program ends first or after kGiveUp.
Status poll_until(Spawned& program, const std::function<bool()>& seen, const std::string& what) {
  const auto start = Clock::now();
  while (!seen()) {
    if (program.ended()) return error("the program ended before " + what);
    if (Clock::now() - start > kGiveUp) return error(what + " not seen within a minute");
    std::this_thread::sleep_for(kPoll);
  }
  return Status::success();
}

// Paints the background and waits until the centre of the screen shows it: no window of an
// earlier run is left there.
Status clear_centre(Screen& screen) {
  screen.set_background(kBackground);
  for (int i = 0; i < 500; ++i) {
    const auto points = centre_points(screen);
    bool clear = !points.empty();
    for (const Rgb& p : points)
      clear = clear && near(p, kBackground, 8);
    if (clear) return Status::success();
    std::this_thread::sleep_for(10ms);
  }
  return error("the centre of the screen stays covered by another window");
}

// Milliseconds from the start of `command` until `seen` holds for the centre's points.
Result<double> time_to(Screen& screen, const std::vector<std::string>& command,
                       const std::function<bool(const std::vector<Rgb>&)>& seen,
                       const std::string& what) {
  ZUVAN_CHECK(clear_centre(screen));
  const auto start = Clock::now();
  ZUVAN_TAKE(program, Spawned::start(command));
  ZUVAN_CHECK(poll_until(
      program, [&] { return seen(centre_points(screen)); }, what));
  const double ms = seconds_since(start) * 1000;
  program.stop();
  return ms;
}

// The patch at the centre of the playback clips: its left half is flat grey at one of eight
// levels, the clip's frame number modulo 8; its right half is lines alternating between that
// level and its inverse, which a field deinterlacer turns into two different pictures.
class Patch {
 public:
  Patch(const Screen& screen, int spread) : screen_(screen), spread_(spread) {}

  // Grabs the strip across both halves; whether it changed since the last grab.
  bool grab() {
    // One read of the screen for both blocks, so that a picture never counts twice.
    const int side = 2 * spread_ + kBlock;
    const auto strip = screen_.area(screen_.width() / 2, screen_.height() / 2, side, kBlock);
    std::vector<Rgb> blocks;  // row by row: the left block's pixels, then the right block's
    for (int row = 0; row < kBlock && !strip.empty(); ++row) {
      for (int col = 0; col < side; ++col) {
        if (col < kBlock || col >= side - kBlock)
          blocks.push_back(strip[static_cast<std::size_t>(row * side + col)]);
      }
    }
    bool changed = blocks.size() != last_.size();
    for (std::size_t i = 0; i < blocks.size() && !changed; ++i)
      changed = !near(blocks[i], last_[i], 6);
    std::vector<Rgb> left;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (i % (2 * kBlock) < kBlock) left.push_back(blocks[i]);
    }
    level_ = decode(mean(left));
    last_ = std::move(blocks);
    return changed;
  }

  // The frame number modulo 8 that the last grab showed, or -1 when it showed none.
  int level() const { return level_; }

 private:
  static constexpr int kBlock = 8;
  static int decode(Rgb c) {
    // Level k is luma 16 + 31k, which the players show as grey 31k * 255 / 219.
    constexpr double kStep = 31.0 * 255.0 / 219.0;
    if (std::abs(c.r - c.g) > 16 || std::abs(c.g - c.b) > 16) return -1;
    const double grey = (c.r + c.g + c.b) / 3.0;
    const int k = static_cast<int>(std::lround(grey / kStep));
    if (k < 0 || k > 7 || std::abs(grey - k * kStep) > 12) return -1;
    return k;
  }

  const Screen& screen_;
  int spread_;
  std::vector<Rgb> last_;
  int level_ = -1;
};

struct Window {
  double seconds = 0;
  int pictures = 0;  // changes of the patch on screen
  int frames = 0;    // clip frames advanced, read from the levels
  int skipped = 0;   // clip frames never shown
  int gaps = 0;      // pictures that stayed longer than kGap
  double cpu_seconds = 0;
  std::vector<MemoryShare> memory;     // at the end
  std::optional<double> own_pages_mb;  // at the end
};

Result<Window> measure(Spawned& program, Patch& patch, std::chrono::seconds length) {
  Window w;
  const double cpu_start = tree_cpu_seconds(program.pid());
  const auto start = Clock::now();
  patch.grab();
  int last = patch.level();
  auto last_change = Clock::now();
  while (Clock::now() - start < length) {
    if (program.ended()) return error("the program ended while it was measured");
    if (patch.grab()) {
      ++w.pictures;
      const auto now = Clock::now();
      if (now - last_change > kGap) ++w.gaps;
      last_change = now;
    }
    if (const int k = patch.level(); k >= 0) {
      if (last >= 0 && k != last) {
        const int advanced = (k - last + 8) % 8;
        w.frames += advanced;
        w.skipped += advanced - 1;
      }
      last = k;
    }
    std::this_thread::sleep_for(kPoll);
  }
  w.seconds = seconds_since(start);
  w.cpu_seconds = tree_cpu_seconds(program.pid()) - cpu_start;
  w.memory = tree_memory(program.pid());
  w.own_pages_mb = tree_own_pages_mb(program.pid());
  return w;
}

void print(const std::string& prefix, const Window& w) {
  const auto fixed = [](double v, int digits) { return numbers::fixed_decimals(v, digits); };
  std::printf("%scpu_cores %s\n", prefix.c_str(), fixed(w.cpu_seconds / w.seconds, 2).c_str());
  std::printf("%spictures_per_second %s\n", prefix.c_str(),
              fixed(w.pictures / w.seconds, 1).c_str());
  std::printf("%sframes_per_second %s\n", prefix.c_str(), fixed(w.frames / w.seconds, 1).c_str());
  std::printf("%sskipped %d\n", prefix.c_str(), w.skipped);
  std::printf("%sgaps %d\n", prefix.c_str(), w.gaps);
  double total = 0;
  std::string parts;
  for (const auto& share : w.memory) {
    total += share.mb;
    parts += (parts.empty() ? "" : ",") + share.program + "=" + fixed(share.mb, 0);
  }
  std::printf("%smemory_mb %s\n", prefix.c_str(), fixed(total, 0).c_str());
  std::printf("%smemory_parts %s\n", prefix.c_str(), parts.c_str());
  if (w.own_pages_mb) {
    std::printf("%smemory_own_pages_mb %s\n", prefix.c_str(), fixed(*w.own_pages_mb, 0).c_str());
  }
}

// Polls the patch until the clip plays: the frame number on screen has moved on `moves` times.
Status wait_playing(Spawned& program, Patch& patch, int wanted_moves = 5) {
  int moves = 0, last = -1;
  return poll_until(
      program,
      [&] {
        patch.grab();
        if (patch.level() >= 0 && last >= 0 && patch.level() != last) ++moves;
        if (patch.level() >= 0) last = patch.level();
        return moves >= wanted_moves;
      },
      "the clip playing at the centre of the screen");
}

struct PlayOptions {
  std::chrono::seconds seconds{20};
  std::chrono::seconds paused_seconds{0};
  int spread = 48;
  int pointer_below = -1;  // none
  int presses = 4;
};

Status play(Screen& screen, const std::vector<std::string>& command, const PlayOptions& o) {
  ZUVAN_CHECK(clear_centre(screen));
  // Away from the players' windows, whatever an earlier run left there.
  screen.move_pointer(0, 0);
  ZUVAN_TAKE(program, Spawned::start(command));
  Patch patch(screen, o.spread);
  ZUVAN_CHECK(wait_playing(program, patch));
  if (o.pointer_below >= 0) {
    // Moved twice: a pointer that only appears over a window may not count as moved.
    const int x = screen.width() / 2, y = screen.height() / 2 + o.pointer_below;
    screen.move_pointer(x - 20, y);
    std::this_thread::sleep_for(200ms);
    screen.move_pointer(x, y);
  }
  std::this_thread::sleep_for(2s);  // past the start's own work
  ZUVAN_TAKE(playing, measure(program, patch, o.seconds));
  print("", playing);
  if (o.paused_seconds.count() > 0) {
    ZUVAN_CHECK(screen.type_key("space"));
    std::this_thread::sleep_for(2s);
    ZUVAN_TAKE(paused, measure(program, patch, o.paused_seconds));
    print("paused_", paused);
  }
  program.stop();
  return Status::success();
}

// Polls the patch until it has not changed for `still` (the player shows one picture); fails
// when the program ends first or after kGiveUp.
Status wait_still(Spawned& program, Patch& patch, std::chrono::milliseconds still) {
  auto last_change = Clock::now();
  return poll_until(
      program,
      [&] {
        if (patch.grab()) last_change = Clock::now();
        return Clock::now() - last_change >= still;
      },
      "a picture that stands still");
}

// A key whose effect has not shown this long after it was typed counts as lost: far longer
// than any player takes to act on a key, also one whose window is still getting ready.
constexpr auto kLostAfter = 15s;

// Polls until `seen` holds, or `limit` has passed (false); fails when the program ends first.
Result<bool> seen_within(Spawned& program, const std::function<bool()>& seen,
                         Clock::duration limit) {
  const auto start = Clock::now();
  while (!seen()) {
    if (program.ended()) return error("the program ended while a key was watched");
    if (Clock::now() - start > limit) return false;
    std::this_thread::sleep_for(kPoll);
  }
  return true;
}

// Types `key` and polls the patch until it changes; the milliseconds from the key to the
// change, or none when nothing changed within kLostAfter (the key was lost).
Result<std::optional<double>> key_to_change(Screen& screen, Spawned& program, Patch& patch,
                                            const std::string& key) {
  patch.grab();
  const auto start = Clock::now();
  ZUVAN_CHECK(screen.type_key(key));
  ZUVAN_TAKE(changed, seen_within(
                          program, [&] { return patch.grab(); }, kLostAfter));
  if (!changed) return std::optional<double>();
  return std::optional(seconds_since(start) * 1000);
}

// Types `key` while the clip plays and polls the patch until it has stood still for `still`;
// the milliseconds from the key to the last change before that (0 when none came after it),
// or none when it never stood still within kLostAfter (the key was lost).
Result<std::optional<double>> key_to_still(Screen& screen, Spawned& program, Patch& patch,
                                           const std::string& key,
                                           std::chrono::milliseconds still) {
  patch.grab();
  const auto start = Clock::now();
  ZUVAN_CHECK(screen.type_key(key));
  auto last_change = start;
  ZUVAN_TAKE(stopped, seen_within(
                          program,
                          [&] {
                            if (patch.grab()) last_change = Clock::now();
                            return Clock::now() - last_change >= still;
                          },
                          kLostAfter + still));
  if (!stopped) return std::optional<double>();
  return std::optional(std::chrono::duration<double, std::milli>(last_change - start).count());
}

std::string joined(const std::vector<double>& values) {
  std::string text;
  for (double v : values)
    text += (text.empty() ? "" : " ") + numbers::fixed_decimals(v, 1);
  return text;
}

double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Status keys(Screen& screen, const std::vector<std::string>& command, int presses, int spread) {
  // Long enough for a player's pause to settle and far longer than a 30 fps picture stays.
  constexpr auto kStill = 400ms;
  ZUVAN_CHECK(clear_centre(screen));
  screen.move_pointer(0, 0);
  ZUVAN_TAKE(program, Spawned::start(command));
  Patch patch(screen, spread);
  // Nothing more than the first moving picture: from then on the window takes keys, as far as
  // the user can tell.
  ZUVAN_CHECK(wait_playing(program, patch, 1));
  std::vector<double> space, skip;
  int typed = 1, lost = 0;
  ZUVAN_TAKE(first, key_to_still(screen, program, patch, "space", kStill));
  if (!first) {
    ++lost;
    ++typed;
    ZUVAN_CHECK(screen.type_key("space"));
    ZUVAN_CHECK(wait_still(program, patch, kStill));
  }
  for (int i = 0; i < presses; ++i) {
    ++typed;
    ZUVAN_TAKE(play, key_to_change(screen, program, patch, "space"));
    if (play) {
      space.push_back(*play);
      std::this_thread::sleep_for(500ms);
      ZUVAN_CHECK(screen.type_key("space"));
      ZUVAN_CHECK(wait_still(program, patch, kStill));
    } else {
      ++lost;
    }
    ++typed;
    ZUVAN_TAKE(moved, key_to_change(screen, program, patch, i % 2 == 0 ? "Right" : "Left"));
    if (moved) {
      skip.push_back(*moved);
    } else {
      ++lost;
    }
    ZUVAN_CHECK(wait_still(program, patch, kStill));
  }
  program.stop();
  if (first) std::printf("first_space_ms %s\n", numbers::fixed_decimals(*first, 1).c_str());
  if (!space.empty())
    std::printf("space_ms %s\n", numbers::fixed_decimals(median_of(space), 1).c_str());
  if (!skip.empty())
    std::printf("skip_ms %s\n", numbers::fixed_decimals(median_of(skip), 1).c_str());
  std::printf("space_each %s\nskip_each %s\n", joined(space).c_str(), joined(skip).c_str());
  std::printf("typed %d\nlost %d\n", typed, lost);
  return Status::success();
}

int usage() {
  std::fprintf(stderr,
               "usage: screen_watch picture|window -- COMMAND...\n"
               "       screen_watch play [--seconds N] [--paused-seconds M] [--spread PX] "
               "[--pointer-below PX] -- COMMAND...\n"
               "       screen_watch keys [--presses N] -- COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string mode = args[0];
  PlayOptions options;
  std::size_t i = 1;
  for (; i + 1 < args.size() && args[i] != "--"; i += 2) {
    const auto value = numbers::parse_int(args[i + 1]);
    if (!value || *value < 0) return usage();
    if (args[i] == "--seconds") {
      options.seconds = std::chrono::seconds(*value);
    } else if (args[i] == "--paused-seconds") {
      options.paused_seconds = std::chrono::seconds(*value);
    } else if (args[i] == "--spread") {
      options.spread = static_cast<int>(*value);
    } else if (args[i] == "--pointer-below") {
      options.pointer_below = static_cast<int>(*value);
    } else if (args[i] == "--presses") {
      options.presses = static_cast<int>(*value);
    } else {
      return usage();
    }
  }
  if (i >= args.size() || args[i] != "--" || i + 1 == args.size()) return usage();
  const std::vector<std::string> command(args.begin() + static_cast<long>(i) + 1, args.end());

  auto screen = Screen::open();
  if (!screen) {
    std::fprintf(stderr, "screen_watch: %s\n", screen.error().c_str());
    return 1;
  }
  Status done;
  if (mode == "picture" || mode == "window") {
    const auto seen = [&](const std::vector<Rgb>& points) {
      if (points.empty()) return false;
      for (const Rgb& p : points) {
        if (mode == "window" && !near(p, kBackground, 24)) return true;
        if (mode == "picture" && !near(p, kMagenta, 40)) return false;
      }
      return mode == "picture";
    };
    const auto ms =
        time_to(*screen, command, seen, mode == "picture" ? "the clip's picture" : "a window");
    if (ms) std::printf("ms %s\n", numbers::fixed_decimals(*ms, 0).c_str());
    done = ms ? Status::success() : Status(error(ms.error()));
  } else if (mode == "play") {
    done = play(*screen, command, options);
  } else if (mode == "keys") {
    done = keys(*screen, command, options.presses, options.spread);
  } else {
    return usage();
  }
  if (!done) {
    std::fprintf(stderr, "screen_watch: %s: %s\n", command.front().c_str(), done.error().c_str());
    return 1;
  }
  return 0;
}
