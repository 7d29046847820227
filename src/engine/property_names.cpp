/*
 * Defines the table of observed engine properties and the helpers that read it. Each row gives a
 * property's name, the mpv format it is observed in, how a text value is read, what the event loop
 * does with a change, whether the player reacts, when it is observed, the kind the page sees and
 * the page's allowed uses. find_property looks a row up by a linear scan. observe_property
 * registers a row with the engine under a reply id taken from the row's position. property_value
 * turns the raw mpv data of a change into the JSON value the cache keeps.
 */
#include "engine/property_names.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/json_reader.h"
#include "core/utf8.h"
#include "engine/engine_calls.h"

namespace zuvan {

using namespace property;

namespace {

constexpr auto kByFormat = ValueReading::ByFormat;
constexpr auto kJsonText = ValueReading::JsonText;
constexpr auto kKeep = LoopReaction::Keep;
constexpr auto kToPlayer = LoopReaction::ToPlayer;
constexpr bool kPlayerReacts = true;
constexpr auto kAtStart = Observed::AtStart;
constexpr auto kOnDemand = Observed::OnDemand;

constexpr auto kFlag = PropertyKind::Flag;
constexpr auto kNumber = PropertyKind::Number;
constexpr auto kText = PropertyKind::Text;
constexpr auto kList = PropertyKind::List;
// The use bits for a row the page neither reads nor sets, as for kVf and kVideoFrameInterlaced
// below.
constexpr std::uint8_t kNoUse = 0;
// Values the page changes by steps, and switches it turns.
constexpr std::uint8_t kReadSetAdd = kRead | kSet | kAdd;
constexpr std::uint8_t kReadSetCycle = kRead | kSet | kCycle;

}  // namespace

// A row's index fixes its reply id (index plus one, in observe_property), so moving a row changes
// the id the engine replies with. check_property_reactions also walks these rows to match each
// kPlayerReacts row to a registered reaction.
const std::array<PropertyRow, 35> kPropertyRows = {{
    // Playing, paused, idle and at the end are what the launcher's progress shows; at the end
    // the player looks at the folder again.
    {kPause, MPV_FORMAT_FLAG, kByFormat, kKeep, kPlayerReacts, kAtStart, kFlag, kReadSetCycle},
    {kTimePos, MPV_FORMAT_DOUBLE, kByFormat, LoopReaction::Position, false, kAtStart, kNumber,
     kRead},
    {kDuration, MPV_FORMAT_DOUBLE, kByFormat, LoopReaction::Length, false, kAtStart, kNumber,
     kRead},
    {kVolume, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart, kNumber, kReadSetAdd},
    {kMute, MPV_FORMAT_FLAG, kByFormat, kKeep, false, kAtStart, kFlag, kReadSetCycle},
    {kSpeed, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart, kNumber, kReadSetAdd},
    {kEofReached, MPV_FORMAT_FLAG, kByFormat, kKeep, kPlayerReacts, kAtStart, kFlag, kRead},
    {kIdleActive, MPV_FORMAT_FLAG, kByFormat, kKeep, kPlayerReacts, kAtStart, kFlag, kRead},
    {kSeeking, MPV_FORMAT_FLAG, kByFormat, kKeep, false, kAtStart, kFlag, kRead},
    {kTrackList, MPV_FORMAT_STRING, kJsonText, kKeep, false, kAtStart, kList, kRead},
    {kSid, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, PropertyKind::Track,
     kReadSetCycle},
    {kAid, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, PropertyKind::Track,
     kReadSetCycle},
    {kSubDelay, MPV_FORMAT_DOUBLE, kByFormat, LoopReaction::SubtitleDelay, false, kAtStart, kNumber,
     kReadSetAdd},
    {kSubScale, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart, kNumber, kReadSetAdd},
    {kSubPos, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart, kNumber, kReadSetAdd},
    {kSubVisibility, MPV_FORMAT_FLAG, kByFormat, kKeep, false, kAtStart, kFlag, kReadSetCycle},
    {kMediaTitle, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    {kPath, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    {kFileFormat, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    {kVideoCodec, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    {kAudioCodecName, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    {kWidth, MPV_FORMAT_INT64, kByFormat, kKeep, false, kAtStart, PropertyKind::Integer, kRead},
    {kHeight, MPV_FORMAT_INT64, kByFormat, kKeep, false, kAtStart, PropertyKind::Integer, kRead},
    {kContainerFps, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart, kNumber, kRead},
    {kHwdecCurrent, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    {kAudioDelay, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart, kNumber, kReadSetAdd},
    // The picture levels reach the picture through the video filter chain.
    {kBrightness, MPV_FORMAT_DOUBLE, kByFormat, kKeep, kPlayerReacts, kAtStart, kNumber,
     kReadSetAdd},
    {kContrast, MPV_FORMAT_DOUBLE, kByFormat, kKeep, kPlayerReacts, kAtStart, kNumber, kReadSetAdd},
    // The video filter chain, which the page sees as "deinterlace" (the mode it holds).
    {kVf, MPV_FORMAT_NODE, kByFormat, kToPlayer, kPlayerReacts, kAtStart, PropertyKind::None,
     kNoUse},
    {kChapterList, MPV_FORMAT_STRING, kJsonText, kKeep, false, kAtStart, kList, kRead},
    {kChapter, MPV_FORMAT_INT64, kByFormat, kKeep, false, kAtStart, PropertyKind::Chapter,
     kReadSetAdd},
    {kAudioDevice, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart, kText, kRead},
    // For the video filter chain only, never told to the page.
    {kVideoFrameInterlaced, MPV_FORMAT_FLAG, kByFormat, kToPlayer, kPlayerReacts, kOnDemand,
     PropertyKind::None, kNoUse},
    // The outputs the page may show; a chosen output that went or came back is followed.
    {kAudioDeviceList, MPV_FORMAT_STRING, kJsonText, kToPlayer, kPlayerReacts, kOnDemand, kList,
     kRead},
    // The deinterlacing mode, which the player reads from the video filter chain and sets in it.
    {kDeinterlace, MPV_FORMAT_NONE, kByFormat, kToPlayer, false, Observed::Never,
     PropertyKind::Deinterlace, kRead | kSet},
}};

// A value outside the enumerators falls past the switch and reads "unknown".
std::string_view property_kind_name(PropertyKind kind) {
  switch (kind) {
    case PropertyKind::None:
      return "none";
    case PropertyKind::Flag:
      return "flag";
    case PropertyKind::Number:
      return "number";
    case PropertyKind::Integer:
      return "integer";
    case PropertyKind::Text:
      return "text";
    case PropertyKind::List:
      return "list";
    case PropertyKind::Track:
      return "track";
    case PropertyKind::Chapter:
      return "chapter";
    case PropertyKind::Deinterlace:
      return "deinterlace mode";
  }
  return "unknown";
}

// Compares names by content over all rows. The first row with the name wins, and an unknown name
// gives null.
const PropertyRow* find_property(std::string_view name) {
  const auto it = std::find_if(kPropertyRows.begin(), kPropertyRows.end(),
                               [&](const PropertyRow& row) { return row.name == name; });
  return it == kPropertyRows.end() ? nullptr : &*it;
}

Status observe_property(const EngineApi& engine, const PropertyRow& row) {
  // The id is the row's index plus one. For example, kPause, the first row, is observed with id 1
  // and kDuration, the third, with id 3. The ids thus run from 1 to the row count and are never
  // zero.
  const auto reply_id = static_cast<std::uint64_t>(&row - kPropertyRows.data()) + 1;
  return engine_observe(engine, reply_id, row.name, row.format);
}

json::Value property_value(std::string_view name, mpv_format format, const void* data) {
  // No data gives null whatever the format.
  if (data == nullptr) return json::Value();
  switch (format) {
    case MPV_FORMAT_STRING: {
      // mpv hands a string value as a pointer to a char pointer. A null text is read as empty, and
      // the text is passed through utf8::to_valid.
      const char* text = *static_cast<const char* const*>(data);
      const std::string s = utf8::to_valid(text != nullptr ? text : "");
      const PropertyRow* row = find_property(name);
      // Rows read as JSON text (kTrackList, kChapterList, kAudioDeviceList) are parsed. Text that
      // does not parse becomes an empty array, so these values always reach the cache as JSON
      // rather than as raw text.
      if (row != nullptr && row->reading == ValueReading::JsonText) {
        auto parsed = json::parse(s);
        return parsed ? std::move(parsed).value() : json::Value::array();
      }
      return json::Value::string(s);
    }
    case MPV_FORMAT_FLAG:
      // mpv's flag format is an int, and any nonzero value is true.
      return json::Value::boolean(*static_cast<const int*>(data) != 0);
    case MPV_FORMAT_INT64:
      return json::Value::integer(*static_cast<const std::int64_t*>(data));
    case MPV_FORMAT_DOUBLE: {
      const double d = *static_cast<const double*>(data);
      // A NaN or infinite double is kept as null, as JSON has no value for it. For example, an
      // infinite time-pos is stored as null, so PropertyCache::time_pos() then gives none.
      return std::isfinite(d) ? json::Value::floating(d) : json::Value();
    }
    default:
      // Any other format gives null, such as the node format that the kVf row is observed in.
      return json::Value();
  }
}

}  // namespace zuvan
