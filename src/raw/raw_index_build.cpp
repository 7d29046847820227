#include "raw/raw_index_build.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "raw/raw_indexer.h"

namespace zuvan {

Result<ScanEnd> scan_nal_units(InputFile& file, const NalUnitSink& sink,
                               const ScanProgress& progress, std::size_t read_size) {
  // What is carried from one read to the next is at most a pending unit's head (its start
  // code and up to kRawNalHeadMax bytes) or the overlap.
  std::vector<std::uint8_t> buffer(read_size + kRawNalHeadMax + 3);
  std::uint8_t* data = buffer.data();
  std::size_t kept = 0;    // bytes carried at the front of the buffer
  std::uint64_t base = 0;  // file offset of the buffer's first byte
  bool pending = false;    // a unit has started whose end is not found yet
  std::size_t start = 0;   // the pending unit's start code, in the buffer

  const auto hand_over = [&](std::size_t end) {
    std::uint64_t offset = base + start;
    if (start > 0 && data[start - 1] == 0) --offset;  // a four-byte start code
    sink(offset, Bytes(data + start + 3, end - (start + 3)));
  };

  while (true) {
    auto n = file.read_some(data + kept, read_size);
    if (!n) return std::move(n).take_error();
    const std::size_t end = kept + *n;
    const Bytes view(data, end);
    std::size_t from = pending ? start + 3 : 0;
    while (const auto code = find_start_code(view, from)) {
      if (pending) hand_over(*code);
      pending = true;
      start = *code;
      from = *code + 3;
    }
    if (*n == 0) {
      if (pending) hand_over(end);
      return ScanEnd::Finished;
    }

    std::size_t keep_from;
    if (pending && end - start <= kRawNalHeadMax) {
      keep_from = start;  // the unit's start code and head go into the next read
      start = 0;
    } else {
      if (pending) {
        hand_over(std::min(start + 3 + kRawNalHeadMax, end));
        pending = false;
      }
      keep_from = end > kRawIndexOverlap ? end - kRawIndexOverlap : 0;
    }
    kept = end - keep_from;
    std::memmove(data, data + keep_from, kept);
    base += keep_from;
    if (!progress(base)) return ScanEnd::Stopped;
  }
}

namespace {

void publish(RawIndex& index, const RawIndexer& indexer, bool complete) {
  std::lock_guard lock(index.mutex);
  index.data.keypoints = indexer.keypoints();
  index.data.total_frames = indexer.total_frames();
  if (complete) index.data.complete = true;
}

}  // namespace

Result<RawIndexEnd> build_raw_index(const std::filesystem::path& path, RawKind kind,
                                    RawIndex& index, const std::function<bool()>& current) {
  auto file = InputFile::open(path);
  if (!file) {
    if (!current()) return RawIndexEnd::Superseded;
    return std::move(file).take_error();
  }
  file->hint_sequential();
  if (auto identity = file->identity()) {
    std::lock_guard lock(index.mutex);
    index.data.file = std::move(identity);
  }

  RawIndexer indexer(kind);
  std::uint64_t last_publish = 0;
  auto scanned = scan_nal_units(
      *file, [&](std::uint64_t offset, Bytes payload) { indexer.on_nal_unit(offset, payload); },
      [&](std::uint64_t behind) {
        if (!current()) return false;
        if (behind - last_publish > kRawPublishStep) {
          publish(index, indexer, false);
          last_publish = behind;
        }
        return true;
      });
  if (scanned.ok() && *scanned == ScanEnd::Stopped) return RawIndexEnd::Superseded;
  if (!current()) return RawIndexEnd::Superseded;
  if (!scanned) return std::move(scanned).take_error();
  publish(index, indexer, true);
  return RawIndexEnd::Complete;
}

RawFileChange raw_file_change(RawIndex& index, const std::string& path) {
  const auto indexed = [&]() -> std::optional<FileIdentity> {
    std::lock_guard lock(index.mutex);
    if (!index.data.complete) return std::nullopt;
    return index.data.file;
  }();
  if (!indexed) return RawFileChange::None;
  const auto now = file_identity(path);
  if (!now || *now == *indexed) return RawFileChange::None;
  const bool same_file = now->device == indexed->device && now->inode == indexed->inode;
  return same_file && now->size > indexed->size ? RawFileChange::Grown : RawFileChange::Other;
}

}  // namespace zuvan
