/*
 * Reveals a file in the desktop's file manager. The path is turned into a file URI and sent over
 * the session bus to the FileManager1 ShowItems method. When that call fails for any reason, the
 * parent folder's URI is opened instead, with the default application for directories.
 */
#include "services/file_manager.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <unistd.h>

#include <filesystem>

#include "services/gobject_ptr.h"
#include "services/session_bus.h"

namespace zuvan {

namespace {

Result<std::string> file_uri(const std::string& path) {
  GError* e = nullptr;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &e);
  // GLib refuses paths that are not absolute, and its message becomes the error.
  if (uri == nullptr) return error(take_message(e));
  std::string text(uri);
  g_free(uri);
  return text;
}

Status show_items(const std::string& uri) {
  auto bus = connect_session_bus();
  if (!bus) return std::move(bus).take_error();
  const char* uris[] = {uri.c_str(), nullptr};
  GError* e = nullptr;
  // A synchronous call bounded by kFileManagerAnswer, given in milliseconds; its arguments are the
  // one-URI list and an empty startup id.
  GVariant* reply = g_dbus_connection_call_sync(
      bus->get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
      G_DBUS_CALL_FLAGS_NONE,
      static_cast<gint>(std::chrono::milliseconds(kFileManagerAnswer).count()), nullptr, &e);
  if (reply == nullptr) return error(take_message(e));
  g_variant_unref(reply);
  return {};
}

Status open_folder(const std::string& uri) {
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type("inode/directory", FALSE));
  if (!app) return error("no application is set to open folders");
  // A one-node list built on the stack, valid for the length of the launch call.
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  const auto context = user_launch_context();
  GError* e = nullptr;
  gboolean started = FALSE;
  // Only an application from a desktop file can be launched with its output redirected; other
  // kinds use the plain launch.
  if (G_IS_DESKTOP_APP_INFO(app.get())) {
    // The file manager's output goes to the standard error stream: the headless program's
    // standard output carries only its own lines.
    started = g_desktop_app_info_launch_uris_as_manager_with_fds(
        G_DESKTOP_APP_INFO(app.get()), &uris, context.get(), G_SPAWN_SEARCH_PATH, nullptr, nullptr,
        nullptr, nullptr, -1, STDERR_FILENO, -1, &e);
  } else {
    started = g_app_info_launch_uris(app.get(), &uris, context.get(), &e);
  }
  if (!started) return error(take_message(e));
  return {};
}

}  // namespace

Status show_in_file_manager(const std::string& path) {
  auto uri = file_uri(path);
  if (!uri) return std::move(uri).take_error();
  // The ShowItems error is dropped; only the failure of the folder fallback reaches the caller.
  if (show_items(*uri)) return {};
  // For /home/u/a.mkv the fallback opens /home/u.
  auto folder = file_uri(std::filesystem::path(path).parent_path().string());
  if (!folder) return std::move(folder).take_error();
  return open_folder(*folder);
}

}  // namespace zuvan
