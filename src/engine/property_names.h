// The engine properties whose last values the player keeps (engine/property_cache.h): each
// name spelled once, and the list of those observed when the engine starts.
#pragma once

#include <mpv/client.h>

#include <array>

namespace zuvan {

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

struct ObservedProperty {
  const char* name;
  mpv_format format;
};

// Observed at start, in this order; each one's reply id is its position (1 to 32).
extern const std::array<ObservedProperty, 32> kObservedProperties;

}  // namespace zuvan
