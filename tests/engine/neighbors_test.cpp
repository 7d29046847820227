#include "engine/neighbors.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "engine/player_state.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;

// Natural order --------------------------------------------------------------------------------

TEST(NaturalCompare, OrdersNamesNaturally) {
  struct Case {
    std::string less;
    std::string greater;
  };
  const std::string nines(20, '9');  // beyond 64-bit integers
  const Case cases[] = {
      {"ep1.mkv", "ep2.mkv"},
      {"ep2.mkv", "ep10.mkv"},
      {"ep1.mkv", "ep01.mkv"},  // same value: fewer leading zeros first
      {"ep01.mkv", "ep2.mkv"},
      {"ep01.mkv", "ep001.mkv"},
      {"ep1b.mkv", "ep01a.mkv"},  // the leading zeros decide before the rest of the name
      {"Clip.mp4", "clip2.mp4"},  // case aside, a dot sorts before a digit
      {"Part 9.avi", "part 10.avi"},
      {"A.mp4", "a.mp4"},  // equal but for case: the bytes decide
      {"a.mp4", "B.mp4"},
      {"a1", "ab"},
      {"1", "a"},
      {"ep1", "ep1.mkv"},
      {"x" + nines, "x1" + std::string(20, '0')},
      {"x" + nines + "8" + nines, "x" + nines + "9" + nines},
      {"x1", "x" + std::string(40, '0') + "1"},
      {"x" + std::string(40, '0') + "1", "x2"},
      // Only ASCII digits form numbers: Arabic-Indic two against one, zero compare as characters.
      {"x\u0661\u0660", "x\u0662"},
      // Full Unicode lower case, letters with a different lower case compared through it.
      {"\u00E9a", "\u00C9b"},  // é, É
      {"\u03C3a", "\u03A3b"},  // σ, Σ
      {"\u01C6a", "\u01C5b"},  // ǆ, the title-case ǅ
      // İ lowers to i and a combining dot: more than i, less than j, and a prefix is less.
      {"i", "\u0130"},
      {"\u0130", "j"},
      {"ic", "\u0130b"},
      // Invalid UTF-8 reads as U+FFFD for the comparison; the bytes break the tie.
      {"a\xfe", "a\xff"},
      {"a\xEF\xBF\xBD", "a\xff"},
      {"a\xff"
       "1",
       "a\xfe"
       "2"},
      {"az", "a\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug_quoted(c.less) + " < " + debug_quoted(c.greater));
    EXPECT_EQ(natural_compare(c.less, c.greater), std::strong_ordering::less);
    EXPECT_EQ(natural_compare(c.greater, c.less), std::strong_ordering::greater);
    EXPECT_EQ(natural_compare(c.less, c.less), std::strong_ordering::equal);
    EXPECT_EQ(natural_compare(c.greater, c.greater), std::strong_ordering::equal);
  }
}

}  // namespace
}  // namespace zuvan
