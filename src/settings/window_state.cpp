/*
 * Reads and writes the main window's size, position and maximised flag in kWindowStateFile, under
 * a "main" object. Loading reads five required keys through a shape table. Saving writes those
 * keys by hand, together with further keys that hold fixed values. Saves go through an atomic
 * write with one temporary name per process.
 */
#include "settings/window_state.h"

#include "core/atomic_write.h"
#include "core/files.h"
#include "core/json_reader.h"
#include "core/json_record.h"
#include "core/json_writer.h"

namespace zuvan {

namespace {

// All five keys are required, each read as a 32-bit integer or a boolean.
constexpr json::RecordShape<WindowState, 5> kShape{
    "struct WindowState",
    {{
        json::field<&WindowState::width, json::read_i32>("width", true),
        json::field<&WindowState::height, json::read_i32>("height", true),
        json::field<&WindowState::x, json::read_i32>("x", true),
        json::field<&WindowState::y, json::read_i32>("y", true),
        json::field<&WindowState::maximized, json::read_bool>("maximized", true),
    }}};

}  // namespace

std::optional<WindowState> load_window_state(const std::filesystem::path& data_dir) {
  // A file over 64 KiB is refused and gives no state.
  auto text = read_regular_file(data_dir / kWindowStateFile, 1 << 16);
  if (!text) return std::nullopt;
  auto parsed = json::parse(*text);
  if (!parsed) return std::nullopt;
  const json::Value* main = parsed->find("main");
  if (main == nullptr) return std::nullopt;
  auto state = json::read_record(*main, json::Form::Text, kShape, WindowState{});
  // A zero or negative size discards the whole state, while any position is kept.
  if (!state || state->width <= 0 || state->height <= 0) return std::nullopt;
  return std::move(state).value();
}

Status save_window_state(const std::filesystem::path& data_dir, const WindowState& s) {
  if (Status made = create_folders(data_dir, 0700); !made) return made;
  json::Writer out(json::Style::Pretty);
  out.begin_object();
  out.key("main");
  out.begin_object();
  // prev_x and prev_y are written as the current position; the loader reads neither of them.
  for (const auto& [key, value] : {std::pair{"width", s.width},
                                   {"height", s.height},
                                   {"x", s.x},
                                   {"y", s.y},
                                   {"prev_x", s.x},
                                   {"prev_y", s.y}}) {
    out.key(key);
    out.integer(value);
  }
  out.key("maximized");
  out.boolean(s.maximized);
  // visible, decorated and fullscreen are always written as fixed values, and load_window_state
  // ignores them.
  out.key("visible");
  out.boolean(true);
  out.key("decorated");
  out.boolean(true);
  out.key("fullscreen");
  out.boolean(false);
  out.end_object();
  out.end_object();
  // Unlike settings.json, this text ends with a line feed.
  const std::string text = out.take() + "\n";

  // Only the window's own thread saves it: one temporary name per process.
  return write_file_atomically(data_dir / kWindowStateFile, text, TempNaming::PerProcess);
}

}  // namespace zuvan
