// The keys typed into the main window before its page can act on them. The window shows the
// first picture before the page's web view is built, and the page then loads, sets itself up
// with the player's state and draws its controls: a key typed meanwhile found no web view, or
// a page that dropped it or acted on a state it did not have yet. The window holds every key
// press and release until the page takes the keys (it asks for the keyboard's focus once its
// controls are drawn), then hands them over in order, as if they came then.
#include <utility>

#include "desktop/gtk_main_window.h"
#include "desktop/gtk_shell.h"

namespace zuvan {

GtkMainWindow::~GtkMainWindow() {
  for (GdkEvent* event : held_keys_)
    gdk_event_free(event);
}

bool GtkMainWindow::hold_key(const GdkEvent* event) {
  if (keys_to_page_) return false;
  if (held_keys_.size() < kHeldKeysLimit) held_keys_.push_back(gdk_event_copy(event));
  return true;
}

void GtkMainWindow::page_takes_keys() {
  if (keys_to_page_) return;
  keys_to_page_ = true;
  // Each goes the way a key that comes now goes: to the window, which passes it on to the
  // widget with the focus, the web view.
  for (GdkEvent* event : std::exchange(held_keys_, {})) {
    if (window_ != nullptr) gtk_main_do_event(event);
    gdk_event_free(event);
  }
  if (auto shell = shell_.lock(); shell && shell->on_keys_taken_) shell->on_keys_taken_();
}

gboolean GtkShell::on_key(GtkWidget*, GdkEventKey* event, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  return self->main_ && self->main_->hold_key(reinterpret_cast<GdkEvent*>(event)) ? TRUE : FALSE;
}

}  // namespace zuvan
