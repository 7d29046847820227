#include "desktop/window_builtins.h"

#include <gtk/gtk.h>

#include <array>
#include <string_view>
#include <utility>

#include "desktop/file_dialog.h"
#include "desktop/gtk_main_window.h"

namespace zuvan {

namespace {

// One call of a built-in as its handler sees it.
struct BuiltinCall {
  const std::string& name;
  const json::Value& args;
  GtkMainWindow& main;
  GtkWindow* window;
  std::function<void(Answer)>& reply;

  // The argument under `key` when it has the kind `kind`, else none.
  const json::Value* arg(const char* key, json::Kind kind) const {
    const json::Value* v = args.find(key);
    return v != nullptr && v->kind() == kind ? v : nullptr;
  }
  void invalid(const char* key, const std::string& message) const {
    reply(error(invalid_args_text(name, key, message)));
  }
  void done() const { reply(std::string("null")); }
};

void set_fullscreen(const BuiltinCall& c) {
  const json::Value* on = c.arg("fullscreen", json::Kind::Bool);
  if (on == nullptr) return c.invalid("fullscreen", "expected a boolean");
  if (on->as_bool()) {
    gtk_window_fullscreen(c.window);
  } else {
    gtk_window_unfullscreen(c.window);
  }
  c.done();
}

void is_fullscreen(const BuiltinCall& c) {
  const auto on = c.main.is_fullscreen();
  c.reply(std::string(on && *on ? "true" : "false"));
}

void set_title(const BuiltinCall& c) {
  const json::Value* title = c.arg("title", json::Kind::String);
  if (title == nullptr) return c.invalid("title", "expected a string");
  gtk_window_set_title(c.window, title->as_string().c_str());
  c.done();
}

// Where the pointer is on the screen: a move or resize by the window manager starts there.
std::pair<int, int> pointer_position(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return {x, y};
}

void start_dragging(const BuiltinCall& c) {
  const auto [x, y] = pointer_position(c.window);
  gtk_window_begin_move_drag(c.window, 1, x, y, GDK_CURRENT_TIME);
  c.done();
}

void start_resize_dragging(const BuiltinCall& c) {
  static constexpr std::array<std::pair<std::string_view, GdkWindowEdge>, 8> kEdges = {{
      {"North", GDK_WINDOW_EDGE_NORTH},
      {"South", GDK_WINDOW_EDGE_SOUTH},
      {"East", GDK_WINDOW_EDGE_EAST},
      {"West", GDK_WINDOW_EDGE_WEST},
      {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
      {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
      {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
      {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
  }};
  if (const json::Value* direction = c.arg("direction", json::Kind::String)) {
    for (const auto& [text, edge] : kEdges) {
      if (direction->as_string() != text) continue;
      const auto [x, y] = pointer_position(c.window);
      gtk_window_begin_resize_drag(c.window, edge, 1, x, y, GDK_CURRENT_TIME);
      return c.done();
    }
  }
  c.invalid("direction",
            "expected one of North, South, East, West, NorthEast, NorthWest, SouthEast, "
            "SouthWest");
}

void focus_web_view(const BuiltinCall& c) {
  if (c.main.web_view() != nullptr) gtk_widget_grab_focus(c.main.web_view());
  c.done();
}

void open_dialog(const BuiltinCall& c) {
  open_file_dialog(c.window, c.args, std::move(c.reply));
}

struct Builtin {
  std::string_view name;
  void (*answer)(const BuiltinCall&);
};

constexpr std::array<Builtin, 7> kBuiltins = {{
    {"shell:window_set_fullscreen", &set_fullscreen},
    {"shell:window_is_fullscreen", &is_fullscreen},
    {"shell:window_set_title", &set_title},
    {"shell:window_start_dragging", &start_dragging},
    {"shell:window_start_resize_dragging", &start_resize_dragging},
    {"shell:webview_set_focus", &focus_web_view},
    {"shell:dialog_open", &open_dialog},
}};

}  // namespace

void answer_window_builtin(GtkMainWindow& main, const std::string& name, const json::Value& args,
                           std::function<void(Answer)> reply) {
  if (main.window() == nullptr) return reply(error("no window"));
  for (const Builtin& builtin : kBuiltins) {
    if (builtin.name == name) {
      return builtin.answer(BuiltinCall{name, args, main, GTK_WINDOW(main.window()), reply});
    }
  }
  reply(error(name + " not allowed on window main"));
}

std::set<std::string> window_builtin_names() {
  std::set<std::string> names;
  for (const Builtin& builtin : kBuiltins)
    names.emplace(builtin.name);
  return names;
}

}  // namespace zuvan
