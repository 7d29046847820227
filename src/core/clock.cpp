#include "core/clock.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "core/files.h"
#include "core/numbers.h"

namespace zuvan {

double now_ms() {
  timespec ts{};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return (static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9) * 1000.0;
}

std::optional<std::int64_t> process_start_ticks() {
  // Field 22 of /proc/self/stat is the start time in clock ticks after boot.
  auto stat = read_regular_file("/proc/self/stat", 1 << 16);
  if (!stat) return std::nullopt;
  const std::string_view text = *stat;
  // The command name (field 2) is in parentheses and may hold spaces: count after the last ")".
  const auto close = text.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(close + 1);
  std::string_view field;
  for (int index = 3; index <= 22; ++index) {
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(start);
    const auto end = rest.find(' ');
    field = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  }
  return numbers::parse_int(field);
}

namespace {

double clock_ms(clockid_t clock) {
  timespec ts{};
  if (::clock_gettime(clock, &ts) != 0) return -1;
  return (static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9) * 1000.0;
}

// The process's creation as the wall clock: its start after boot, moved onto the wall clock by
// how long ago the boot-time clock (which also counts suspended time, as the start does) says
// that was. The two clocks are read as a pair with the wall clock on either side; a pair that
// a pause of the thread split is read again, so that the pause does not move the answer.
std::optional<double> process_created_ms() {
  const auto ticks = process_start_ticks();
  const long per_second = ::sysconf(_SC_CLK_TCK);
  if (!ticks || per_second <= 0) return std::nullopt;
  double best_gap = -1, since_boot = -1, now = 0;
  for (int tries = 0; tries < 5 && (best_gap < 0 || best_gap > 1); ++tries) {
    const double before = now_ms();
    const double boot = clock_ms(CLOCK_BOOTTIME);
    const double after = now_ms();
    if (boot < 0 || before <= 0 || after < before) continue;
    if (best_gap < 0 || after - before < best_gap) {
      best_gap = after - before;
      since_boot = boot;
      now = before + (after - before) / 2;
    }
  }
  if (since_boot < 0) return std::nullopt;
  const double started =
      now - (since_boot - static_cast<double>(*ticks) * 1000.0 / static_cast<double>(per_second));
  if (started <= 0) return std::nullopt;
  return started;
}

// Written once, before main and before any thread.
double program_started = 0;

// Runs from the program's pre-initialisation list, which the dynamic loader calls before the
// constructors of every library and of the program itself. Nothing is set up yet (the
// sanitizers' runtimes included), so it only reads the clock.
__attribute__((no_sanitize("address", "undefined"))) void note_program_start() {
  timespec ts{};
  if (::clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return;
  program_started =
      (static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9) * 1000.0;
}

__attribute__((section(".preinit_array"),
               used)) void (*const kNoteProgramStart)() = note_program_start;

}  // namespace

std::optional<double> program_started_ms() {
  // Loading the program's libraries takes a fraction of this, also on a busy machine; a
  // process created longer before the program's first code ran ran another program first.
  constexpr double kLoadingAtMost = 1500;
  const auto created = process_created_ms();
  if (program_started <= 0) return created;
  if (created && program_started - *created <= kLoadingAtMost) return created;
  return program_started;
}

}  // namespace zuvan
