// The media buttons' actions, on the recording engine with the headless window: play and
// pause as the player stands, and the steps to the folder's neighbours.
#include "player/media_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/player_state.h"
#include "support/fake_engine.h"
#include "support/playing_props.h"

namespace zuvan {
namespace {

using Lines = std::vector<std::string>;
using Props = PropertyCache;
using testing::playing;
using testing::with;

// Only the leading commands are compared, since the action may send more after them. The log must
// hold at least as many as expected.
TEST(MediaButtons, PlayPauseFollowsThePauseAndTheEnd) {
  struct Case {
    const char* what;
    Props props;
    Lines sent;
  };
  // Play-pause sends "pause yes" unless pause is a true flag. With nothing known, or with pause
  // given as the string "yes", it still pauses. At the end of the file it seeks to 0 before
  // unpausing.
  const Case cases[] = {
      {"playing", playing(10, 60), {"async: set pause yes"}},
      {"paused", playing(10, 60, true), {"async: set pause no"}},
      {"nothing known yet", {}, {"async: set pause yes"}},
      {"a pause that is not a flag",
       with(playing(10, 60), "pause", json::Value::string("yes")),
       {"async: set pause yes"}},
      {"at the end",
       with(playing(60, 60, true), "eof-reached", json::Value::boolean(true)),
       {"async: seek 0 absolute+exact", "async: set pause no"}},
  };
  for (const auto& c : cases) {
    testing::FakeEngine fake;
    ASSERT_TRUE(fake.ok());
    fake.state->props.set(c.props);
    media_button_action(fake.state, kPlayPause);
    const Lines log = fake.log();
    ASSERT_GE(log.size(), c.sent.size()) << c.what;
    EXPECT_EQ(Lines(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(c.sent.size())), c.sent)
        << c.what;
  }
}

// With no neighbours, next and previous only show a notice and send nothing to the engine. Ids 0
// and 4 produce neither a notice nor a command.
TEST(MediaButtons, StepsTellWhenThereIsNoNeighbourAndOtherIdsDoNothing) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  fake.state->props.set(playing(10, 60));
  media_button_action(fake.state, kNextVideo);
  media_button_action(fake.state, kPreviousVideo);
  media_button_action(fake.state, 0);
  media_button_action(fake.state, 4);
  EXPECT_EQ(fake.notices(),
            (Lines{"No more videos in this folder.", "No earlier video in this folder."}));
  EXPECT_TRUE(fake.log().empty());
}

}  // namespace
}  // namespace zuvan
