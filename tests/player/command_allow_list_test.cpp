#include "player/command_allow_list.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/json_value.h"
#include "engine/property_names.h"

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

// The kind a property's row gives the page is what the page reads from the engine's changes:
// a change in the row's format, read as the event loop reads it (property_value), gives a
// value of that kind. A property the page never sees has no kind, and the page may change only
// what it is told.
TEST(PropertyRows, TheKindTheyReportIsTheKindTheEngineGives) {
  const int flag = 1;
  const std::int64_t whole = 3;
  const double number = 2.5;
  const char* list = "[1, 2]";
  const auto sample = [&](mpv_format format) -> const void* {
    switch (format) {
      case MPV_FORMAT_FLAG:
        return &flag;
      case MPV_FORMAT_INT64:
        return &whole;
      case MPV_FORMAT_DOUBLE:
        return &number;
      case MPV_FORMAT_STRING:
        return &list;
      default:
        return nullptr;
    }
  };
  for (const PropertyRow& row : kPropertyRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.kind == PropertyKind::None, row.page == 0);
    EXPECT_EQ(row.page == 0, (row.page & kRead) == 0);
    if (row.observed == Observed::Never) {
      // Told by the player itself, as text.
      EXPECT_EQ(row.kind, PropertyKind::Deinterlace);
      continue;
    }
    if (row.kind == PropertyKind::None) continue;
    const json::Value value = property_value(row.name, row.format, sample(row.format));
    switch (row.kind) {
      case PropertyKind::Flag:
        EXPECT_EQ(value.kind(), json::Kind::Bool);
        break;
      case PropertyKind::Number:
        EXPECT_EQ(value.kind(), json::Kind::Float);
        break;
      case PropertyKind::Integer:
      case PropertyKind::Chapter:
        EXPECT_EQ(value.kind(), json::Kind::Int);
        break;
      case PropertyKind::Text:
      case PropertyKind::Track:
        EXPECT_EQ(value.kind(), json::Kind::String);
        break;
      case PropertyKind::List:
        EXPECT_EQ(value.kind(), json::Kind::Array);
        break;
      case PropertyKind::None:
      case PropertyKind::Deinterlace:
        ADD_FAILURE() << "observed from the engine";
        break;
    }
  }
}

}  // namespace
}  // namespace zuvan
