// The user notice: a sentence for the page to show the user ("player://notice"), such as why
// a step or a seek could not be made or that the sound output went away.
#pragma once

#include <string_view>

namespace zuvan {

class PlayerState;

// Sends "player://notice" with the text (dropped before the application handle is known).
void emit_notice(PlayerState& state, std::string_view text);

}  // namespace zuvan
