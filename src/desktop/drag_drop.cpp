/*
 * Turns GTK drag-and-drop signals on the web view into shell events for the page, but only for
 * drags that offer text/uri-list. Each handler first checks the offered targets, so any other drag
 * falls through to the web view's own handlers. For file drags it emits a payload and stops the
 * signal, so the web view never sees the drag. A DropTarget attached to the view holds the emit
 * function and whether an enter has been sent. A drop only asks for the data; the paths are
 * emitted when that data arrives.
 */
#include "desktop/drag_drop.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/shell_event_records.h"
#include "core/utf8.h"
#include "shell/shell_events.h"

namespace zuvan {

namespace {

struct DropTarget {
  std::function<void(std::string)> emit;
  // Set by the first motion and cleared by leave or drop; it decides whether motion sends enter or
  // over, and whether leave sends anything at all.
  bool dragging_over = false;
};

bool offers_uri_list(GdkDragContext* context) {
  const GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) return true;
  }
  return false;
}

std::string drag_payload(std::string_view type, int x, int y,
                         std::optional<std::vector<std::string>> paths = std::nullopt) {
  // Leave and the motion events pass no paths, so only drop payloads carry a list.
  return bridge::drag_drop_json({std::string(type), std::move(paths), {x, y}});
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer target_ptr) {
  if (!offers_uri_list(context)) return FALSE;
  auto* target = static_cast<DropTarget*>(target_ptr);
  target->emit(drag_payload(
      target->dragging_over ? shell_events::kDragOver : shell_events::kDragEnter, x, y));
  target->dragging_over = true;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  g_signal_stop_emission_by_name(widget, "drag-motion");
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer target_ptr) {
  if (!offers_uri_list(context)) return;
  auto* target = static_cast<DropTarget*>(target_ptr);
  if (target->dragging_over) target->emit(drag_payload(shell_events::kDragLeave, 0, 0));
  target->dragging_over = false;
  g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer) {
  if (!offers_uri_list(context)) return FALSE;
  // The drop only requests the list; the paths reach on_drag_data through drag-data-received.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  g_signal_stop_emission_by_name(widget, "drag-drop");
  return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                  GtkSelectionData* data, guint, guint time, gpointer target_ptr) {
  if (!offers_uri_list(context)) return;
  auto* target = static_cast<DropTarget*>(target_ptr);
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(data)) {
    for (gchar** u = uris; *u != nullptr; ++u) {
      // URIs that do not name local files give null and are skipped.
      if (gchar* file = g_filename_from_uri(*u, nullptr, nullptr)) {
        // A name that is not UTF-8 cannot reach the page intact: it is left out.
        if (utf8::is_valid(file)) paths.emplace_back(file);
        g_free(file);
      }
    }
    g_strfreev(uris);
  }
  target->dragging_over = false;
  target->emit(drag_payload(shell_events::kDrop, x, y, std::move(paths)));
  // Reports success without deleting the source, since the action offered during motion is a copy.
  gtk_drag_finish(context, TRUE, FALSE, time);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
}

}  // namespace

void forward_file_drops(GtkWidget* view, std::function<void(std::string payload)> emit) {
  auto* target = new DropTarget{std::move(emit)};
  // Freed with the web view.
  g_object_set_data_full(G_OBJECT(view), "zuvan-drop-target", target,
                         [](gpointer t) { delete static_cast<DropTarget*>(t); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), target);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), target);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), target);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), target);
}

}  // namespace zuvan
