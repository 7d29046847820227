#include "editor/run/index_damage.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "editor/run/demux_input.h"
#include "editor/run/held_input.h"

namespace zuvan {

namespace {

// One entry of the index: where its bytes lie, whose it is and when it is decoded.
struct Entry {
  std::int64_t pos = 0;
  std::int64_t size = 0;
  unsigned stream = 0;
  double at = 0;  // seconds on the file's own time line
  bool damaged = false;
};

// The smallest box an MP4 file starts with: no packet's bytes lie before its end.
constexpr std::int64_t kFirstBox = 8;

}  // namespace

Result<DamagedEntries> damaged_index_entries(const EditTools& tools, const MediaInfo& info,
                                             const ToolLimits& limits) {
  if (tools.demux == nullptr || info.raw || !std::string_view(info.format).starts_with("mov")) {
    return DamagedEntries{};
  }
  const StreamInfo* video = real_video_stream(info);
  std::error_code size_error;
  const auto file_size = std::filesystem::file_size(info.path, size_error);
  if (size_error) return DamagedEntries{};
  // The opening the answer or save holds has the index already read; else the file's headers
  // alone are read.
  auto held = tools.held != nullptr ? tools.held->take(info.path) : std::nullopt;
  std::optional<DemuxInput> own;
  if (!held) {
    ZUVAN_TAKE(opened, DemuxInput::open(*tools.demux, info.path, limits, true));
    own.emplace(std::move(opened));
  }
  DemuxInput& input = held ? held->input : *own;
  const DemuxLibrary& lib = input.library();
  const AVFormatContext& context = *input.context();
  std::vector<Entry> entries;
  std::size_t count = 0;
  for (unsigned i = 0; i < context.nb_streams; ++i)
    count += static_cast<std::size_t>(lib.index_entries_count(context.streams[i]));
  entries.reserve(count);
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream* stream = context.streams[i];
    const bool picture = video != nullptr && i == video->index;
    if (!picture && stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    const int entries_of_stream = lib.index_entries_count(stream);
    for (int n = 0; n < entries_of_stream; ++n) {
      const AVIndexEntry* e = lib.index_entry(const_cast<AVStream*>(stream), n);
      if (e == nullptr || (e->flags & AVINDEX_DISCARD_FRAME) != 0) continue;
      const double at =
          static_cast<double>(e->timestamp) * stream->time_base.num / stream->time_base.den -
          info.start;
      entries.push_back({e->pos, e->size, i, at, false});
    }
  }
  if (held) tools.held->give_back(std::move(*held));
  // Sorted by where their bytes lie: each entry's bytes end before the next one's begin.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.pos < b.pos; });
  // Packets whose bytes run past the file's end are those of a file cut off, whose plan ends
  // where its data does (readable_part), not damage.
  const auto size = static_cast<std::int64_t>(file_size);
  Entry* before = nullptr;  // the last entry whose bytes lie in the file
  for (auto& e : entries) {
    if (e.pos + e.size > size) continue;
    if (e.size <= 0 || e.pos < kFirstBox) {
      e.damaged = true;
      continue;
    }
    if (before != nullptr && before->pos + before->size > e.pos) {
      e.damaged = true;
      before->damaged = true;
    }
    if (before == nullptr || e.pos + e.size > before->pos + before->size) before = &e;
  }
  DamagedEntries damaged;
  for (const auto& e : entries) {
    if (!e.damaged) continue;
    const bool picture = video != nullptr && e.stream == video->index;
    (picture ? damaged.pictures : damaged.sound).push_back(e.at);
  }
  std::sort(damaged.pictures.begin(), damaged.pictures.end());
  std::sort(damaged.sound.begin(), damaged.sound.end());
  return damaged;
}

}  // namespace zuvan
