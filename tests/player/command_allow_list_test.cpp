#include "player/command_allow_list.h"

#include <gtest/gtest.h>

namespace zuvan {
namespace {

TEST(TrackArgument, NoAutoOrANumberFromOneUp) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"no", true},   {"auto", true},        {"1", true},
      {"+1", true},   {"007", true},         {"4294967295", true},
      {"0", false},   {"+0", false},         {"00", false},
      {"", false},    {"+", false},          {"-", false},
      {"-1", false},  {"4294967296", false}, {"99999999999999999999", false},
      {"1.0", false}, {" 1", false},         {"1 ", false},
      {"No", false},  {"AUTO", false},       {"++1", false},
      {"0x1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_track_arg(c.text), c.accepted) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zuvan
