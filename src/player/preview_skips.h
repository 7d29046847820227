// The editor's preview plays past the parts that the edit removes, and silences the stretches
// whose sound the edit mutes. The page gives the parts of
// its file (edit_preview_skips); while the engine plays that file, the player jumps to a part's
// end as soon as one of the next two pictures after the one the engine has just put up would
// belong to the part, so that no picture of the part reaches the screen. The engine hands each
// picture over a little before its time and reports it then, one picture at a time: the page,
// which hears the position at most ten times a second, learned of a part only once it was being
// shown.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"

namespace zuvan {

class EngineApi;
class PlayerState;
struct PreviewSkips;

// A position no more than this before a part counts as in it.
inline constexpr double kSkipLead = 0.002;
// A position in a part's last 50 ms no longer counts as in it (a jump lands at its end).
inline constexpr double kSkipTail = 0.05;
// The step to the next position where neither a frame rate nor a step seen is known.
inline constexpr double kDefaultSkipStep = 0.02;
// A jump looks at least this far ahead of the next picture.
inline constexpr double kSkipMargin = 0.04;
// How far from the engine's position, as the player last heard it, the picture the engine
// hands over may lie: the position comes through the engine's event thread, which a busy
// machine may run late.
inline constexpr double kPartNearReach = 1.0;

// Where to jump from `position` (seconds), looking `ahead` seconds on: the end of the first part
// [from, to] (ascending, not overlapping) with from - kSkipLead <= position + ahead and
// position < to - kSkipTail, no later than `duration` when known; none when no part begins
// within that reach.
std::optional<double> preview_skip_target(std::span<const std::array<double, 2>> parts,
                                          double position, double ahead,
                                          std::optional<double> duration);

// Whether a part [from, to] (ascending, not overlapping) lies within `reach` seconds of
// `position`, either side, or holds it.
bool preview_part_within(std::span<const std::array<double, 2>> parts, double position,
                         double reach);

// Keeps the parts of the file `path` to play past and the stretches of it whose sound is
// silenced: in each list those with finite ends and from < to, in order, overlapping ones
// joined. Empty lists end the skipping and the silencing; the sound follows at once.
void set_preview_skips(PlayerState& state, std::string path,
                       std::vector<std::array<double, 2>> parts,
                       std::vector<std::array<double, 2>> muted = {});

// A new position of the engine (on its event thread): while the editor's preview is on, its
// sound is silenced inside the muted stretches of the preview's file and let through outside,
// at once; the page hears the position only ten times a second. Silenced again after a change
// of audio track, whose filters the engine builds anew.
void follow_preview_mute(PlayerState& state, double position);

// The end of the part that `position` falls in (as a jump counts it: from kSkipLead before
// the part to kSkipTail before its end), while the parts' file is the one open; none outside
// them. Where the player sends a seek that lands there while the file plays, and where it
// plays on from there, so that no picture of the part is shown first.
std::optional<double> preview_part_end(PlayerState& state, double position);

// Whether the picture the engine hands over may belong to a part that the preview plays past:
// while the parts' file is the one open, a part lies within kPartNearReach of the engine's
// position (or no position is known yet). Such a picture must not go to the screen before its
// time, which the jump past the part may come just ahead of (desktop/mpv_video_surface.h).
bool near_preview_part(PlayerState& state);

// A new position of the engine while no seek settles (on the engine's event thread): while the
// parts' file plays, a jump past the part that the next picture would fall in, sent as the
// page's seeks are (player/player_commands.h); before a part that runs to the file's end, a
// pause on the last kept picture before it, where the preview ends.
void skip_removed_part(const std::shared_ptr<PlayerState>& state, double position);

}  // namespace zuvan
