// The player's reactions to property changes are registered by the property's name into the
// engine's rows: a reaction that misses its row, or a row that calls for one that is missing,
// would otherwise never run, and no playing test need notice.
#include "player/player_reactions.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "engine/property_names.h"

namespace zuvan {
namespace {

void take(PlayerState&, AppHandle&, const mpv_event_property&) {}
void kept(PlayerState&, const json::Value&) {}

// The player's reactions with one changed: `replace` takes the place of the one of the same
// name, else is added; `drop` leaves the named one out.
class ChangedReactions final : public PlayerHooks {
 public:
  ChangedReactions(std::vector<PropertyReaction> replace, std::string_view drop) {
    for (const PropertyReaction& r : player_reactions().property_reactions()) {
      if (r.name == drop) continue;
      reactions_.push_back(r);
      for (const PropertyReaction& with : replace) {
        if (with.name == r.name) reactions_.back() = with;
      }
    }
    for (const PropertyReaction& with : replace) {
      if (find_reaction(player_reactions(), with.name) == nullptr) reactions_.push_back(with);
    }
  }
  std::span<const PropertyReaction> property_reactions() const override { return reactions_; }

 private:
  std::vector<PropertyReaction> reactions_;
};

TEST(PlayerReactions, EachMatchesItsPropertyRow) {
  const Status own = check_property_reactions(player_reactions());
  EXPECT_TRUE(own) << own.error();

  struct Case {
    const char* what;
    std::vector<PropertyReaction> replace;
    std::string_view drop;
    const char* fault;
  };
  const Case cases[] = {
      {"a misspelt name",
       {{"brightnes", nullptr, &kept}},
       property::kBrightness,
       "a reaction to brightnes, which is not observed"},
      {"a row the loop handles alone",
       {{property::kVolume, nullptr, &kept}},
       "",
       "a reaction to volume, whose row has none"},
      {"a taking reaction for a kept property",
       {{property::kPause, &take, nullptr}},
       "",
       "the reaction to pause is not of the kind its row calls for"},
      {"a kept reaction for a taken property",
       {{property::kVf, nullptr, &kept}},
       "",
       "the reaction to vf is not of the kind its row calls for"},
      {"a reaction left out",
       {},
       property::kEofReached,
       "no reaction to eof-reached, whose row calls for one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status fault = check_property_reactions(ChangedReactions(c.replace, c.drop));
    ASSERT_FALSE(fault);
    EXPECT_EQ(fault.error(), c.fault);
  }
}

}  // namespace
}  // namespace zuvan
