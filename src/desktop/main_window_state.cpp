#include "desktop/gtk_shell.h"

#include <algorithm>

#include "commands/mini_state.h"
#include "settings/window_state.h"

namespace zuvan {

void GtkShell::restore_window_state() {
  if (state_folder_.empty()) return;
  const auto saved = load_window_state(state_folder_);
  if (!saved) return;
  GtkWindow* window = GTK_WINDOW(main_->window_);
  gtk_window_resize(window, saved->width, saved->height);
  // A position that lies on no monitor (one since unplugged) is not used.
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (saved->x >= area.x && saved->x < area.x + area.width && saved->y >= area.y &&
        saved->y < area.y + area.height) {
      gtk_window_set_position(window, GTK_WIN_POS_NONE);
      gtk_window_move(window, saved->x, saved->y);
      break;
    }
  }
  main_->normal_ = {saved->x, saved->y, saved->width, saved->height, true};
  if (saved->maximized) gtk_window_maximize(window);
}

void GtkShell::save_window_state_now() {
  if (state_folder_.empty() || !main_ || !main_->normal_.known) return;
  const auto& n = main_->normal_;
  (void)save_window_state(state_folder_,
                          WindowState{n.width, n.height, n.x, n.y, main_->maximized_.load()});
}

gboolean GtkShell::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  if (!self->main_) return FALSE;
  self->main_->note_placed();
  if (!gtk_widget_get_visible(widget)) return FALSE;
  // Only the normal window's geometry is kept: not a maximised, full-screen or mini one, nor
  // one on the way back from mini mode.
  const auto mini = self->states_.mini.copy();
  const bool mini_on =
      mini &&
      (mini->restoring || mini->saved.with([](const auto& saved) { return saved.has_value(); }));
  if (self->main_->maximized_ || self->main_->fullscreen_ || mini_on) return FALSE;
  auto& n = self->main_->normal_;
  gtk_window_get_position(GTK_WINDOW(widget), &n.x, &n.y);
  gtk_window_get_size(GTK_WINDOW(widget), &n.width, &n.height);
  n.known = true;
  return FALSE;
}

gboolean GtkShell::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  // A hidden window keeps the states it had on screen: the window manager drops them when
  // the window goes, and the state saved at the end is the one the user left it in.
  if (self->main_ && (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN) == 0) {
    self->main_->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    self->main_->maximized_ = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self->main_->note_placed();
  }
  // A maximised window may have been resized before its new state was known.
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0 && self->on_resize_) {
    self->on_resize_();
  }
  return FALSE;
}

}  // namespace zuvan
