/*
 * Owns one libmpv instance and the library's entry points, guarded by a shared mutex. Calls run
 * under the read lock through with_handle, while destroy takes the write lock, runs the
 * before_destroy hook once and nulls the handle, so later calls fail with a stopped-engine error.
 * Callers pick a path from libmpv_candidates, filtered by usable_engine_candidate. load_engine
 * then checks the API major version, resolves the required and render symbols, and creates an
 * uninitialised instance.
 */
#include "engine/engine_api.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <string>
#include <system_error>
#include <utility>

#include "core/loaded_library.h"
#include "core/numbers.h"
#include "core/utf8.h"

namespace zuvan {

// A live handle reaches this only when destroy never ran; the library handle is never closed here.
EngineApi::~EngineApi() {
  if (handle_ != nullptr) mpv_terminate_destroy(handle_);
}

// The read lock is released on return, so the pointer is not protected while the caller waits.
mpv_handle* EngineApi::handle_for_event_wait() const {
  std::shared_lock lock(handle_lock_);
  return handle_;
}

void EngineApi::before_destroy(std::function<void()> hook) {
  std::unique_lock lock(handle_lock_);
  before_destroy_ = std::move(hook);
}

void EngineApi::destroy() {
  std::unique_lock lock(handle_lock_);
  // Exchanging the hook for null runs it at most once, and under the write lock no with_handle
  // call can overlap it or the destruction.
  if (auto hook = std::exchange(before_destroy_, nullptr)) hook();
  if (handle_ != nullptr) {
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
  }
}

std::vector<std::filesystem::path> libmpv_candidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code ec;
  // When the link cannot be read, only the bare library name is offered.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) candidates.push_back(exe.parent_path() / kEngineLibraryName);
  candidates.emplace_back(kEngineLibraryName);
  return candidates;
}

bool usable_engine_candidate(const std::filesystem::path& candidate) {
  // A bare name has no parent path and is left to dlopen's search.
  if (!candidate.has_parent_path()) return true;
  struct stat st {};
  return ::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::shared_ptr<EngineApi>> load_engine(const std::filesystem::path& path) {
  const std::string shown = utf8::to_valid(path.string());
  // RTLD_NOW: a library with unresolved symbols fails here rather than in a later call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return error("could not load " + shown + ": " +
                 loader_reason("dlopen failed, but system did not report the error"));
  }
  // From here every failure closes the library again: no instance exists yet.
  auto fail = [library](std::string text) {
    ::dlclose(library);
    return error(std::move(text));
  };
  auto missing_text = [](const MissingSymbol& missing) {
    return "libmpv is missing " + missing.name + ": " + missing.reason;
  };

  unsigned long (*client_api_version)() = nullptr;
  if (auto missing = resolve_symbols(
          library, {library_symbol("mpv_client_api_version", client_api_version)})) {
    return fail(missing_text(*missing));
  }
  // The version packs the major number in the high 16 bits: 0x00020003 gives major 2, minor 3.
  const auto version = static_cast<std::uint32_t>(client_api_version());
  const std::uint32_t major = version >> 16, minor = version & 0xFFFF;
  if (major != 2) {
    return fail("unsupported libmpv API version " + numbers::integer(std::uint64_t{major}) + "." +
                numbers::integer(std::uint64_t{minor}) + " (need 2.x)");
  }

  // Plain new is used because the constructor is private and only load_engine is a friend;
  // std::make_shared could not reach it.
  std::shared_ptr<EngineApi> api(new EngineApi());
  mpv_handle* (*create)() = nullptr;
  // Resolved in this order; the first missing name is reported.
  if (auto missing = resolve_symbols(
          library, {
                       library_symbol("mpv_create", create),
                       library_symbol("mpv_initialize", api->mpv_initialize),
                       library_symbol("mpv_terminate_destroy", api->mpv_terminate_destroy),
                       library_symbol("mpv_set_option_string", api->mpv_set_option_string),
                       library_symbol("mpv_command", api->mpv_command),
                       library_symbol("mpv_command_async", api->mpv_command_async),
                       library_symbol("mpv_get_property_string", api->mpv_get_property_string),
                       library_symbol("mpv_observe_property", api->mpv_observe_property),
                       library_symbol("mpv_wait_event", api->mpv_wait_event),
                       library_symbol("mpv_error_string", api->mpv_error_string),
                       library_symbol("mpv_free", api->mpv_free),
                   })) {
    return fail(missing_text(*missing));
  }
  // The render API is used whole or not at all (the video surface checks every entry).
  auto& render = api->render_api;
  (void)resolve_symbols(
      library,
      {
          library_symbol("mpv_render_context_create", render.context_create),
          library_symbol("mpv_render_context_set_update_callback", render.set_update_callback),
          library_symbol("mpv_render_context_update", render.update),
          library_symbol("mpv_render_context_render", render.render),
          library_symbol("mpv_render_context_get_info", render.get_info),
          library_symbol("mpv_render_context_free", render.free),
      });

  mpv_handle* handle = create();
  // fail closes the library; api is then dropped with a null handle, so its destructor destroys
  // nothing.
  if (handle == nullptr) return fail("mpv_create failed (out of memory?)");
  api->library_ = library;
  api->api_minor_ = minor;
  api->handle_ = handle;
  return api;
}

}  // namespace zuvan
