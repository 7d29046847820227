#include "editor/run/demux_library.h"

#include <string>

#include "core/loaded_library.h"
#include "core/numbers.h"

namespace zuvan {

namespace {

std::string soname(const char* name, int major) {
  return std::string("lib") + name + ".so." + numbers::integer(std::uint64_t(major));
}

Result<DemuxLibrary> load() {
  // The three libraries stay loaded: the engine shares them, and unloading FFmpeg is never safe
  // while another part of the process may call it.
  void* format = nullptr;
  void* codec = nullptr;
  void* util = nullptr;
  const auto open = [](const std::string& name, void*& handle) -> Status {
    handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
      return error("could not load " + name + ": " + loader_reason("no reason given"));
    return Status::success();
  };
  ZUVAN_CHECK(open(soname("avutil", LIBAVUTIL_VERSION_MAJOR), util));
  ZUVAN_CHECK(open(soname("avcodec", LIBAVCODEC_VERSION_MAJOR), codec));
  ZUVAN_CHECK(open(soname("avformat", LIBAVFORMAT_VERSION_MAJOR), format));
  DemuxLibrary lib;
  const struct {
    const char* name;
    bool found;
  } names[] = {
      {"avformat_alloc_context",
       resolve_symbol(format, "avformat_alloc_context", lib.alloc_context)},
      {"avformat_open_input", resolve_symbol(format, "avformat_open_input", lib.open_input)},
      {"avformat_find_stream_info",
       resolve_symbol(format, "avformat_find_stream_info", lib.find_stream_info)},
      {"avformat_seek_file", resolve_symbol(format, "avformat_seek_file", lib.seek_file)},
      {"av_read_frame", resolve_symbol(format, "av_read_frame", lib.read_frame)},
      {"avformat_close_input", resolve_symbol(format, "avformat_close_input", lib.close_input)},
      {"av_packet_alloc", resolve_symbol(codec, "av_packet_alloc", lib.packet_alloc)},
      {"av_packet_unref", resolve_symbol(codec, "av_packet_unref", lib.packet_unref)},
      {"av_packet_free", resolve_symbol(codec, "av_packet_free", lib.packet_free)},
      {"av_dict_set", resolve_symbol(util, "av_dict_set", lib.dict_set)},
      {"av_dict_free", resolve_symbol(util, "av_dict_free", lib.dict_free)},
      {"av_rescale_q", resolve_symbol(util, "av_rescale_q", lib.rescale_q)},
      {"av_strerror", resolve_symbol(util, "av_strerror", lib.error_text)},
      {"av_dict_get", resolve_symbol(util, "av_dict_get", lib.dict_get)},
      {"av_get_media_type_string",
       resolve_symbol(util, "av_get_media_type_string", lib.media_type_name)},
      {"avcodec_descriptor_get",
       resolve_symbol(codec, "avcodec_descriptor_get", lib.codec_descriptor)},
      {"av_stream_get_side_data",
       resolve_symbol(format, "av_stream_get_side_data", lib.stream_side_data)},
      {"av_display_rotation_get",
       resolve_symbol(util, "av_display_rotation_get", lib.display_rotation)},
      {"av_hash_alloc", resolve_symbol(util, "av_hash_alloc", lib.hash_alloc)},
      {"av_hash_get_name", resolve_symbol(util, "av_hash_get_name", lib.hash_name)},
      {"av_hash_init", resolve_symbol(util, "av_hash_init", lib.hash_init)},
      {"av_hash_update", resolve_symbol(util, "av_hash_update", lib.hash_update)},
      {"av_hash_final_hex", resolve_symbol(util, "av_hash_final_hex", lib.hash_final_hex)},
      {"av_hash_freep", resolve_symbol(util, "av_hash_freep", lib.hash_free)},
  };
  for (const auto& n : names) {
    if (!n.found) return error(std::string("FFmpeg's libraries are missing ") + n.name);
  }
  return lib;
}

}  // namespace

Result<const DemuxLibrary*> demux_library() {
  static const Result<DemuxLibrary> loaded = load();
  if (!loaded) return error(loaded.error());
  return &*loaded;
}

}  // namespace zuvan
