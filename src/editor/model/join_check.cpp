#include "editor/model/join_check.h"

#include "core/utf8.h"

namespace zuvan {

std::vector<JoinTrack> join_tracks(const std::vector<StreamInfo>& streams) {
  std::vector<JoinTrack> tracks;
  for (const auto& s : streams) {
    const bool video = s.kind == StreamKind::Video && !s.attached_pic;
    if (!video && s.kind != StreamKind::Audio) continue;
    tracks.push_back({s.index, s.kind, s.codec, s.width, s.height, s.sample_rate, s.channels});
  }
  return tracks;
}

std::string join_file_name(std::string_view path) {
  std::string_view name = path;
  while (name.size() > 1 && name.back() == '/')
    name.remove_suffix(1);
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name = name.substr(slash + 1);
  }
  if (name.empty() || name == "." || name == "..") name = path;
  return utf8::to_valid(name);
}

namespace {

// The first difference between a later file's tracks and the first file's, or none.
std::optional<std::string> track_difference(const std::vector<JoinTrack>& first,
                                            const std::vector<JoinTrack>& later,
                                            const std::string& first_name,
                                            const std::string& name) {
  if (later.size() != first.size()) {
    return name + " has a different number of video and sound tracks than " + first_name + ".";
  }
  for (std::size_t i = 0; i < first.size(); ++i) {
    const JoinTrack& a = first[i];
    const JoinTrack& b = later[i];
    if (a.codec != b.codec) {
      return name + " uses " + b.codec + " but " + first_name + " uses " + a.codec + ".";
    }
    if (a.kind == StreamKind::Audio &&
        (a.sample_rate != b.sample_rate || a.channels != b.channels)) {
      return name + " has different sound settings than " + first_name + ".";
    }
    if (a.kind == StreamKind::Video && (a.width != b.width || a.height != b.height)) {
      return name + " has a different picture size than " + first_name + ".";
    }
    if (a.kind != b.kind || a.position != b.position) {
      return name + " has its video and sound tracks in a different order than " + first_name + ".";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_joinable(const std::vector<MediaInfo>& files) {
  if (files.empty()) return std::nullopt;
  const MediaInfo& first = files.front();
  const std::vector<JoinTrack> first_tracks = join_tracks(first.streams);
  const std::string first_name = join_file_name(first.path);
  if (first_tracks.empty()) return first_name + " has no video or sound.";
  for (std::size_t i = 1; i < files.size(); ++i) {
    const MediaInfo& file = files[i];
    if (file.raw || first.raw)
      return "Raw video streams can't be joined; convert them to MP4 first.";
    if (auto reason = track_difference(first_tracks, join_tracks(file.streams), first_name,
                                       join_file_name(file.path))) {
      return reason;
    }
  }
  return std::nullopt;
}

std::string join_incompatible_error(std::string_view reason) {
  return "These videos can't be joined without re-encoding: " + std::string(reason);
}

}  // namespace zuvan
