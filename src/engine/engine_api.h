// The playback engine library (libmpv, client API 2.x), loaded at run time, and one engine
// instance created from it. Every call into the instance goes through EngineApi.
#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "core/result.h"

namespace zuvan {

// The file name of the engine library.
inline constexpr const char* kEngineLibraryName = "libmpv.so.2";

class EngineApi {
 public:
  // Entry points; they never change after loading and are read without locking.
  int (*mpv_initialize)(mpv_handle*) = nullptr;
  void (*mpv_terminate_destroy)(mpv_handle*) = nullptr;
  int (*mpv_set_option_string)(mpv_handle*, const char*, const char*) = nullptr;
  int (*mpv_command)(mpv_handle*, const char**) = nullptr;
  int (*mpv_command_async)(mpv_handle*, std::uint64_t, const char**) = nullptr;
  char* (*mpv_get_property_string)(mpv_handle*, const char*) = nullptr;
  int (*mpv_observe_property)(mpv_handle*, std::uint64_t, const char*, mpv_format) = nullptr;
  mpv_event* (*mpv_wait_event)(mpv_handle*, double) = nullptr;
  const char* (*mpv_error_string)(int) = nullptr;
  void (*mpv_free)(void*) = nullptr;

  // The render API, through which the window's video surface draws (present in every 2.x
  // library; the program works without them, only without a picture).
  struct RenderApi {
    int (*context_create)(mpv_render_context**, mpv_handle*, mpv_render_param*) = nullptr;
    void (*set_update_callback)(mpv_render_context*, mpv_render_update_fn, void*) = nullptr;
    std::uint64_t (*update)(mpv_render_context*) = nullptr;
    int (*render)(mpv_render_context*, mpv_render_param*) = nullptr;
    int (*get_info)(mpv_render_context*, mpv_render_param) = nullptr;
    void (*free)(mpv_render_context*) = nullptr;
  };
  RenderApi render_api;

  EngineApi(const EngineApi&) = delete;
  EngineApi& operator=(const EngineApi&) = delete;
  // Destroys an instance that was never destroyed. The library itself stays loaded for the
  // life of the process: engine threads may still run its code, and libmpv and the libraries
  // it pulls in are not made to be unloaded.
  ~EngineApi();

  // The minor number of the library's client API version (the major is always 2).
  unsigned api_minor() const { return api_minor_; }

  // Runs `f(handle)` under the read lock; "the playback engine has stopped" when the
  // instance has been destroyed. The lock covers only this call.
  template <class F>
  auto with_handle(F f) const -> Result<decltype(f(static_cast<mpv_handle*>(nullptr)))> {
    std::shared_lock lock(handle_lock_);
    if (handle_ == nullptr) return error("the playback engine has stopped");
    return f(handle_);
  }

  // The instance as it is now (null once destroyed), for the event wait, which must not hold
  // the lock while it waits; only the thread that destroys the instance may wait on it.
  mpv_handle* handle_for_event_wait() const;

  // Destroys the instance under the write lock (mpv_terminate_destroy) and leaves the handle
  // null. Only the thread that waits on the instance's events calls this. The hook set by
  // before_destroy runs first (the video surface frees its render context there).
  void destroy();
  void before_destroy(std::function<void()> hook);

 private:
  friend Result<std::shared_ptr<EngineApi>> load_engine(const std::filesystem::path& path);
  EngineApi() = default;

  void* library_ = nullptr;
  unsigned api_minor_ = 0;
  mutable std::shared_mutex handle_lock_;
  mpv_handle* handle_ = nullptr;
  std::function<void()> before_destroy_;  // under the write lock
};

// Where the engine library may lie, in the order they are tried: the program's own folder,
// then the system's libraries (the bare file name, which the dynamic loader looks up).
std::vector<std::filesystem::path> libmpv_candidates();

// Whether a candidate can be loaded: one that names a file must be a regular file (links
// followed); a bare library name is looked up by the dynamic loader.
bool usable_engine_candidate(const std::filesystem::path& candidate);

// Loads the library at `path`, checks its client API major version (2), resolves the entry
// points and creates one instance that is not yet initialised. On failure nothing created
// stays behind.
Result<std::shared_ptr<EngineApi>> load_engine(const std::filesystem::path& path);

}  // namespace zuvan
