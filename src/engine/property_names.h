// The engine properties the player observes or tells the page, one row each: its name, the
// format it is observed in, how the page's value is read from a change, what the event loop does
// with a change (engine/event_loop.h), whether the player reacts to it as well (it registers its
// reaction by the property's name: engine/player_hooks.h), when it is observed, and what crosses
// the bridge: the kind of its values and what the page may do with it (read it, change it through
// the engine commands of player/command_allow_list.h). The last values are kept in the property
// cache (engine/property_cache.h).
#pragma once

#include <mpv/client.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan {

class EngineApi;

namespace property {
inline constexpr char kPause[] = "pause";
inline constexpr char kTimePos[] = "time-pos";
inline constexpr char kDuration[] = "duration";
inline constexpr char kVolume[] = "volume";
inline constexpr char kMute[] = "mute";
inline constexpr char kSpeed[] = "speed";
inline constexpr char kEofReached[] = "eof-reached";
inline constexpr char kIdleActive[] = "idle-active";
inline constexpr char kSeeking[] = "seeking";
inline constexpr char kTrackList[] = "track-list";
inline constexpr char kSid[] = "sid";
inline constexpr char kAid[] = "aid";
inline constexpr char kSubDelay[] = "sub-delay";
inline constexpr char kSubScale[] = "sub-scale";
inline constexpr char kSubPos[] = "sub-pos";
inline constexpr char kSubVisibility[] = "sub-visibility";
inline constexpr char kMediaTitle[] = "media-title";
inline constexpr char kPath[] = "path";
inline constexpr char kFileFormat[] = "file-format";
inline constexpr char kVideoCodec[] = "video-codec";
inline constexpr char kAudioCodecName[] = "audio-codec-name";
inline constexpr char kWidth[] = "width";
inline constexpr char kHeight[] = "height";
inline constexpr char kContainerFps[] = "container-fps";
inline constexpr char kHwdecCurrent[] = "hwdec-current";
inline constexpr char kAudioDelay[] = "audio-delay";
inline constexpr char kBrightness[] = "brightness";
inline constexpr char kContrast[] = "contrast";
inline constexpr char kVf[] = "vf";
inline constexpr char kChapterList[] = "chapter-list";
inline constexpr char kChapter[] = "chapter";
inline constexpr char kAudioDevice[] = "audio-device";
// Observed only once a saved output needs following (engine/audio_outputs.h).
inline constexpr char kAudioDeviceList[] = "audio-device-list";
// Whether the frame on screen is marked interlaced; observed for the video filter chain
// (player/video_filters.h), never told to the page.
inline constexpr char kVideoFrameInterlaced[] = "video-frame-info/interlaced";
// Not the engine's own property: the deinterlacing mode that the video filter chain ("vf")
// holds, as the page names it.
inline constexpr char kDeinterlace[] = "deinterlace";
}  // namespace property

// How the page's value is read from a change.
enum class ValueReading {
  ByFormat,  // text, flag, integer, or number (null when not finite); other formats: null
  JsonText,  // text that holds JSON (a list), parsed; text that is no JSON reads as []
};

// What the event loop does with a change.
enum class LoopReaction {
  Keep,           // keeps the value in the property cache and sends it to the page
  Position,       // as Keep with a reopened raw stream's offset added; held back while a seek
                  // settles and sent through the throttle (engine/time_pos_throttle.h)
  SubtitleDelay,  // as Keep with the shift that keeps a raw stream's subtitles in time added
  Length,         // as Keep, but a raw stream's length is its index's
  ToPlayer,       // nothing: the player's reaction takes the change whole
};

// When the engine is asked to observe the property.
enum class Observed {
  AtStart,   // when the engine has started, for the page
  OnDemand,  // by the player, once it needs the property
  Never,     // not the engine's own: the player keeps it and tells the page
};

// The kind of a property's values as the page reads them, which also says what the engine
// commands "set" and "add" of the page may give it.
enum class PropertyKind {
  None,         // never crosses the bridge
  Flag,         // true or false; set as "yes" or "no"
  Number,       // a number (null when there is none); set and add take any finite decimal
  Integer,      // a whole number (null when there is none)
  Text,         // text
  List,         // a JSON list
  Track,        // a track's id as text, or "no"; set takes "no", "auto" or a number from 1
                // to 4294967295 (parse_track_arg of player/command_allow_list.h)
  Chapter,      // a chapter's index (-1: before the first); set takes a number from 0 to
                // 4294967295, add takes 1 or -1
  Deinterlace,  // "auto", "yes" or "no"; set takes one of them
};

// The kind's name in the native side's report, as the page's property table writes it: "none",
// "flag", "number", "integer", "text", "list", "track", "chapter", "deinterlace mode".
std::string_view property_kind_name(PropertyKind kind);

// What the page may do with a property, as bits of PropertyRow::page.
enum PageUse : std::uint8_t {
  kRead = 1,   // it is told the values ("player://prop", the snapshot)
  kSet = 2,    // the engine command "set"
  kAdd = 4,    // the engine command "add"
  kCycle = 8,  // the engine command "cycle"
};

// The uses' names in the report, in the order of the bits: "read", "set", "add", "cycle".
inline constexpr std::array<std::string_view, 4> kPageUseNames = {"read", "set", "add", "cycle"};

struct PropertyRow {
  const char* name;
  mpv_format format;
  ValueReading reading;
  LoopReaction loop;
  bool player_reacts;  // the player registers a reaction to the property's changes
  Observed observed;
  PropertyKind kind;
  std::uint8_t page;  // PageUse bits; none for a property the page never sees
};

// Every property, those observed at start first and those never observed last; each observed
// one is observed with its position plus one as its reply id.
extern const std::array<PropertyRow, 35> kPropertyRows;

// The row of `name`; none for a property that is not observed.
const PropertyRow* find_property(std::string_view name);

// Asks the engine for the changes of `row`'s property.
Status observe_property(const EngineApi& engine, const PropertyRow& row);

// The JSON value of a change of property `name` as the page receives it, read as its row says
// (by its format for a property without a row).
json::Value property_value(std::string_view name, mpv_format format, const void* data);

}  // namespace zuvan
