// The audio track a loaded file starts with, from the engine's track lists.
#include "player/audio_track_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zuvan {
namespace {

// aac_track_for_apac takes the engine's track list as JSON text. When the selected audio track is
// APAC, it returns, as a string, the id of the first audio track whose codec is AAC in any letter
// case. It returns nothing when no APAC audio is selected, when the AAC candidate's id is a string
// or exceeds 64 bits, or when the text is not a JSON list.
TEST(AudioTrackRule, ASelectedApacTrackGivesWayToTheFirstAac) {
  struct Case {
    const char* name;
    const char* track_list;
    std::optional<std::string> aid;
  };
  const Case cases[] = {
      {"APAC selected, two AAC tracks: the first",
       R"([{"id":1,"type":"video"},{"id":1,"type":"audio","codec":"apac","selected":true},
           {"id":2,"type":"audio","codec":"aac"},{"id":3,"type":"audio","codec":"AAC"}])",
       "2"},
      {"the codec's case does not matter",
       R"([{"id":1,"type":"audio","codec":"APAC","selected":true},
           {"id":5,"type":"audio","codec":"Aac"}])",
       "5"},
      {"an AAC subtitle is no audio track",
       R"([{"id":1,"type":"audio","codec":"apac","selected":true},
           {"id":2,"type":"sub","codec":"aac"}])",
       std::nullopt},
      {"AAC selected already",
       R"([{"id":1,"type":"audio","codec":"aac","selected":true},
           {"id":2,"type":"audio","codec":"apac"}])",
       std::nullopt},
      {"no audio selected",
       R"([{"id":1,"type":"audio","codec":"apac"},{"id":2,"type":"audio","codec":"aac"}])",
       std::nullopt},
      {"an id that is not an integer", R"([{"id":1,"type":"audio","codec":"apac","selected":true},
           {"id":"2","type":"audio","codec":"aac"}])",
       std::nullopt},
      {"an id beyond 64 bits",
       R"([{"id":1,"type":"audio","codec":"apac","selected":true},
           {"id":18446744073709551616,"type":"audio","codec":"aac"}])",
       std::nullopt},
      {"not a list", R"({"id":1})", std::nullopt},
      {"not JSON", "[{", std::nullopt},
  };
  // SCOPED_TRACE names the case in any failure, since the expectation itself carries no message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(aac_track_for_apac(c.track_list), c.aid);
  }
}

}  // namespace
}  // namespace zuvan
