#include "player/command_allow_list.h"

#include <gtest/gtest.h>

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

// The kind a property's row gives the page is the kind of the values the engine's changes give
// (property_value reads them in the row's format); a property the page never sees has none, and
// the page may change only what it is told.
TEST(PropertyRows, TheKindTheyReportIsTheKindTheEngineGives) {
  const auto format_of = [](PropertyKind kind) {
    switch (kind) {
      case PropertyKind::Flag:
        return MPV_FORMAT_FLAG;
      case PropertyKind::Number:
        return MPV_FORMAT_DOUBLE;
      case PropertyKind::Integer:
      case PropertyKind::Chapter:
        return MPV_FORMAT_INT64;
      case PropertyKind::Text:
      case PropertyKind::Track:
      case PropertyKind::List:
        return MPV_FORMAT_STRING;
      case PropertyKind::None:
      case PropertyKind::Deinterlace:
        break;
    }
    return MPV_FORMAT_NONE;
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
    EXPECT_EQ(row.format, format_of(row.kind));
    EXPECT_EQ(row.reading == ValueReading::JsonText, row.kind == PropertyKind::List);
  }
}

}  // namespace
}  // namespace zuvan
