#include "desktop/gtk_shell.h"

#include <utility>

#include "desktop/assets.h"
#include "desktop/drag_drop.h"
#include "desktop/page_module.h"
#include "desktop/page_origin.h"
#include "desktop/page_rendering.h"
#include "shell/shell_events.h"

namespace zuvan {

Status GtkShell::build_web_view() {
  if (!main_ || main_->window_ == nullptr || main_->video_ == nullptr) return {};
  if (main_->web_view_ != nullptr) return {};
  // Whatever was drawn before (the first picture) reaches the display before the UI thread
  // is taken up by the web view and the loading of its module.
  gdk_display_flush(gdk_display_get_default());

  auto new_page_view = page_module();
  if (!new_page_view) return std::move(new_page_view).take_error();
  PageViewSetup setup;
  setup.content_security_policy = config_.content_security_policy;
  setup.bridge_script = std::string(assets::kBridgeScript);
  setup.serve = [](std::string_view path) { return serve_asset(path); };
  setup.software_painting = display_renders_gl_in_software();
  setup.console_to_stdout = g_getenv("ZUVAN_PAGE_CONSOLE") != nullptr;
  setup.on_call = [this](std::string message, PageReply reply) {
    on_page_call(std::move(message), std::move(reply));
  };
  // The page's first visible paint covers the backdrop, which then goes.
  setup.on_first_paint = [self = shared_from_this()] {
    if (!self->main_ || self->main_->backdrop_ == nullptr) return;
    gtk_widget_destroy(std::exchange(self->main_->backdrop_, nullptr));
  };
  setup.on_change = [weak = weak_from_this()](cairo_surface_t* picture,
                                              const cairo_region_t* visible) {
    const auto self = weak.lock();
    if (!self || !self->on_page_) return false;
    // The backdrop, while it is there, covers the video under the page.
    const bool covered = self->main_ && self->main_->backdrop_ != nullptr;
    return self->on_page_(covered ? nullptr : picture, visible);
  };
  page_.reset((*new_page_view)(std::move(setup)));
  GtkWidget* web_view = page_->widget();
  g_signal_connect(web_view, "size-allocate", G_CALLBACK(&GtkShell::on_size_allocate), this);
  forward_file_drops(
      web_view, [this](std::string payload) { emit(shell_events::kDragDrop, std::move(payload)); });

  GtkWidget* overlay = gtk_widget_get_parent(main_->video_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), web_view);
  gtk_widget_show(web_view);
  main_->web_view_ = web_view;
  if (gtk_widget_get_visible(main_->window_)) gtk_widget_grab_focus(web_view);
  page_->open(app_page_uri());
  return {};
}

}  // namespace zuvan
