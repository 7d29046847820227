// The player's media controls on the session bus (MPRIS: org.mpris.MediaPlayer2 and its
// Player interface), which desktops show beside their media keys and panels. Previous,
// PlayPause and Next (and Play, Pause or Stop, which pauses, where they change something) press
// the player's media buttons; Raise brings the window forward. Seek, SetPosition, OpenUri and
// Quit are not offered and answer org.freedesktop.DBus.Error.NotSupported. The playback status, the
// title and whether there is a previous or next video follow the player through refresh().
#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "services/gobject_ptr.h"

namespace zuvan {

struct MediaStatus {
  enum class Playback { Stopped, Playing, Paused };
  Playback playback = Playback::Stopped;
  std::optional<std::string> title;  // none while no file is open
  std::uint64_t track = 0;           // a new number for each file opened
  bool can_go_previous = false;
  bool can_go_next = false;
  std::optional<double> position;  // seconds

  bool operator==(const MediaStatus&) const = default;
};

inline constexpr const char* kMediaControlsName = "org.mpris.MediaPlayer2.zuvan";
inline constexpr const char* kMediaControlsPath = "/org/mpris/MediaPlayer2";

class MediaControls {
 public:
  struct Handlers {
    std::function<void(std::uint32_t button)> press;  // 1 previous, 2 play/pause, 3 next
    std::function<void()> raise;
    std::function<MediaStatus()> status;
  };

  // Serves the two interfaces on `bus` and takes the name kMediaControlsName, or, when
  // another player holds it, that name with ".instance{pid}". Calls arrive on the thread
  // whose default main context is current now, and so do the handlers.
  static Result<std::unique_ptr<MediaControls>> start(GDBusConnection* bus, Handlers handlers);
  ~MediaControls();
  MediaControls(const MediaControls&) = delete;
  MediaControls& operator=(const MediaControls&) = delete;

  // Reads the status again and signals the properties that changed. On the same thread.
  void refresh();

  // The bus name held, once it is (empty before).
  const std::string& name() const { return name_; }

 private:
  MediaControls(GDBusConnection* bus, Handlers handlers);

  static void on_call(GDBusConnection*, const char* sender, const char* path, const char* interface,
                      const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self);
  static GVariant* on_get(GDBusConnection*, const char* sender, const char* path,
                          const char* interface, const char* property, GError** error,
                          gpointer self);
  void call(const std::string& interface, const std::string& method,
            GDBusMethodInvocation* invocation);
  GVariant* property(const std::string& interface, const std::string& name,
                     const MediaStatus& status) const;
  void own(const std::string& name, bool first);

  GObjectPtr<GDBusConnection> bus_;
  Handlers handlers_;
  MediaStatus last_;
  unsigned root_id_ = 0;
  unsigned player_id_ = 0;
  unsigned owner_id_ = 0;
  unsigned instance_owner_id_ = 0;
  std::string name_;
};

}  // namespace zuvan
