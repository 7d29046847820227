#include "desktop/gtk_shell.h"

#include <utility>

#include "desktop/assets.h"
#include "desktop/drag_drop.h"
#include "desktop/navigation_policy.h"
#include "desktop/page_layer.h"
#include "desktop/page_origin.h"
#include "desktop/page_rendering.h"
#include "desktop/page_scheme.h"
#include "shell/shell_events.h"

namespace zuvan {

void GtkShell::build_web_view() {
  if (!main_ || main_->window_ == nullptr || main_->video_ == nullptr) return;
  if (main_->web_view_ != nullptr) return;
  // Whatever was drawn before (the first picture) reaches the display before the UI thread
  // is taken up by the web view.
  gdk_display_flush(gdk_display_get_default());

  WebKitWebContext* web_context = webkit_web_context_new();
  serve_page_scheme(web_context, config_.content_security_policy);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string bridge(assets::kBridgeScript);
  const std::string allowed = std::string(kAppOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "zuvan", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::zuvan",
                   G_CALLBACK(&GtkShell::on_message), this);

  auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                "user-content-manager", content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  choose_page_rendering(web_view);
  if (g_getenv("ZUVAN_PAGE_CONSOLE") != nullptr) {
    // Developers: the page's console messages on the standard output.
    webkit_settings_set_enable_write_console_messages_to_stdout(
        webkit_web_view_get_settings(web_view), TRUE);
  }
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(web_view, &clear);
  keep_to_app_page(web_view);
  g_signal_connect(web_view, "size-allocate", G_CALLBACK(&GtkShell::on_size_allocate), this);
  // The page's first visible paint covers the backdrop, which then goes.
  paint_page_where_it_shows(GTK_WIDGET(web_view), [self = shared_from_this()] {
    if (!self->main_ || self->main_->backdrop_ == nullptr) return;
    gtk_widget_destroy(std::exchange(self->main_->backdrop_, nullptr));
  });
  forward_file_drops(
      web_view, [this](std::string payload) { emit(shell_events::kDragDrop, std::move(payload)); });

  GtkWidget* overlay = gtk_widget_get_parent(main_->video_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(web_view));
  gtk_widget_show(GTK_WIDGET(web_view));
  main_->web_view_ = web_view;
  if (gtk_widget_get_visible(main_->window_)) gtk_widget_grab_focus(GTK_WIDGET(web_view));
  webkit_web_view_load_uri(web_view, app_page_uri().c_str());
}

}  // namespace zuvan
