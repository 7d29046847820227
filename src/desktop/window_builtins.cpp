#include "desktop/window_builtins.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/shell_builtins.h"
#include "desktop/file_dialog.h"
#include "desktop/gtk_main_window.h"

namespace zuvan {

namespace {

using namespace bridge::builtin;

// One call of a built-in as its handler sees it: its arguments read as its row names them.
struct BuiltinCall {
  const std::string& name;
  Args& args;
  GtkMainWindow& main;
  GtkWindow* window;
  std::function<void(Answer)>& reply;

  void invalid(const char* key, const std::string& message) const {
    reply(error(invalid_args_text(name, key, message)));
  }
  void done() const { reply(std::string("null")); }
};

void set_fullscreen(const BuiltinCall& c) {
  if (c.args.get<bool>(0)) {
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
  gtk_window_set_title(c.window, c.args.get<std::string>(0).c_str());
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
  // The edges in the order of the directions' names.
  static constexpr std::array<GdkWindowEdge, bridge::kResizeDirections.size()> kEdges = {
      GDK_WINDOW_EDGE_NORTH,      GDK_WINDOW_EDGE_SOUTH,      GDK_WINDOW_EDGE_EAST,
      GDK_WINDOW_EDGE_WEST,       GDK_WINDOW_EDGE_NORTH_EAST, GDK_WINDOW_EDGE_NORTH_WEST,
      GDK_WINDOW_EDGE_SOUTH_EAST, GDK_WINDOW_EDGE_SOUTH_WEST,
  };
  const std::string& direction = c.args.get<std::string>(0);
  const auto named = std::ranges::find(bridge::kResizeDirections, direction);
  if (named == bridge::kResizeDirections.end()) {
    std::string expected = "expected one of ";
    for (std::string_view name : bridge::kResizeDirections)
      expected.append(name).append(name == bridge::kResizeDirections.back() ? "" : ", ");
    return c.invalid("direction", expected);
  }
  const auto [x, y] = pointer_position(c.window);
  gtk_window_begin_resize_drag(c.window, kEdges[named - bridge::kResizeDirections.begin()], 1, x, y,
                               GDK_CURRENT_TIME);
  c.done();
}

// The page asks for the focus once its controls are drawn: from then on it takes the keys.
void focus_web_view(const BuiltinCall& c) {
  if (c.main.web_view() != nullptr) {
    gtk_widget_grab_focus(c.main.web_view());
    c.main.page_takes_keys();
  }
  c.done();
}

void open_dialog(const BuiltinCall& c) {
  const std::string& title = c.args.get<std::string>(0);
  const bool many = c.args.get<bool>(1);
  const auto& filters = c.args.get<std::vector<DialogFilter>>(2);
  open_file_dialog(c.window, title, many, filters, std::move(c.reply));
}

// The window's answer to each built-in of the rows (bridge/shell_builtins.h).
struct Builtin {
  std::string_view name;
  void (*answer)(const BuiltinCall&);
};

constexpr std::array<Builtin, bridge::kShellBuiltins.size()> kBuiltins = {{
    {kSetFullscreen, &set_fullscreen},
    {kIsFullscreen, &is_fullscreen},
    {kSetTitle, &set_title},
    {kStartDragging, &start_dragging},
    {kStartResizeDragging, &start_resize_dragging},
    {kFocusWebView, &focus_web_view},
    {kOpenDialog, &open_dialog},
}};

}  // namespace

void answer_window_builtin(GtkMainWindow& main, const std::string& name, const json::Value& args,
                           std::function<void(Answer)> reply) {
  if (main.window() == nullptr) return reply(error("no window"));
  const auto builtin = std::ranges::find(kBuiltins, name, &Builtin::name);
  const bridge::BuiltinRow* row = bridge::find_builtin(name);
  if (builtin == kBuiltins.end() || row == nullptr) {
    return reply(error(name + " not allowed on window main"));
  }
  auto read = read_args(name, args, row->args.view());
  if (!read) return reply(std::move(read).take_error());
  try {
    builtin->answer(BuiltinCall{name, *read, main, GTK_WINDOW(main.window()), reply});
  } catch (const std::exception& e) {
    // A row whose kinds are not the ones its answer reads (a fault of the tables).
    reply(error("the built-in " + name + " stopped: " + e.what()));
  }
}

std::set<std::string> window_builtin_names() {
  std::set<std::string> names;
  for (const Builtin& builtin : kBuiltins)
    names.emplace(builtin.name);
  return names;
}

}  // namespace zuvan
