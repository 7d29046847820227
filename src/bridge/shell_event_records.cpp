/*
 * Keeps one constant field table per window event record and writes each record through its table,
 * so the JSON sent to the page and the keys listed in the protocol report come from the same
 * table.
 */
#include "bridge/shell_event_records.h"

namespace zuvan::bridge {

namespace {

using json::custom_field;
using json::field;
using json::record_field;
using json::when_present;

constexpr json::RecordShape<WindowSize, 2> kWindowSizeShape{
    "struct WindowSize",
    {{
        field<&WindowSize::width>("width"),
        field<&WindowSize::height>("height"),
    }}};

constexpr json::RecordShape<DropPosition, 2> kDropPositionShape{"struct DropPosition",
                                                                {{
                                                                    field<&DropPosition::x>("x"),
                                                                    field<&DropPosition::y>("y"),
                                                                }}};

constexpr json::RecordShape<DragDropEvent, 3> kDragDropEventShape{
    "struct DragDropEvent",
    {{
        field<&DragDropEvent::type>("type"),
        when_present<&DragDropEvent::paths>(
            custom_field<&DragDropEvent::paths, nullptr,
                         json::write_optional<json::write_texts, std::vector<std::string>>>(
                "paths")),
        record_field<&DragDropEvent::position, kDropPositionShape>("position"),
    }}};

}  // namespace

std::string window_size_json(const WindowSize& size) {
  json::Writer out;
  json::write_record(out, size, kWindowSizeShape);
  return out.take();
}

std::string drag_drop_json(const DragDropEvent& event) {
  json::Writer out;
  json::write_record(out, event, kDragDropEventShape);
  return out.take();
}

// The report writes these records' keys in this order, after the other record groups.
std::vector<json::RecordKeys> shell_event_record_keys() {
  return {json::keys_of(kWindowSizeShape), json::keys_of(kDropPositionShape),
          json::keys_of(kDragDropEventShape)};
}

}  // namespace zuvan::bridge
