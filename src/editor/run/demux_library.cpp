/*
 * Loads FFmpeg's avutil, avcodec and avformat shared libraries by their sonames and fills a
 * DemuxLibrary with pointers to the functions the editor calls. load_demux_library opens the three
 * libraries, then looks up each group of names in the library that exports them, and fails on the
 * first library or name it cannot find. demux_library does this once per process and hands every
 * caller the same table, or the same failure.
 */
#include "editor/run/demux_library.h"

#include <string>

#include "core/loaded_library.h"
#include "core/numbers.h"

namespace zuvan {

namespace {

// Builds the soname from the library's name and its major version; for example ("avutil", 58)
// gives "libavutil.so.58".
std::string soname(const char* name, int major) {
  return std::string("lib") + name + ".so." + numbers::integer(std::uint64_t(major));
}

}  // namespace

Result<DemuxLibrary> load_demux_library(const DemuxMajors& majors) {
  // The three libraries stay loaded: the engine shares them, and unloading FFmpeg is never safe
  // while another part of the process may call it.
  void* format = nullptr;
  void* codec = nullptr;
  void* util = nullptr;
  // RTLD_NOW resolves all of a library's symbols as it loads, so unresolved symbols fail here and
  // not at a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded
  // afterwards.
  const auto open = [](const std::string& name, void*& handle) -> Status {
    handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      return error("could not load " + name + ": " + loader_reason("no reason given"));
    return Status::success();
  };
  // A library that fails to load ends the loading with its error. Handles opened before it are
  // never closed.
  ZUVAN_CHECK(open(soname("avutil", majors.util), util));
  ZUVAN_CHECK(open(soname("avcodec", majors.codec), codec));
  ZUVAN_CHECK(open(soname("avformat", majors.format), format));
  DemuxLibrary lib;
  // Each function pointer in DemuxLibrary is looked up in the library that exports it. The result
  // holds the first name that could not be found.
  auto missing = resolve_symbols(
      format, {
                  library_symbol("avformat_alloc_context", lib.alloc_context),
                  library_symbol("avformat_open_input", lib.open_input),
                  library_symbol("avformat_find_stream_info", lib.find_stream_info),
                  library_symbol("avformat_seek_file", lib.seek_file),
                  library_symbol("av_read_frame", lib.read_frame),
                  library_symbol("avformat_close_input", lib.close_input),
                  library_symbol("av_stream_get_side_data", lib.stream_side_data),
                  library_symbol("avformat_index_get_entries_count", lib.index_entries_count),
                  library_symbol("avformat_index_get_entry", lib.index_entry),
                  library_symbol("avio_alloc_context", lib.alloc_io),
                  library_symbol("avio_context_free", lib.free_io),
              });
  // A group is looked up only while no name is missing, so the error names only the first missing
  // function.
  if (!missing) {
    missing = resolve_symbols(
        codec, {
                   library_symbol("av_packet_alloc", lib.packet_alloc),
                   library_symbol("av_packet_unref", lib.packet_unref),
                   library_symbol("av_packet_free", lib.packet_free),
                   library_symbol("av_packet_ref", lib.packet_ref),
                   library_symbol("av_packet_move_ref", lib.packet_move_ref),
                   library_symbol("avcodec_descriptor_get", lib.codec_descriptor),
                   library_symbol("avcodec_find_decoder", lib.find_decoder),
                   library_symbol("avcodec_alloc_context3", lib.alloc_codec),
                   library_symbol("avcodec_parameters_to_context", lib.codec_parameters),
                   library_symbol("avcodec_open2", lib.open_codec),
                   library_symbol("avcodec_send_packet", lib.send_packet),
                   library_symbol("avcodec_receive_frame", lib.receive_frame),
                   library_symbol("avcodec_free_context", lib.free_codec),
               });
  }
  if (!missing) {
    missing =
        resolve_symbols(util, {
                                  library_symbol("av_dict_set", lib.dict_set),
                                  library_symbol("av_dict_free", lib.dict_free),
                                  library_symbol("av_rescale_q", lib.rescale_q),
                                  library_symbol("av_strerror", lib.error_text),
                                  library_symbol("av_dict_get", lib.dict_get),
                                  library_symbol("av_get_media_type_string", lib.media_type_name),
                                  library_symbol("av_display_rotation_get", lib.display_rotation),
                                  library_symbol("av_hash_alloc", lib.hash_alloc),
                                  library_symbol("av_hash_get_name", lib.hash_name),
                                  library_symbol("av_hash_init", lib.hash_init),
                                  library_symbol("av_hash_update", lib.hash_update),
                                  library_symbol("av_hash_final_hex", lib.hash_final_hex),
                                  library_symbol("av_hash_freep", lib.hash_free),
                                  library_symbol("av_frame_alloc", lib.frame_alloc),
                                  library_symbol("av_frame_free", lib.frame_free),
                                  library_symbol("av_malloc", lib.alloc_bytes),
                                  library_symbol("av_free", lib.free_bytes),
                              });
  }
  if (missing) return error("FFmpeg's libraries are missing " + missing->name);
  return lib;
}

Result<const DemuxLibrary*> demux_library() {
  // The function-local static is initialised once, on the first call, even when calls run on
  // several threads. A failed load is kept as well, so later calls return the same error without
  // trying to load again.
  static const Result<DemuxLibrary> loaded = load_demux_library(DemuxMajors{});
  if (!loaded) return error(loaded.error());
  // The pointer refers to the static, so it stays valid for the rest of the process.
  return &*loaded;
}

}  // namespace zuvan
