#include "commands/screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <optional>

#include "core/files.h"
#include "core/json_writer.h"
#include "core/numbers.h"
#include "core/utf8.h"
#include "engine/engine_calls.h"
#include "engine/player_state.h"
#include "player/notice.h"
#include "player/player_commands.h"
#include "services/user_folders.h"

namespace zuvan {

namespace {

std::string two_digits(std::uint64_t n) {
  std::string text = numbers::integer(n);
  return n < 10 ? "0" + text : text;
}

// The video playing now as the system's bytes: the open raw stream's path, else the engine's
// "path" (the opened file's own bytes when the engine's text stands for them).
std::optional<std::string> video_path(PlayerState& player) {
  auto raw = player.raw.with([](const std::optional<RawStream>& r) {
    return r ? std::optional<std::string>(r->path) : std::nullopt;
  });
  if (raw) return raw;
  auto path = player.props.with([](const PropertyCache& props) { return props.path(); });
  if (!path) return std::nullopt;
  const auto opened = player.current_path.copy();
  if (opened && utf8::to_valid(*opened) == *path) return opened;
  return path;
}

// A file this command made that the engine did not fill is not left behind.
void remove_if_empty(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) {
    ::unlink(file.c_str());
  }
}

bool holds_picture(const std::filesystem::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

Status shoot(const EngineApi& engine, const std::filesystem::path& target, const char* mode) {
  return engine_command(engine, {"screenshot-to-file", target.string(), mode});
}

std::string path_answer(const std::filesystem::path& file) {
  return json::to_string_literal(utf8::to_valid(file.string()));
}

}  // namespace

std::string screenshot_base(std::string_view name, double position) {
  std::string_view component = name.substr(name.rfind('/') + 1);
  std::string stem = "Zuvan";
  if (!component.empty() && component != "." && component != "..") {
    const auto dot = component.rfind('.');
    stem = std::string(dot == std::string_view::npos || dot == 0 ? component
                                                                 : component.substr(0, dot));
  }
  const std::uint64_t s =
      position > 0 ? numbers::saturating_cast<std::uint64_t>(std::trunc(position)) : 0;
  return stem + " " + two_digits(s / 3600) + "-" + two_digits(s % 3600 / 60) + "-" +
         two_digits(s % 60);
}

Result<std::filesystem::path> reserve_screenshot_file(const std::filesystem::path& folder,
                                                      std::string_view base) {
  for (std::uint64_t n = 1;; ++n) {
    const std::string name = n == 1 ? std::string(base) + ".png"
                                    : std::string(base) + " (" + numbers::integer(n) + ").png";
    const auto candidate = folder / name;
    auto created = create_new_file(candidate, 0666);
    if (!created) return std::move(created).take_error();
    if (*created) return candidate;
  }
}

std::filesystem::path screenshot_fallback_folder() {
  return pictures_folder() / "Zuvan";
}

Answer screenshot(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(args, call.args());
  ZUVAN_TAKE(engine, engine_ready(*player));
  const bool with_subtitles = args.get<bool>(0);
  const auto video = video_path(*player);
  if (!video) return error("Open a video first.");
  const double position = cached_time_and_duration(*player).time_pos;
  const std::filesystem::path video_file(*video);
  const std::string base =
      screenshot_base(utf8::to_valid(video_file.filename().string()), position);
  const char* mode = with_subtitles ? "subtitles" : "video";

  const auto beside = video_file.parent_path();
  const bool tried_beside = !beside.empty();
  if (tried_beside) {
    // A folder that takes no new file is not offered to the engine at all. One that took the
    // file keeps the shot: the engine that could not take it there (no picture yet) would not
    // take it in the fallback folder either, which is made only when the video's folder
    // refuses the file.
    if (auto target = reserve_screenshot_file(beside, base)) {
      const Status taken = shoot(*engine, *target, mode);
      if (taken && holds_picture(*target)) return path_answer(*target);
      remove_if_empty(*target);
      return error("The screenshot couldn't be saved (" +
                   (taken ? std::string("the player wrote no picture") : taken.error()) + ").");
    }
  }

  const auto folder = screenshot_fallback_folder();
  if (Status made = create_folders(folder, 0777); !made) {
    return error("Couldn't create " + utf8::to_valid(folder.string()) + ": " + made.error());
  }
  auto target = reserve_screenshot_file(folder, base);
  if (!target) return error("The screenshot couldn't be saved (" + target.error() + ").");
  if (Status taken = shoot(*engine, *target, mode); !taken) {
    remove_if_empty(*target);
    return error("The screenshot couldn't be saved (" + taken.error() + ").");
  }
  if (tried_beside) {
    emit_notice(*player, "The video's folder can't be written to, so the screenshot went to " +
                             utf8::to_valid(folder.parent_path().filename().string()) + "/" +
                             utf8::to_valid(folder.filename().string()) + ".");
  }
  return path_answer(*target);
}

}  // namespace zuvan
