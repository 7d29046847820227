// The payloads of the window's own page events ("shell://resized", "shell://drag-drop"), each
// written from one field table, which the protocol's report lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"

namespace zuvan::bridge {

// "shell://resized": the web view's size in device pixels.
struct WindowSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Where a drag is over the page, in the page's pixels.
struct DropPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// "shell://drag-drop": a drag came in, moved, left or dropped (shell_events::kDragDropTypes);
// a drop names the dropped files.
struct DragDropEvent {
  std::string type;
  std::optional<std::vector<std::string>> paths;
  DropPosition position;
};

std::string window_size_json(const WindowSize& size);
std::string drag_drop_json(const DragDropEvent& event);

// The field tables above, for the protocol's report.
std::vector<json::RecordKeys> shell_event_record_keys();

}  // namespace zuvan::bridge
