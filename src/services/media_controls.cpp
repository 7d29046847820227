/*
 * Exposes the player on the session bus through the two MPRIS interfaces. start registers one
 * object per interface at the same path, both routed to on_call and on_get, and then takes a
 * well-known bus name, falling back to a per-process instance name when another player holds it.
 * Method calls become presses of numbered player buttons through the handlers. Properties are
 * computed on each read from handlers_.status(), and refresh compares a new status with the
 * snapshot in last_ to signal what changed.
 */
#include "services/media_controls.h"

#include <unistd.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "core/numbers.h"

namespace zuvan {

namespace {

// Interface names compared against each incoming interface; kNoTrack is the object path MPRIS
// reserves for having no track.
constexpr const char* kRoot = "org.mpris.MediaPlayer2";
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The rate is read only: the player does not take it from outside.
constexpr const char* kInterfaces = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// A parse failure leaves a null pointer, which start reports as an error each time it is called.
GDBusNodeInfo* interfaces() {
  // Parsed once; lives as long as the process.
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
  return info;
}

// Stopped, and any value outside the switch, both map to "Stopped".
const char* playback_text(MediaStatus::Playback p) {
  switch (p) {
    case MediaStatus::Playback::Playing:
      return "Playing";
    case MediaStatus::Playback::Paused:
      return "Paused";
    case MediaStatus::Playback::Stopped:
      break;
  }
  return "Stopped";
}

// With a title, the track id is an object path ending in the track number, so each new track gets
// a new id. Without a title, only the NoTrack id is sent.
GVariant* metadata(const MediaStatus& s) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  if (s.title) {
    const std::string track = "/com/brenic/zuvan/track/" + numbers::integer(s.track);
    g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(s.title->c_str()));
  } else {
    g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(kNoTrack));
  }
  return g_variant_builder_end(&b);
}

GVariant* no_texts() {
  return g_variant_new_strv(nullptr, 0);
}

// The empty list of invalidated properties for PropertiesChanged, since every changed value is
// sent in full.
const char* const kNoNames[] = {nullptr};

}  // namespace

// Takes a reference of its own on the connection.
MediaControls::MediaControls(GDBusConnection* bus, Handlers handlers)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), handlers_(std::move(handlers)) {}

Result<std::unique_ptr<MediaControls>> MediaControls::start(GDBusConnection* bus,
                                                            Handlers handlers) {
  GDBusNodeInfo* info = interfaces();
  if (info == nullptr) return error("the media controls' interfaces could not be read");
  // The instance is held on the heap before registration because its address is the user data of
  // both registrations and of the name callbacks. If a registration fails, returning destroys it,
  // and the destructor unregisters whichever ids are non-zero.
  std::unique_ptr<MediaControls> self(new MediaControls(bus, std::move(handlers)));
  // Handles method calls and property reads only; the null entry leaves properties without a
  // setter, in line with their read-only declarations.
  static const GDBusInterfaceVTable vtable = {
      &MediaControls::on_call, &MediaControls::on_get, nullptr, {}};
  GError* e = nullptr;
  self->root_id_ = g_dbus_connection_register_object(bus, kMediaControlsPath,
                                                     g_dbus_node_info_lookup_interface(info, kRoot),
                                                     &vtable, self.get(), nullptr, &e);
  if (self->root_id_ == 0) return error(take_message(e));
  self->player_id_ = g_dbus_connection_register_object(
      bus, kMediaControlsPath, g_dbus_node_info_lookup_interface(info, kPlayer), &vtable,
      self.get(), nullptr, &e);
  if (self->player_id_ == 0) return error(take_message(e));
  // The snapshot is taken before the name is owned, so the first refresh signals only what changed
  // after start.
  self->last_ = self->handlers_.status();
  self->own(kMediaControlsName, true);
  return self;
}

MediaControls::~MediaControls() {
  if (instance_owner_id_ != 0) g_bus_unown_name(instance_owner_id_);
  if (owner_id_ != 0) g_bus_unown_name(owner_id_);
  if (player_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), player_id_);
  if (root_id_ != 0) g_dbus_connection_unregister_object(bus_.get(), root_id_);
}

// Asks for `name` without queueing, so a name already taken is lost at once. Each attempt gets a
// heap record that GLib's destroy callback frees. The id goes to owner_id_ for the plain name and
// to instance_owner_id_ for the fallback; the destructor releases both.
void MediaControls::own(const std::string& name, bool first) {
  struct Attempt {
    MediaControls* self;
    bool first;
  };
  const guint id = g_bus_own_name_on_connection(
      bus_.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      +[](GDBusConnection*, const char* acquired, gpointer data) {
        static_cast<Attempt*>(data)->self->name_ = acquired;
      },
      +[](GDBusConnection*, const char*, gpointer data) {
        auto* attempt = static_cast<Attempt*>(data);
        // Another player of this program holds the plain name: this one takes its own.
        if (!attempt->first || !attempt->self->name_.empty()) return;
        attempt->first = false;
        attempt->self->own(std::string(kMediaControlsName) + ".instance" +
                               numbers::integer(std::int64_t{getpid()}),
                           false);
      },
      new Attempt{this, first}, +[](gpointer data) { delete static_cast<Attempt*>(data); });
  (first ? owner_id_ : instance_owner_id_) = id;
}

// GLib's entry point; the user data is the MediaControls that registered the objects.
void MediaControls::on_call(GDBusConnection*, const char*, const char*, const char* interface,
                            const char* method, GVariant*, GDBusMethodInvocation* invocation,
                            gpointer self) {
  static_cast<MediaControls*>(self)->call(interface, method, invocation);
}

void MediaControls::call(const std::string& interface, const std::string& method,
                         GDBusMethodInvocation* invocation) {
  // Buttons are 1 for previous, 2 for play/pause and 3 for next. Without a press handler the call
  // does nothing but still succeeds.
  const auto press = [&](std::uint32_t button) {
    if (handlers_.press) handlers_.press(button);
  };
  // A call that is not offered answers so, rather than a success that changed nothing.
  const auto not_offered = [&](const char* text) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.NotSupported", text);
  };
  // Every root method other than Quit, Raise without a handler included, is answered with an empty
  // success.
  if (interface == kRoot) {
    if (method == "Quit") {
      not_offered("Zuvan is closed from its own window.");  // CanQuit is false
      return;
    }
    if (method == "Raise" && handlers_.raise) handlers_.raise();
  } else if (method == "Previous") {
    press(1);
  } else if (method == "PlayPause") {
    press(2);
  } else if (method == "Next") {
    press(3);
  } else if (method == "Play" || method == "Pause" || method == "Stop") {
    // Each only where it changes something: the button toggles. Stop pauses, as the window's
    // Stop key does.
    const bool playing = handlers_.status().playback == MediaStatus::Playback::Playing;
    // Example: Play while paused compares false with false and presses; Pause while paused
    // compares false with true and does nothing; Stop while playing presses, leaving the player
    // paused.
    if (playing == (method != "Play")) press(2);
  } else if (method == "OpenUri") {
    not_offered("Zuvan opens files from its own window.");
    return;
  } else if (method == "Seek" || method == "SetPosition") {
    not_offered("Zuvan seeks from its own window.");  // CanSeek is false
    return;
  }
  // Every path that did not reply with an error ends here with an empty reply, unknown player
  // methods included.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* MediaControls::on_get(GDBusConnection*, const char*, const char*, const char* interface,
                                const char* property, GError** error, gpointer self_ptr) {
  auto* self = static_cast<MediaControls*>(self_ptr);
  // The status is fetched afresh for each property read, rather than taken from the snapshot in
  // last_.
  GVariant* value = self->property(interface, property, self->handlers_.status());
  // A null value means property does not know the name; GLib then returns the error set here to
  // the caller.
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  }
  return value;
}

GVariant* MediaControls::property(const std::string& interface, const std::string& name,
                                  const MediaStatus& s) const {
  // Any interface other than the root is answered as the player interface.
  if (interface == kRoot) {
    if (name == "CanQuit" || name == "HasTrackList") return g_variant_new_boolean(FALSE);
    if (name == "CanRaise") return g_variant_new_boolean(TRUE);
    if (name == "Identity") return g_variant_new_string("Zuvan");
    if (name == "DesktopEntry") return g_variant_new_string("com.brenic.zuvan");
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return no_texts();
    return nullptr;
  }
  if (name == "PlaybackStatus") return g_variant_new_string(playback_text(s.playback));
  if (name == "Metadata") return metadata(s);
  if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate") {
    return g_variant_new_double(1);
  }
  if (name == "Position") {
    const double seconds = s.position.value_or(0);
    // MPRIS positions are in microseconds: 1.5 s gives 1500000, no position gives 0, and values
    // past the int64 range saturate instead of overflowing.
    return g_variant_new_int64(numbers::saturating_cast<std::int64_t>(std::floor(seconds * 1e6)));
  }
  if (name == "CanGoNext") return g_variant_new_boolean(s.can_go_next);
  if (name == "CanGoPrevious") return g_variant_new_boolean(s.can_go_previous);
  // Play and pause are offered only while the status has a title.
  if (name == "CanPlay" || name == "CanPause") return g_variant_new_boolean(s.title.has_value());
  if (name == "CanSeek") return g_variant_new_boolean(FALSE);
  if (name == "CanControl") return g_variant_new_boolean(TRUE);
  return nullptr;
}

void MediaControls::refresh() {
  const MediaStatus now = handlers_.status();
  std::vector<const char*> changed;
  // Position is not compared, so only the properties listed here are ever signalled.
  if (now.playback != last_.playback) changed.push_back("PlaybackStatus");
  if (now.title != last_.title || now.track != last_.track) {
    changed.push_back("Metadata");
    // CanPlay and CanPause follow whether there is a title, so they are sent only when the title
    // appears or disappears.
    if (now.title.has_value() != last_.title.has_value()) {
      changed.push_back("CanPlay");
      changed.push_back("CanPause");
    }
  }
  if (now.can_go_previous != last_.can_go_previous) changed.push_back("CanGoPrevious");
  if (now.can_go_next != last_.can_go_next) changed.push_back("CanGoNext");
  // The snapshot advances even when nothing changed, so the next comparison is against the latest
  // status.
  last_ = now;
  if (changed.empty()) return;
  GVariantBuilder values;
  g_variant_builder_init(&values, G_VARIANT_TYPE("a{sv}"));
  for (const char* name : changed)
    g_variant_builder_add(&values, "{sv}", name, property(kPlayer, name, now));
  (void)g_dbus_connection_emit_signal(
      bus_.get(), nullptr, kMediaControlsPath, "org.freedesktop.DBus.Properties",
      "PropertiesChanged", g_variant_new("(sa{sv}^as)", kPlayer, &values, kNoNames), nullptr);
}

}  // namespace zuvan
