#include "engine/engine_api.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <system_error>
#include <utility>

#include "core/loaded_library.h"
#include "core/numbers.h"
#include "core/utf8.h"

namespace zuvan {

EngineApi::~EngineApi() {
  if (handle_ != nullptr) mpv_terminate_destroy(handle_);
}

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
  if (auto hook = std::exchange(before_destroy_, nullptr)) hook();
  if (handle_ != nullptr) {
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
  }
}

std::vector<std::filesystem::path> libmpv_candidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) candidates.push_back(exe.parent_path() / kEngineLibraryName);
  candidates.emplace_back(kEngineLibraryName);
  return candidates;
}

bool usable_engine_candidate(const std::filesystem::path& candidate) {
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
  const char* kNoReason = "dlsym failed, but system did not report the error";

  unsigned long (*client_api_version)() = nullptr;
  if (!resolve_symbol(library, "mpv_client_api_version", client_api_version)) {
    return fail(std::string("libmpv is missing mpv_client_api_version: ") +
                loader_reason(kNoReason));
  }
  const auto version = static_cast<std::uint32_t>(client_api_version());
  const std::uint32_t major = version >> 16, minor = version & 0xFFFF;
  if (major != 2) {
    return fail("unsupported libmpv API version " + numbers::integer(std::uint64_t{major}) + "." +
                numbers::integer(std::uint64_t{minor}) + " (need 2.x)");
  }

  std::shared_ptr<EngineApi> api(new EngineApi());
  mpv_handle* (*create)() = nullptr;
  // Resolved in this order; only the first missing name is reported.
  const std::array<std::pair<const char*, bool>, 11> resolved = {{
      {"mpv_create", resolve_symbol(library, "mpv_create", create)},
      {"mpv_initialize", resolve_symbol(library, "mpv_initialize", api->mpv_initialize)},
      {"mpv_terminate_destroy",
       resolve_symbol(library, "mpv_terminate_destroy", api->mpv_terminate_destroy)},
      {"mpv_set_option_string",
       resolve_symbol(library, "mpv_set_option_string", api->mpv_set_option_string)},
      {"mpv_command", resolve_symbol(library, "mpv_command", api->mpv_command)},
      {"mpv_command_async", resolve_symbol(library, "mpv_command_async", api->mpv_command_async)},
      {"mpv_get_property_string",
       resolve_symbol(library, "mpv_get_property_string", api->mpv_get_property_string)},
      {"mpv_observe_property",
       resolve_symbol(library, "mpv_observe_property", api->mpv_observe_property)},
      {"mpv_wait_event", resolve_symbol(library, "mpv_wait_event", api->mpv_wait_event)},
      {"mpv_error_string", resolve_symbol(library, "mpv_error_string", api->mpv_error_string)},
      {"mpv_free", resolve_symbol(library, "mpv_free", api->mpv_free)},
  }};
  for (const auto& [name, found] : resolved) {
    if (!found) {
      // dlerror() was consumed by later lookups: look the missing name up once more for its text.
      ::dlerror();
      ::dlsym(library, name);
      return fail(std::string("libmpv is missing ") + name + ": " + loader_reason(kNoReason));
    }
  }

  resolve_symbol(library, "mpv_render_context_create", api->render_api.context_create);
  resolve_symbol(library, "mpv_render_context_set_update_callback",
                 api->render_api.set_update_callback);
  resolve_symbol(library, "mpv_render_context_update", api->render_api.update);
  resolve_symbol(library, "mpv_render_context_render", api->render_api.render);
  resolve_symbol(library, "mpv_render_context_free", api->render_api.free);

  mpv_handle* handle = create();
  if (handle == nullptr) return fail("mpv_create failed (out of memory?)");
  api->library_ = library;
  api->api_minor_ = minor;
  api->handle_ = handle;
  return api;
}

}  // namespace zuvan
