/*
 * Puts the program on the user's session bus: start_session_services finds the bus address, makes
 * one shared SessionServices and hands copies of it to the shell's launcher-progress handler and
 * event observer before the connection exists. The connection is opened asynchronously; on
 * success, connected starts the media controls and sends any progress stored while waiting. Until
 * then, a progress request is only remembered, and the media controls are only refreshed once they
 * have started. media_status turns the player's property cache and neighbors into what the
 * controls show.
 */
#include "desktop/session_services.h"

#include <optional>

#include "core/text.h"
#include "desktop/gtk_shell.h"
#include "engine/neighbors_record.h"
#include "engine/player_state.h"
#include "player/launcher_progress.h"
#include "player/media_buttons.h"
#include "services/launcher_entry.h"
#include "services/session_bus.h"

namespace zuvan {

namespace {

// Held through shared_ptr copies in the shell's handlers and the connection callback; the shell is
// held only weakly.
struct SessionServices {
  std::weak_ptr<GtkShell> shell;
  std::shared_ptr<PlayerState> player;
  GObjectPtr<GDBusConnection> bus;
  std::unique_ptr<MediaControls> controls;
  // The launcher's progress asked for before the bus was there (the fraction, none: hidden).
  std::optional<std::optional<double>> progress;

  // Example: Normal with 42 gives 0.42, Normal with no percent gives 0, and None gives an empty
  // fraction, which hides the bar.
  void show_progress(ProgressState state, std::optional<std::uint64_t> percent) {
    std::optional<double> fraction;
    if (state != ProgressState::None) fraction = static_cast<double>(percent.value_or(0)) / 100;
    if (!bus) {
      // Only the latest request is kept; an earlier one is overwritten.
      progress = fraction;
      return;
    }
    send_launcher_progress(bus.get(), fraction);
  }

  // A media button's action runs on a thread of the player's own, so that no engine call or
  // folder scan holds up the UI thread.
  void press(std::uint32_t button) {
    const Status started = player->threads.start(
        "media-button",
        [player = player, button](std::stop_token) { media_button_action(player, button); });
    // When the thread cannot start, the press is logged and dropped.
    if (!started) log_stderr("media button: " + started.error());
  }

  void raise() {
    auto app = shell.lock();
    // A closing program never shows its window again.
    if (!app || player->quitting) return;
    if (auto window = app->find_window("main")) {
      (void)window->unminimize();
      (void)window->show();
      (void)window->set_focus();
    }
  }

  void connected(GObjectPtr<GDBusConnection> connection) {
    bus = std::move(connection);
    MediaControls::Handlers handlers;
    handlers.press = [this](std::uint32_t button) { press(button); };
    handlers.raise = [this] { raise(); };
    handlers.status = [this] { return media_status(*player); };
    auto started = MediaControls::start(bus.get(), std::move(handlers));
    if (started) {
      controls = std::move(started).value();
    } else {
      log_stderr("media controls: " + started.error());
    }
    // The outer optional says a request came before the bus; its empty inner value still gets
    // sent, as a hide.
    if (progress) send_launcher_progress(bus.get(), *progress);
  }
};

}  // namespace

MediaStatus media_status(PlayerState& player) {
  MediaStatus s;
  player.props.with([&](const PropertyCache& props) {
    switch (read_progress(props).state) {
      case ProgressState::Normal:
        s.playback = MediaStatus::Playback::Playing;
        break;
      case ProgressState::Paused:
        s.playback = MediaStatus::Playback::Paused;
        break;
      case ProgressState::None:
        s.playback = MediaStatus::Playback::Stopped;
        break;
    }
    // With no media title the path serves as the title; with no path the title stays as default.
    if (const auto path = props.path()) s.title = props.media_title().value_or(*path);
    s.position = props.time_pos();
  });
  s.track = player.load_generation;
  player.neighbors.with([&](const Neighbors& n) {
    s.can_go_previous = n.prev.has_value();
    s.can_go_next = n.next.has_value();
  });
  return s;
}

void start_session_services(const std::shared_ptr<GtkShell>& shell,
                            const std::shared_ptr<PlayerState>& player) {
  const auto address = session_bus_address();
  // Without a bus address no handler is installed on the shell.
  if (!address) return;
  auto services = std::make_shared<SessionServices>();
  services->shell = shell;
  services->player = player;
  shell->set_launcher_progress_handler(
      [services](ProgressState state, std::optional<std::uint64_t> p) {
        services->show_progress(state, p);
      });
  shell->set_event_observer([services](const std::string&) {
    // Ignores the event's text: any event re-reads the status, once controls exist.
    if (services->controls) services->controls->refresh();
  });
  g_dbus_connection_new_for_address(
      address->c_str(), kBusConnectionFlags, nullptr, nullptr,
      +[](GObject*, GAsyncResult* result, gpointer data) {
        // Takes back the heap copy passed as user data, so it is freed on failure as well as
        // success.
        std::unique_ptr<std::shared_ptr<SessionServices>> services(
            static_cast<std::shared_ptr<SessionServices>*>(data));
        GError* e = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &e);
        if (bus == nullptr) {
          log_stderr("session bus: " + take_message(e));
          return;
        }
        (*services)->connected(GObjectPtr<GDBusConnection>(bus));
      },
      new std::shared_ptr<SessionServices>(services));
}

}  // namespace zuvan
