#include "engine/property_names.h"

namespace zuvan {

using namespace property;

const std::array<ObservedProperty, 32> kObservedProperties = {{
    {kPause, MPV_FORMAT_FLAG},
    {kTimePos, MPV_FORMAT_DOUBLE},
    {kDuration, MPV_FORMAT_DOUBLE},
    {kVolume, MPV_FORMAT_DOUBLE},
    {kMute, MPV_FORMAT_FLAG},
    {kSpeed, MPV_FORMAT_DOUBLE},
    {kEofReached, MPV_FORMAT_FLAG},
    {kIdleActive, MPV_FORMAT_FLAG},
    {kSeeking, MPV_FORMAT_FLAG},
    {kTrackList, MPV_FORMAT_STRING},
    {kSid, MPV_FORMAT_STRING},
    {kAid, MPV_FORMAT_STRING},
    {kSubDelay, MPV_FORMAT_DOUBLE},
    {kSubScale, MPV_FORMAT_DOUBLE},
    {kSubPos, MPV_FORMAT_DOUBLE},
    {kSubVisibility, MPV_FORMAT_FLAG},
    {kMediaTitle, MPV_FORMAT_STRING},
    {kPath, MPV_FORMAT_STRING},
    {kFileFormat, MPV_FORMAT_STRING},
    {kVideoCodec, MPV_FORMAT_STRING},
    {kAudioCodecName, MPV_FORMAT_STRING},
    {kWidth, MPV_FORMAT_INT64},
    {kHeight, MPV_FORMAT_INT64},
    {kContainerFps, MPV_FORMAT_DOUBLE},
    {kHwdecCurrent, MPV_FORMAT_STRING},
    {kAudioDelay, MPV_FORMAT_DOUBLE},
    {kBrightness, MPV_FORMAT_DOUBLE},
    {kContrast, MPV_FORMAT_DOUBLE},
    // The video filter chain, which the page sees as "deinterlace" (the mode it holds).
    {kVf, MPV_FORMAT_NODE},
    {kChapterList, MPV_FORMAT_STRING},
    {kChapter, MPV_FORMAT_INT64},
    {kAudioDevice, MPV_FORMAT_STRING},
}};

}  // namespace zuvan
