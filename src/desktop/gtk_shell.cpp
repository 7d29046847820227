#include "desktop/gtk_shell.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <climits>
#include <future>
#include <utility>

#include "commands/mini_state.h"
#include "core/json_reader.h"
#include "desktop/assets.h"
#include "desktop/backdrop.h"
#include "desktop/drag_drop.h"
#include "desktop/file_dialog.h"
#include "desktop/page_layer.h"
#include "desktop/page_rendering.h"
#include "desktop/window_icon.h"
#include "settings/window_state.h"
#include "shell/shell_events.h"

namespace zuvan {

namespace {

const std::string kPageUri = std::string(kAppOrigin) + "/index.html";

bool is_app_uri(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
}

}  // namespace

// ---- the main window ----------------------------------------------------------------------

void GtkMainWindow::run(std::function<void(GtkWindow*)> op) {
  if (auto shell = shell_.lock()) {
    // The shell keeps this window record for its whole life; the GTK window may be gone by
    // the time the operation runs, and then takes no more operations.
    shell->run_on_ui_thread([shell, self = this, op = std::move(op)] {
      if (self->window_ != nullptr) op(GTK_WINDOW(self->window_));
    });
  }
}

Status GtkMainWindow::show() {
  run([](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
  return {};
}

Status GtkMainWindow::hide() {
  run([](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
  return {};
}

Status GtkMainWindow::set_focus() {
  run([this](GtkWindow* w) {
    if (!gtk_widget_get_visible(GTK_WIDGET(w))) return;  // focusing never shows a window
    gtk_window_present(w);
    // The web view takes the focus when it comes, if it is not there yet.
    if (web_view_ != nullptr) gtk_widget_grab_focus(GTK_WIDGET(web_view_));
  });
  return {};
}

Status GtkMainWindow::unminimize() {
  run([](GtkWindow* w) { gtk_window_deiconify(w); });
  return {};
}

Status GtkMainWindow::set_fullscreen(bool on) {
  run([on](GtkWindow* w) {
    if (on) {
      gtk_window_fullscreen(w);
    } else {
      gtk_window_unfullscreen(w);
    }
  });
  return {};
}

Status GtkMainWindow::set_maximized(bool on) {
  run([on](GtkWindow* w) {
    if (on) {
      gtk_window_maximize(w);
    } else {
      gtk_window_unmaximize(w);
    }
  });
  return {};
}

Status GtkMainWindow::set_decorations(bool on) {
  run([on](GtkWindow* w) { gtk_window_set_decorated(w, on); });
  return {};
}

Status GtkMainWindow::set_always_on_top(bool on) {
  run([on](GtkWindow* w) { gtk_window_set_keep_above(w, on); });
  return {};
}

Status GtkMainWindow::set_min_size(WindowSize logical) {
  run([logical](GtkWindow* w) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(logical.width);
    hints.min_height = static_cast<int>(logical.height);
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  });
  return {};
}

namespace {

// GTK speaks in logical pixels; the window's operations in physical ones.
int logical(std::int64_t physical, int scale) {
  return static_cast<int>(
      std::clamp<std::int64_t>(physical / std::max(scale, 1), INT_MIN, INT_MAX));
}

std::uint32_t physical_size(int logical_size, int scale) {
  return static_cast<std::uint32_t>(std::max(logical_size, 0)) *
         static_cast<std::uint32_t>(std::max(scale, 1));
}

Monitor monitor_record(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return Monitor{static_cast<double>(scale), area.x * scale, area.y * scale,
                 physical_size(area.width, scale), physical_size(area.height, scale)};
}

}  // namespace

Status GtkMainWindow::set_size(WindowSize physical) {
  run([physical](GtkWindow* w) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    gtk_window_resize(w, std::max(logical(physical.width, scale), 1),
                      std::max(logical(physical.height, scale), 1));
  });
  return {};
}

Status GtkMainWindow::set_position(WindowPosition physical) {
  run([physical](GtkWindow* w) {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    gtk_window_move(w, logical(physical.x, scale), logical(physical.y, scale));
  });
  return {};
}

template <class T>
Result<T> GtkMainWindow::query(std::function<Result<T>(GtkWindow*)> q) {
  auto shell = shell_.lock();
  if (!shell) return error("no window");
  const auto ask = [this, q] {
    return window_ != nullptr ? q(GTK_WINDOW(window_)) : Result<T>(error("no window"));
  };
  if (shell->on_ui_thread()) return ask();
  auto answer = std::make_shared<std::promise<Result<T>>>();
  auto future = answer->get_future();
  shell->run_on_ui_thread([answer, ask] { answer->set_value(ask()); });
  if (future.wait_for(kQueryLimit) != std::future_status::ready) {
    return error("the window did not answer");
  }
  return future.get();
}

Result<WindowPosition> GtkMainWindow::outer_position() {
  return query<WindowPosition>([](GtkWindow* w) -> Result<WindowPosition> {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    return WindowPosition{x * scale, y * scale};
  });
}

Result<WindowSize> GtkMainWindow::inner_size() {
  return query<WindowSize>([](GtkWindow* w) -> Result<WindowSize> {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return WindowSize{physical_size(width, scale), physical_size(height, scale)};
  });
}

Result<std::optional<Monitor>> GtkMainWindow::current_monitor() {
  return query<std::optional<Monitor>>([](GtkWindow* w) -> Result<std::optional<Monitor>> {
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(w));
    if (gdk_window == nullptr) return std::optional<Monitor>();
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gtk_widget_get_display(GTK_WIDGET(w)), gdk_window);
    if (monitor == nullptr) return std::optional<Monitor>();
    return std::optional<Monitor>(monitor_record(monitor));
  });
}

Result<std::vector<Monitor>> GtkMainWindow::available_monitors() {
  return query<std::vector<Monitor>>([](GtkWindow* w) -> Result<std::vector<Monitor>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    std::vector<Monitor> monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_record(gdk_display_get_monitor(display, i)));
    }
    return monitors;
  });
}

namespace {

// Where the window stands as the X server has it; none while it is not on screen.
std::optional<WindowFrame> frame_now(GtkWindow* w, bool maximized, bool fullscreen) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(w))) return std::nullopt;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(w, &x, &y);
  // A shown window's size is the one of the window manager's last configure.
  gtk_window_get_size(w, &width, &height);
  return WindowFrame{{x * scale, y * scale},
                     {physical_size(width, scale), physical_size(height, scale)},
                     maximized,
                     fullscreen};
}

}  // namespace

void GtkMainWindow::note_placed() {
  if (window_ == nullptr) return;
  const auto now = frame_now(GTK_WINDOW(window_), maximized_.load(), fullscreen_.load());
  {
    std::lock_guard lock(placed_mutex_);
    placed_ = now;
  }
  placed_changed_.notify_all();
}

std::optional<WindowFrame> GtkMainWindow::frame() {
  auto answer = query<std::optional<WindowFrame>>([this](GtkWindow* w) {
    return Result<std::optional<WindowFrame>>(frame_now(w, maximized_.load(), fullscreen_.load()));
  });
  return answer ? *answer : std::nullopt;
}

bool GtkMainWindow::wait_until_placed(const std::function<bool(const WindowFrame&)>& placed,
                                      std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto shell = shell_.lock();
  if (!shell) return false;
  if (shell->on_ui_thread()) {
    const auto now = window_ != nullptr
                         ? frame_now(GTK_WINDOW(window_), maximized_.load(), fullscreen_.load())
                         : std::nullopt;
    return now && placed(*now);
  }
  // The operations asked before are carried out first; the window's place is then taken
  // afresh, and again at each answer of the window manager.
  auto refreshed = std::make_shared<std::promise<void>>();
  auto done = refreshed->get_future();
  shell->run_on_ui_thread([this, refreshed] {
    note_placed();
    refreshed->set_value();
  });
  if (done.wait_until(deadline) != std::future_status::ready) return false;
  std::unique_lock lock(placed_mutex_);
  return placed_changed_.wait_until(lock, deadline,
                                    [&] { return placed_.has_value() && placed(*placed_); });
}

Status GtkMainWindow::set_progress_bar(ProgressState state, std::optional<std::uint64_t> percent) {
  if (auto shell = shell_.lock()) {
    shell->run_on_ui_thread([shell, state, percent] {
      if (shell->on_progress_) shell->on_progress_(state, percent);
    });
  }
  return {};
}

// ---- the shell ----------------------------------------------------------------------------

GtkShell::GtkShell(ShellConfig config)
    : config_(std::move(config)),
      router_([this](Call call) { return commands_ && commands_(std::move(call)); },
              bridge::ShellBuiltins{config_.main_capability,
                                    [this](const std::string& name, const json::Value& args,
                                           std::function<void(Answer)> reply) {
                                      answer_shell_call(name, args, std::move(reply));
                                    }}) {}

std::shared_ptr<GtkShell> GtkShell::create(ShellConfig config) {
  return std::shared_ptr<GtkShell>(new GtkShell(std::move(config)));
}

void GtkShell::post(std::function<void()> work) {
  std::lock_guard lock(queue_mutex_);
  queue_.push_back(std::move(work));
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::drain, this, nullptr);
  }
}

gboolean GtkShell::drain(gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  // A bounded batch, so that drawing and input are not starved by a flood of events.
  for (int i = 0; i < 64; ++i) {
    std::function<void()> work;
    {
      std::lock_guard lock(self->queue_mutex_);
      if (self->queue_.empty()) {
        self->drain_scheduled_ = false;
        return G_SOURCE_REMOVE;
      }
      work = std::move(self->queue_.front());
      self->queue_.pop_front();
    }
    try {
      work();
    } catch (...) {
      // One failing piece of work must not stop the main loop.
    }
  }
  return G_SOURCE_CONTINUE;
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

int GtkShell::run_event_loop() {
  gtk_main();
  return exit_code_.value_or(0);
}

void GtkShell::deliver(const std::string& event, const std::string& payload) {
  if (!main_ || main_->web_view_ == nullptr) return;
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "name", "s", event.c_str());
  g_variant_dict_insert(&dict, "payload", "s", payload.c_str());
  // The name and payload go in as arguments, never pasted into the code.
  static const char kBody[] = "if (window.__ZUVAN__) window.__ZUVAN__.deliver(name, payload);";
  webkit_web_view_call_async_javascript_function(main_->web_view_, kBody, -1,
                                                 g_variant_dict_end(&dict), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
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

void GtkShell::build_web_view() {
  if (!main_ || main_->window_ == nullptr || main_->video_ == nullptr) return;
  if (main_->web_view_ != nullptr) return;
  // Whatever was drawn before (the first picture) reaches the display before the UI thread
  // is taken up by the web view.
  gdk_display_flush(gdk_display_get_default());

  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context, std::string(kAppScheme).c_str(),
                                         &GtkShell::on_scheme_request, this, nullptr);
  // The page's own origin: secure, and allowed to fetch its own files in CORS mode (the
  // built page loads its script and stylesheet with crossorigin).
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(kAppScheme).c_str());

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
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  // The web view's own menu (Back, Forward, Stop, Reload) is never shown: a reload would
  // drop the player's state. The page draws its own menus.
  g_signal_connect(web_view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                   nullptr);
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
  webkit_web_view_load_uri(web_view, kPageUri.c_str());
}

// ---- serving the page ---------------------------------------------------------------------

void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkShell*>(self)->serve(request);
}

void GtkShell::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> asset;
  if (is_app_uri(uri) || std::string_view(uri) == kAppOrigin) {
    asset = serve_asset(path != nullptr ? path : "");
  }
  if (!asset) {
    GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not part of the page");
    webkit_uri_scheme_request_finish_error(request, e);
    g_error_free(e);
    return;
  }
  const gsize size = asset->bytes.size();
  GBytes* bytes = g_bytes_new(asset->bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, asset->mime_type.c_str());
  // The headers replace the response's own: the type is given again among them.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime_type.c_str());
  if (asset->path.ends_with(".html")) {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                config_.content_security_policy.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  // Only the app's own page may load; everything else (links, dropped files) is refused.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* target = webkit_navigation_action_get_request(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      is_app_uri(webkit_uri_request_get_uri(target))) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// ---- the bridge ---------------------------------------------------------------------------

gboolean GtkShell::on_message(WebKitUserContentManager*, JSCValue* value,
                              WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<GtkShell*>(self)->on_script_message(value, reply);
  return TRUE;
}

void GtkShell::on_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  // The answer is sent later, from the main loop, in the order of everything posted there.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = jsc_value_get_context(value);
  g_object_ref(js);
  auto answered = std::make_shared<bool>(false);
  std::function<void(Answer)> answer = [self = shared_from_this(), reply, js, answered](Answer a) {
    self->post([reply, js, answered, text = bridge::answer_json(a)] {
      if (*answered) return;
      *answered = true;
      JSCValue* v = jsc_value_new_string(js, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  };

  // Only the app's own page may call.
  if (!main_ || main_->web_view_ == nullptr ||
      !is_app_uri(webkit_web_view_get_uri(main_->web_view_))) {
    answer(error("calls are accepted only from the app's own page"));
    return;
  }
  std::string text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  auto message = json::parse(text);
  auto call = message ? bridge::read_call(*message) : std::nullopt;
  if (!call) {
    answer(error("a call is {\"cmd\": name, \"args\": {...}}"));
    return;
  }
  router_.route(std::move(*call), shared_from_this(), std::move(answer));
}

void GtkShell::answer_shell_call(const std::string& name, const json::Value& args,
                                 std::function<void(Answer)> reply) {
  GtkWindow* window = GTK_WINDOW(main_->window_);
  const auto arg = [&](const char* key) { return args.find(key); };
  const auto invalid = [&](const char* key, const std::string& message) {
    reply(error(invalid_args_text(name, key, message)));
  };

  if (name == "shell:window_set_fullscreen") {
    const json::Value* on = arg("fullscreen");
    if (on == nullptr || on->kind() != json::Kind::Bool)
      return invalid("fullscreen", "expected a boolean");
    if (on->as_bool()) {
      gtk_window_fullscreen(window);
    } else {
      gtk_window_unfullscreen(window);
    }
    return reply(std::string("null"));
  }
  if (name == "shell:window_is_fullscreen") {
    return reply(std::string(main_->fullscreen_.load() ? "true" : "false"));
  }
  if (name == "shell:window_set_title") {
    const json::Value* title = arg("title");
    if (title == nullptr || title->kind() != json::Kind::String)
      return invalid("title", "expected a string");
    gtk_window_set_title(window, title->as_string().c_str());
    return reply(std::string("null"));
  }
  if (name == "shell:window_start_dragging" || name == "shell:window_start_resize_dragging") {
    GdkDisplay* display = gtk_widget_get_display(main_->window_);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    if (name == "shell:window_start_dragging") {
      gtk_window_begin_move_drag(window, 1, x, y, GDK_CURRENT_TIME);
      return reply(std::string("null"));
    }
    static const std::array<std::pair<const char*, GdkWindowEdge>, 8> kEdges = {{
        {"North", GDK_WINDOW_EDGE_NORTH},
        {"South", GDK_WINDOW_EDGE_SOUTH},
        {"East", GDK_WINDOW_EDGE_EAST},
        {"West", GDK_WINDOW_EDGE_WEST},
        {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
        {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
        {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
        {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
    }};
    const json::Value* direction = arg("direction");
    for (const auto& [text, edge] : kEdges) {
      if (direction != nullptr && direction->kind() == json::Kind::String &&
          direction->as_string() == text) {
        gtk_window_begin_resize_drag(window, edge, 1, x, y, GDK_CURRENT_TIME);
        return reply(std::string("null"));
      }
    }
    return invalid("direction",
                   "expected one of North, South, East, West, NorthEast, "
                   "NorthWest, SouthEast, SouthWest");
  }
  if (name == "shell:webview_set_focus") {
    gtk_widget_grab_focus(GTK_WIDGET(main_->web_view_));
    return reply(std::string("null"));
  }
  if (name == "shell:dialog_open") return open_file_dialog(window, args, std::move(reply));
  reply(error(name + " not allowed on window main"));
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

void GtkShell::on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  const int scale = gtk_widget_get_scale_factor(widget);
  const int width = allocation->width * scale, height = allocation->height * scale;
  if (width == self->last_width_ && height == self->last_height_) return;
  self->last_width_ = width;
  self->last_height_ = height;
  self->emit(shell_events::kResized,
             "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}");
  if (self->on_resize_) self->on_resize_();
}

}  // namespace zuvan
