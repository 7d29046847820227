#include "core/clock.h"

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
  if (program_started <= 0) return std::nullopt;
  return program_started;
}

}  // namespace zuvan
