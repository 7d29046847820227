#include "commands/mini_player.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <utility>

#include "commands/mini_state.h"
#include "core/numbers.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "settings/settings_file.h"
#include "shell/app_handle.h"

namespace zuvan {

namespace {

std::int32_t sum_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

bool centre_on(const MiniRect& r, const Monitor& m) {
  // Width and height as signed numbers, halves cut toward zero.
  const std::int64_t cx = std::int64_t{r.x} + static_cast<std::int32_t>(r.width) / 2;
  const std::int64_t cy = std::int64_t{r.y} + static_cast<std::int32_t>(r.height) / 2;
  return m.x <= cx && cx < std::int64_t{m.x} + m.width && m.y <= cy &&
         cy < std::int64_t{m.y} + m.height;
}

bool mini_on(MiniState& mini) {
  return mini.saved.with([](const auto& saved) { return saved.has_value(); });
}

std::string answer(bool on) {
  return on ? "true" : "false";
}

// Waits until the window manager has taken the window out of full screen or maximised
// (`state`): the state is off and the window no longer has the size it had then (its new
// size comes with the window manager's answer, the state may come before it).
void wait_until_left(Window& window, const std::optional<WindowFrame>& filled,
                     bool WindowFrame::*state) {
  (void)window.wait_until_placed(
      [&](const WindowFrame& f) { return !(f.*state) && (!filled || f.size != filled->size); },
      kWindowManagerLimit);
}

// Waits until the window manager has given the window this outer position and inner size.
void wait_until_at(Window& window, WindowPosition position, WindowSize size) {
  (void)window.wait_until_placed(
      [&](const WindowFrame& f) {
        return f.position == position && f.size == size && !f.maximized && !f.fullscreen;
      },
      kWindowManagerLimit);
}

}  // namespace

MiniRect mini_window_rect(std::optional<double> aspect, const std::optional<Monitor>& current,
                          const std::optional<MiniRect>& saved,
                          const std::vector<Monitor>& monitors, WindowPosition normal) {
  if (saved) {
    for (const Monitor& m : monitors) {
      if (centre_on(*saved, m)) return *saved;
    }
  }
  if (!current) return MiniRect{normal.x, normal.y, 400, 225};
  const double a = aspect && std::isfinite(*aspect) && *aspect > 0 ? *aspect : kMiniDefaultAspect;
  const double s = current->scale;
  const std::uint32_t width = numbers::saturating_cast<std::uint32_t>(400 * s);
  const std::uint32_t h =
      numbers::saturating_cast<std::uint32_t>(width / numbers::clamp(a, 0.5, 3));
  const std::uint32_t min_height = numbers::saturating_cast<std::uint32_t>(112 * s);
  const std::uint32_t height = std::min(std::max(h, min_height), width);
  const std::int32_t margin = numbers::saturating_cast<std::int32_t>(16 * s);
  return MiniRect{
      sum_i32(std::int64_t{current->x} + current->width - width - margin),
      sum_i32(std::int64_t{current->y} + current->height - height - margin),
      width,
      height,
  };
}

Answer set_mini(CommandCall& call) {
  ZUVAN_TAKE(player, call.player());
  ZUVAN_TAKE(mini, call.mini());
  ZUVAN_TAKE(args, call.args());
  const bool on = args.get<bool>(0);
  const std::optional<double> aspect = args.get<std::optional<double>>(1);
  auto window = on ? call.app()->find_window("main") : nullptr;
  if (on && !window) return error("no window");

  // One switch at a time: a second one waits and then finds the mode it asked for.
  std::lock_guard one_switch(mini->switching);
  if (!on) {
    leave_mini_mode(*call.app(), *player, *mini);
    return answer(mini_on(*mini));
  }
  if (mini_on(*mini)) return answer(true);

  // The normal window's geometry is read once the window manager has put it back.
  if (auto full = window->is_fullscreen(); full && *full) {
    const auto filled = window->frame();
    ZUVAN_CHECK(window->set_fullscreen(false));
    wait_until_left(*window, filled, &WindowFrame::fullscreen);
  }
  bool maximized = false;
  if (auto max = window->is_maximized(); max && *max) {
    const auto filled = window->frame();
    (void)window->set_maximized(false);
    maximized = true;
    wait_until_left(*window, filled, &WindowFrame::maximized);
  }
  ZUVAN_TAKE(position, window->outer_position());
  ZUVAN_TAKE(size, window->inner_size());
  mini->saved.set(NormalGeometry{position.x, position.y, size.width, size.height, maximized});

  auto current = window->current_monitor();
  const std::optional<Monitor> monitor = current ? *current : std::nullopt;
  const auto saved = player->settings.with([](const Settings& s) { return s.mini_rect; });
  std::vector<Monitor> monitors;
  if (saved) {
    if (auto all = window->available_monitors()) monitors = std::move(all).value();
  }
  const MiniRect rect = mini_window_rect(aspect, monitor, saved, monitors, position);

  (void)window->set_decorations(false);
  (void)window->set_always_on_top(true);
  (void)window->set_min_size(kMiniMinSize);
  (void)window->set_size({rect.width, rect.height});
  (void)window->set_position({rect.x, rect.y});
  // The switch ends with the mini window in its place: a switch back that came before would
  // take the window on its way for the mini window.
  wait_until_at(*window, {rect.x, rect.y}, {rect.width, rect.height});
  return answer(mini_on(*mini));
}

bool leave_mini_mode(AppHandle& app, PlayerState& player, MiniState& mini, bool maximize) {
  // Set before mini mode ends, so that the window's geometry is never taken for the normal
  // one until the normal window is back.
  mini.restoring = true;
  struct Restored {
    MiniState& mini;
    ~Restored() { mini.restoring = false; }
  } restored{mini};
  const auto normal =
      mini.saved.with([](auto& saved) { return std::exchange(saved, std::nullopt); });
  if (!normal) return false;
  auto window = app.find_window("main");
  if (!window) return true;

  auto position = window->outer_position();
  auto size = window->inner_size();
  if (position && size) {
    player.settings.with([&](Settings& s) {
      s.mini_rect = MiniRect{position->x, position->y, size->width, size->height};
    });
    // A failed save loses only the rectangle on disk; the live settings keep it.
    (void)write_settings_file(player.data_dir, player.settings);
  }

  (void)window->set_always_on_top(false);
  (void)window->set_decorations(true);
  (void)window->set_size({normal->width, normal->height});
  (void)window->set_position({normal->x, normal->y});
  // The larger minimum size only once the window has its size: asked together, the window
  // manager first holds the small window to the new minimum and the size asked is lost. The
  // window is maximised from its normal geometry, which unmaximising then gives back.
  wait_until_at(*window, {normal->x, normal->y}, {normal->width, normal->height});
  (void)window->set_min_size(kNormalMinSize);
  if (normal->maximized || maximize) {
    (void)window->set_maximized(true);
    (void)window->wait_until_placed([](const WindowFrame& f) { return f.maximized; },
                                    kWindowManagerLimit);
  }
  return true;
}

void leave_mini_maximized(const std::shared_ptr<AppHandle>& app) {
  auto window = app->find_window("main");
  auto player = app->states().player.copy();
  auto mini = app->states().mini.copy();
  if (!window || !player || !mini) return;
  std::lock_guard one_switch(mini->switching);
  // Unmaximised first, so that the mini window's own place is the one kept.
  const auto filled = window->frame();
  (void)window->set_maximized(false);
  wait_until_left(*window, filled, &WindowFrame::maximized);
  // Whatever the window was before mini mode, it was maximised last.
  if (!leave_mini_mode(*app, *player, *mini, true)) (void)window->set_maximized(true);
  app->emit(events::kMini, "false");
}

}  // namespace zuvan
