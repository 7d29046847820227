// Builds the key-point index of a raw stream: one pass over the file in large sequential
// reads, with what is found so far published into the shared index as the pass goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/files.h"
#include "core/result.h"
#include "raw/nal_units.h"
#include "raw/raw_kind.h"
#include "raw/raw_stream.h"

namespace zuvan {

// The size of each read.
inline constexpr std::size_t kRawIndexRead = 4 << 20;
// Bytes kept from the end of a read when no NAL unit is pending (a start code may be cut).
inline constexpr std::size_t kRawIndexOverlap = 64;
// The most of a unit's payload handed over when the unit does not end in the read where it
// starts (a slice header, a parameter set or an SEI needs no more).
inline constexpr std::size_t kRawNalHeadMax = 256;
// Progress is published after every this many bytes.
inline constexpr std::uint64_t kRawPublishStep = 32 << 20;

using NalUnitSink = std::function<void(std::uint64_t offset, Bytes payload)>;
// Called after each read with the file offset up to which the scan has moved on; false stops
// the scan.
using ScanProgress = std::function<bool(std::uint64_t behind)>;

enum class ScanEnd { Finished, Stopped };

// Reads `file` from its current position to its end in reads of `read_size` bytes, and hands
// every NAL unit to `sink` in file order: the offset of its start code (of the first zero of a
// four-byte one, unless the code was carried over from the previous read) and its payload
// from the NAL header on. A unit that ends in the read where it starts, or that starts in the
// last kRawNalHeadMax bytes of a read and ends in the next, is handed over whole; a longer one
// that runs past its read only with its first kRawNalHeadMax payload bytes. The error text is
// the system's text of a failed read.
Result<ScanEnd> scan_nal_units(InputFile& file, const NalUnitSink& sink,
                               const ScanProgress& progress, std::size_t read_size = kRawIndexRead);

// How an index build ended: the whole file was read and the index is complete, or the stream
// is no longer the open one and the build stopped without touching the index again.
enum class RawIndexEnd { Complete, Superseded };

// Reads the raw stream at `path` once and fills `index`, which also keeps the file's identity
// as the build opened it. While `current()` holds, the key
// points and frame count found so far are copied into the index after every kRawPublishStep
// bytes, and at the end of the file the final ones with complete set; the index's fps is not
// touched. `current` is asked before every read, so a superseded build ends within one read.
// A file that can't be opened or read gives its error text (the index keeps what was
// published and stays incomplete), unless the stream was superseded by then.
Result<RawIndexEnd> build_raw_index(const std::filesystem::path& path, RawKind kind,
                                    RawIndex& index, const std::function<bool()>& current);

// How the file at `path` stands to the one whose whole reading completed `index`.
enum class RawFileChange {
  None,   // the same (or the index is still being built, or nothing can be looked at there)
  Grown,  // the same file, longer: the key points found still hold
  Other,  // shorter, written to, or another file
};
RawFileChange raw_file_change(RawIndex& index, const std::string& path);

}  // namespace zuvan
