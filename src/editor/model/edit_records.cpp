/*
 * Turns each of the editor's four record enums into its text name by indexing a fixed table in
 * enum order, so every table must list its names in the same order as the enumerators in
 * edit_records.h.
 */
#include "editor/model/edit_records.h"

#include <array>

namespace zuvan {

namespace {

template <class Enum, std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, Enum value) {
  const auto i = static_cast<std::size_t>(value);
  // A value past the table's end, as a cast from an unchecked number could give, yields an empty
  // view instead of reading out of bounds.
  return i < N ? names[i] : std::string_view();
}

}  // namespace

std::string_view export_kind_name(ExportKind kind) {
  static constexpr std::array<std::string_view, 6> kNames = {"video", "audio", "split",
                                                             "join",  "gif",   "clip"};
  return name_of(kNames, kind);
}

std::string_view export_format_name(ExportFormat format) {
  static constexpr std::array<std::string_view, 3> kNames = {"same", "mp4", "mkv"};
  return name_of(kNames, format);
}

std::string_view edit_op_name(EditOpType type) {
  static constexpr std::array<std::string_view, 3> kNames = {"remove", "keep", "mute"};
  return name_of(kNames, type);
}

std::string_view edit_job_state_name(EditJobState state) {
  static constexpr std::array<std::string_view, 4> kNames = {"running", "done", "failed",
                                                             "cancelled"};
  return name_of(kNames, state);
}

}  // namespace zuvan
