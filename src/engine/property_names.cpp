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

}  // namespace

const std::array<PropertyRow, 34> kPropertyRows = {{
    // Playing, paused, idle and at the end are what the launcher's progress shows; at the end
    // the player looks at the folder again.
    {kPause, MPV_FORMAT_FLAG, kByFormat, kKeep, kPlayerReacts, kAtStart},
    {kTimePos, MPV_FORMAT_DOUBLE, kByFormat, LoopReaction::Position, false, kAtStart},
    {kDuration, MPV_FORMAT_DOUBLE, kByFormat, LoopReaction::Length, false, kAtStart},
    {kVolume, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart},
    {kMute, MPV_FORMAT_FLAG, kByFormat, kKeep, false, kAtStart},
    {kSpeed, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart},
    {kEofReached, MPV_FORMAT_FLAG, kByFormat, kKeep, kPlayerReacts, kAtStart},
    {kIdleActive, MPV_FORMAT_FLAG, kByFormat, kKeep, kPlayerReacts, kAtStart},
    {kSeeking, MPV_FORMAT_FLAG, kByFormat, kKeep, false, kAtStart},
    {kTrackList, MPV_FORMAT_STRING, kJsonText, kKeep, false, kAtStart},
    {kSid, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kAid, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kSubDelay, MPV_FORMAT_DOUBLE, kByFormat, LoopReaction::SubtitleDelay, false, kAtStart},
    {kSubScale, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart},
    {kSubPos, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart},
    {kSubVisibility, MPV_FORMAT_FLAG, kByFormat, kKeep, false, kAtStart},
    {kMediaTitle, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kPath, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kFileFormat, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kVideoCodec, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kAudioCodecName, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kWidth, MPV_FORMAT_INT64, kByFormat, kKeep, false, kAtStart},
    {kHeight, MPV_FORMAT_INT64, kByFormat, kKeep, false, kAtStart},
    {kContainerFps, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart},
    {kHwdecCurrent, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    {kAudioDelay, MPV_FORMAT_DOUBLE, kByFormat, kKeep, false, kAtStart},
    // The picture levels reach the picture through the video filter chain.
    {kBrightness, MPV_FORMAT_DOUBLE, kByFormat, kKeep, kPlayerReacts, kAtStart},
    {kContrast, MPV_FORMAT_DOUBLE, kByFormat, kKeep, kPlayerReacts, kAtStart},
    // The video filter chain, which the page sees as "deinterlace" (the mode it holds).
    {kVf, MPV_FORMAT_NODE, kByFormat, kToPlayer, kPlayerReacts, kAtStart},
    {kChapterList, MPV_FORMAT_STRING, kJsonText, kKeep, false, kAtStart},
    {kChapter, MPV_FORMAT_INT64, kByFormat, kKeep, false, kAtStart},
    {kAudioDevice, MPV_FORMAT_STRING, kByFormat, kKeep, false, kAtStart},
    // For the video filter chain only, never told to the page.
    {kVideoFrameInterlaced, MPV_FORMAT_FLAG, kByFormat, kToPlayer, kPlayerReacts, kOnDemand},
    // The outputs the page may show; a chosen output that went or came back is followed.
    {kAudioDeviceList, MPV_FORMAT_STRING, kJsonText, kToPlayer, kPlayerReacts, kOnDemand},
}};

const PropertyRow* find_property(std::string_view name) {
  const auto it = std::find_if(kPropertyRows.begin(), kPropertyRows.end(),
                               [&](const PropertyRow& row) { return row.name == name; });
  return it == kPropertyRows.end() ? nullptr : &*it;
}

Status observe_property(const EngineApi& engine, const PropertyRow& row) {
  const auto reply_id = static_cast<std::uint64_t>(&row - kPropertyRows.data()) + 1;
  return engine_observe(engine, reply_id, row.name, row.format);
}

json::Value property_value(std::string_view name, mpv_format format, const void* data) {
  if (data == nullptr) return json::Value();
  switch (format) {
    case MPV_FORMAT_STRING: {
      const char* text = *static_cast<const char* const*>(data);
      const std::string s = utf8::to_valid(text != nullptr ? text : "");
      const PropertyRow* row = find_property(name);
      if (row != nullptr && row->reading == ValueReading::JsonText) {
        auto parsed = json::parse(s);
        return parsed ? std::move(parsed).value() : json::Value::array();
      }
      return json::Value::string(s);
    }
    case MPV_FORMAT_FLAG:
      return json::Value::boolean(*static_cast<const int*>(data) != 0);
    case MPV_FORMAT_INT64:
      return json::Value::integer(*static_cast<const std::int64_t*>(data));
    case MPV_FORMAT_DOUBLE: {
      const double d = *static_cast<const double*>(data);
      return std::isfinite(d) ? json::Value::floating(d) : json::Value();
    }
    default:
      return json::Value();
  }
}

}  // namespace zuvan
