// FFmpeg's demuxing library (libavformat, with the libavcodec and libavutil it is built on),
// loaded at run time as the playback engine is: the engine's libmpv and the editing tools use
// the same libraries, so a process that plays already holds them, and one that has not played
// yet loads them only when it first lists packets.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/hash.h>
}

#include <memory>

#include "core/result.h"

namespace zuvan {

// The library calls the editor makes, resolved from the libraries whose major versions the
// headers above describe.
struct DemuxLibrary {
  decltype(&avformat_alloc_context) alloc_context = nullptr;
  decltype(&avformat_open_input) open_input = nullptr;
  decltype(&avformat_find_stream_info) find_stream_info = nullptr;
  decltype(&avformat_seek_file) seek_file = nullptr;
  decltype(&av_read_frame) read_frame = nullptr;
  decltype(&avformat_close_input) close_input = nullptr;
  decltype(&av_packet_alloc) packet_alloc = nullptr;
  decltype(&av_packet_unref) packet_unref = nullptr;
  decltype(&av_packet_free) packet_free = nullptr;
  decltype(&av_packet_ref) packet_ref = nullptr;
  decltype(&av_packet_move_ref) packet_move_ref = nullptr;
  decltype(&av_dict_set) dict_set = nullptr;
  decltype(&av_dict_free) dict_free = nullptr;
  decltype(&av_rescale_q) rescale_q = nullptr;
  decltype(&av_strerror) error_text = nullptr;
  decltype(&av_dict_get) dict_get = nullptr;
  decltype(&av_get_media_type_string) media_type_name = nullptr;
  decltype(&avcodec_descriptor_get) codec_descriptor = nullptr;
  decltype(&av_stream_get_side_data) stream_side_data = nullptr;
  decltype(&avformat_index_get_entries_count) index_entries_count = nullptr;
  decltype(&avformat_index_get_entry) index_entry = nullptr;
  decltype(&av_display_rotation_get) display_rotation = nullptr;
  decltype(&av_hash_alloc) hash_alloc = nullptr;
  decltype(&av_hash_get_name) hash_name = nullptr;
  decltype(&av_hash_init) hash_init = nullptr;
  decltype(&av_hash_update) hash_update = nullptr;
  decltype(&av_hash_final_hex) hash_final_hex = nullptr;
  decltype(&av_hash_freep) hash_free = nullptr;
  // Decoding, for the first picture of a saved result.
  decltype(&avcodec_find_decoder) find_decoder = nullptr;
  decltype(&avcodec_alloc_context3) alloc_codec = nullptr;
  decltype(&avcodec_parameters_to_context) codec_parameters = nullptr;
  decltype(&avcodec_open2) open_codec = nullptr;
  decltype(&avcodec_send_packet) send_packet = nullptr;
  decltype(&avcodec_receive_frame) receive_frame = nullptr;
  decltype(&avcodec_free_context) free_codec = nullptr;
  decltype(&av_frame_alloc) frame_alloc = nullptr;
  decltype(&av_frame_free) frame_free = nullptr;
  // Reading a file through the program's own descriptor (DemuxInput's).
  decltype(&avio_alloc_context) alloc_io = nullptr;
  decltype(&avio_context_free) free_io = nullptr;
  decltype(&av_malloc) alloc_bytes = nullptr;
  decltype(&av_free) free_bytes = nullptr;
};

// A packet allocated by the library, which frees it with it.
struct PacketFree {
  const DemuxLibrary* lib = nullptr;
  void operator()(AVPacket* packet) const { lib->packet_free(&packet); }
};
using OwnedPacket = std::unique_ptr<AVPacket, PacketFree>;

// A new packet; null when it can't be allocated.
inline OwnedPacket new_packet(const DemuxLibrary& lib) {
  return OwnedPacket(lib.packet_alloc(), PacketFree{&lib});
}

// The major versions of the three libraries, by default those the headers above describe: the
// libraries are loaded by the file names of these versions only, so that a system that holds
// another major version (whose calls and records differ) does not load, and ffprobe is used.
struct DemuxMajors {
  int util = LIBAVUTIL_VERSION_MAJOR;
  int codec = LIBAVCODEC_VERSION_MAJOR;
  int format = LIBAVFORMAT_VERSION_MAJOR;
};

// Loads the libraries of `majors` (libavutil.so.N, libavcodec.so.N, libavformat.so.N) and
// resolves the calls: "could not load {file}: {reason}" when one is not there, "FFmpeg's
// libraries are missing {name}" when a call is.
Result<DemuxLibrary> load_demux_library(const DemuxMajors& majors);

// The libraries of the headers' major versions, loaded on the first call and kept for the life
// of the process; later calls answer the same (a library or a name that is missing is the
// error, every time).
Result<const DemuxLibrary*> demux_library();

}  // namespace zuvan
