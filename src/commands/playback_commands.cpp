#include "commands/playback_commands.h"

#include <algorithm>

#include "core/clock.h"
#include "core/paths.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "player/first_frame.h"
#include "player/neighbors.h"
#include "player/open_file.h"
#include "player/player_commands.h"
#include "player/player_start.h"

namespace zuvan {

namespace {

const std::string kNull = "null";
// How long a subtitle add waits for a file that is still opening.
constexpr auto kLoadWait = std::chrono::seconds(10);

Answer null_or(Status s) {
  if (!s) return std::move(s).take_error();
  return kNull;
}

}  // namespace

Answer ui_ready(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  const double now = now_ms();
  player->marks.with([&](TimingMarks& m) { m.controls_drawn = now; });
  // The page is built beside the engine and may be ready before the start-up file's first
  // picture, which shows the window then.
  if (!launch_picture_awaited(*player)) reveal_main_window(*player, *call.app());
  return kNull;
}

Answer open_file(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  return null_or(load_file(player, args.get<std::string>(0), false));
}

Answer open_sibling(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  return null_or(step_to_sibling(player, args.get<std::int32_t>(0)));
}

Answer refresh_neighbors(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  json::Writer out;
  write_neighbors(out, rescan_neighbors(*player));
  return out.take();
}

Answer add_subtitle(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  ZUVAN_TAKE(engine, engine_ready(*player));
  // As for opening: never a name the engine could read as standard input or a protocol.
  const std::string path = absolute_path(args.get<std::string>(0));
  if (Status s = reject_folder(path); !s) return std::move(s).take_error();
  // The engine stops answering for good when a subtitle reaches it while it loads a file.
  const auto added =
      engine_command_once_loaded(*player, *engine, {"sub-add", path, "select"}, kLoadWait);
  if (!added) return error(kStillOpening);
  if (!*added) {
    return error(
        "That file couldn't be loaded as subtitles. Is it a subtitle file (.srt, .ass, .vtt "
        "\u2026)?");
  }
  // The next open of the file will not have it: its resume entry keeps no track of it.
  player->added_subtitles.with([&](std::vector<std::string>& added) { added.push_back(path); });
  // A raw stream is reopened to seek; it adds its subtitles again each time.
  player->raw.with([&](std::optional<RawStream>& raw) {
    if (!raw) return;
    std::erase(raw->subs, path);
    raw->subs.push_back(path);
  });
  return kNull;
}

Answer mpv_command(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  return null_or(run_player_command(player, args.get<std::vector<std::string>>(0)));
}

Answer save_position(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  save_watch_later(*player);
  return kNull;
}

}  // namespace zuvan
