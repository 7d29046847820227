#include "desktop/gtk_shell.h"

#include <utility>

#include "bridge/shell_event_records.h"
#include "desktop/backdrop.h"
#include "desktop/window_builtins.h"
#include "desktop/window_icon.h"
#include "shell/shell_events.h"

namespace zuvan {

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
  // The window closed (a close request that was not held back): nothing reaches its widgets
  // any more, and the program ends.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self_ptr) {
                     auto* self = static_cast<GtkShell*>(self_ptr);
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
