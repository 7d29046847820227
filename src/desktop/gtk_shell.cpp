#include "desktop/gtk_shell.h"

#include <utility>

#include "bridge/shell_event_records.h"
#include "desktop/backdrop.h"
#include "desktop/window_builtins.h"
#include "desktop/window_icon.h"
#include "shell/shell_events.h"

namespace zuvan {

namespace {

// Answers every modal dialog of the program as if its window had been closed. GTK runs some in
// a main loop of their own (the file chooser's error messages), which the program's loop cannot
// end: the answer ends it.
void dismiss_modal_dialogs() {
  GList* toplevels = gtk_window_list_toplevels();
  // An answer may destroy other windows of the list.
  for (GList* t = toplevels; t != nullptr; t = t->next)
    g_object_ref(t->data);
  for (GList* t = toplevels; t != nullptr; t = t->next) {
    auto* window = GTK_WINDOW(t->data);
    if (GTK_IS_DIALOG(window) && gtk_window_get_modal(window) &&
        gtk_widget_get_visible(GTK_WIDGET(window))) {
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
    }
  }
  g_list_free_full(toplevels, g_object_unref);
}

// Whether GTK keeps the events of `window` from it: a modal dialog of another window holds the
// input of its window group.
bool input_held_by_other_window(GtkWidget* window) {
  GtkWidget* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(window)));
  return grab != nullptr && gtk_widget_get_toplevel(grab) != window;
}

void pass_to_gtk(GdkEvent* event, gpointer) {
  gtk_main_do_event(event);
}

}  // namespace

GtkShell::GtkShell(ShellConfig config)
    : config_(std::move(config)),
      router_([this](Call call) { return commands_ && commands_(std::move(call)); },
              bridge::ShellBuiltins{config_.main_capability,
                                    [this](const std::string& name, const json::Value& args,
                                           std::function<void(Answer)> reply) {
                                      if (!main_) return reply(error("no window"));
                                      answer_window_builtin(*main_, name, args, std::move(reply));
                                    }}) {}

std::shared_ptr<GtkShell> GtkShell::create(ShellConfig config) {
  return std::shared_ptr<GtkShell>(new GtkShell(std::move(config)));
}

void GtkShell::emit(std::string_view event, std::string payload_json) {
  post([self = shared_from_this(), event = std::string(event), payload = std::move(payload_json)] {
    self->deliver(event, payload);
  });
}

void GtkShell::run_on_ui_thread(std::function<void()> work) {
  post(std::move(work));
}

std::shared_ptr<Window> GtkShell::find_window(std::string_view label) {
  // Asked from any thread, also while the UI thread builds the window.
  std::lock_guard lock(main_mutex_);
  if (label == "main") return main_;
  return nullptr;
}

void GtkShell::exit(int code) {
  post([this, code] {
    if (exit_code_) return;
    exit_code_ = code;
    save_window_state_now();
    // Only a running loop can be left (a test may pump the main context itself).
    if (gtk_main_level() > 0) gtk_main_quit();
    // A dialog's own loop, run from the program's, would keep it from ending.
    dismiss_modal_dialogs();
  });
}

void GtkShell::request_close() {
  post([this] {
    if (on_close_ && on_close_()) return;
    if (main_ != nullptr && main_->window_ != nullptr) gtk_widget_destroy(main_->window_);
  });
}

int GtkShell::run_event_loop() {
  gtk_main();
  return exit_code_.value_or(0);
}

void GtkShell::deliver(const std::string& event, const std::string& payload) {
  if (!main_ || main_->web_view_ == nullptr || !page_) return;
  page_->deliver(event, payload);
  if (on_event_) on_event_(event);
}

Result<std::shared_ptr<GtkMainWindow>> GtkShell::build_main_window(const MainWindowAttributes& a) {
  auto main = std::make_shared<GtkMainWindow>();
  main->shell_ = weak_from_this();

  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) return error("the main window could not be created");
  gtk_window_set_title(GTK_WINDOW(window), a.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), a.width, a.height);
  GdkGeometry hints{};
  hints.min_width = a.min_width;
  hints.min_height = a.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(window_icon().data(), GDK_COLORSPACE_RGB, TRUE, 8, 32,
                                             32, 32 * 4, nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(window), icon);
  g_object_unref(icon);

  GtkWidget* video = gtk_drawing_area_new();
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), video);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show_all(overlay);  // the window itself stays hidden until it is revealed

  g_signal_connect(window, "delete-event", G_CALLBACK(&GtkShell::on_delete), this);
  gdk_event_handler_set(&GtkShell::on_gdk_event, this, nullptr);
  // The window closed (a close request that was not held back): nothing reaches its widgets
  // any more, and the program ends.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self_ptr) {
                     auto* self = static_cast<GtkShell*>(self_ptr);
                     gdk_event_handler_set(&pass_to_gtk, nullptr, nullptr);
                     self->main_->window_ = nullptr;
                     self->main_->video_ = nullptr;
                     self->main_->web_view_ = nullptr;
                     self->main_->backdrop_ = nullptr;
                     self->exit(0);
                   }),
                   this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(&GtkShell::on_focus), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(&GtkShell::on_focus), this);
  g_signal_connect(window, "key-press-event", G_CALLBACK(&GtkShell::on_key), this);
  g_signal_connect(window, "key-release-event", G_CALLBACK(&GtkShell::on_key), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(&GtkShell::on_window_state), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(&GtkShell::on_configure), this);

  main->window_ = window;
  main->video_ = video;
  {
    std::lock_guard lock(main_mutex_);
    main_ = main;
  }
  restore_window_state();
  return main;
}

void GtkShell::show_backdrop(std::function<void()> drawn) {
  if (!main_ || main_->video_ == nullptr || main_->backdrop_ != nullptr) return;
  GtkWidget* backdrop = backdrop_new(std::move(drawn));
  GtkWidget* overlay = gtk_widget_get_parent(main_->video_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), backdrop);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), backdrop, TRUE);
  gtk_widget_show(backdrop);
  main_->backdrop_ = backdrop;
}

// ---- window events ------------------------------------------------------------------------

gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  return self->on_close_ && self->on_close_() ? TRUE : FALSE;
}

void GtkShell::on_gdk_event(GdkEvent* event, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  GtkWidget* window = self->main_ ? self->main_->window_ : nullptr;
  // GTK drops the window manager's close of a window whose input a modal dialog of another
  // window holds (a file chooser's error message); the main window's is still a close request.
  if (event->type == GDK_DELETE && window != nullptr &&
      event->any.window == gtk_widget_get_window(window) && input_held_by_other_window(window)) {
    self->request_close();
    return;
  }
  gtk_main_do_event(event);
}

gboolean GtkShell::on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
  static_cast<GtkShell*>(self)->emit(shell_events::kFocusChanged, event->in ? "true" : "false");
  return FALSE;
}

void GtkShell::on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  const int scale = gtk_widget_get_scale_factor(widget);
  const int width = allocation->width * scale, height = allocation->height * scale;
  if (width == self->last_width_ && height == self->last_height_) return;
  self->last_width_ = width;
  self->last_height_ = height;
  self->emit(shell_events::kResized, bridge::window_size_json({width, height}));
  if (self->on_resize_) self->on_resize_();
}

}  // namespace zuvan
