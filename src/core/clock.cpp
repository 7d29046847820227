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

std::optional<double> process_created_ms() {
  // The boot time comes from the difference of the real-time and boot-time clocks.
  const auto ticks = process_start_ticks();
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (!ticks || hz <= 0) return std::nullopt;

  timespec real{}, boot{};
  if (::clock_gettime(CLOCK_REALTIME, &real) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) {
    return std::nullopt;
  }
  const double boot_at_ms =
      (static_cast<double>(real.tv_sec) - static_cast<double>(boot.tv_sec)) * 1000.0 +
      (static_cast<double>(real.tv_nsec) - static_cast<double>(boot.tv_nsec)) / 1e6;
  const double created =
      boot_at_ms + static_cast<double>(*ticks) * 1000.0 / static_cast<double>(hz);
  if (created < 0) return std::nullopt;
  return created;
}

}  // namespace zuvan
