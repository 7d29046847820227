// The arguments of the page's commands and of the window's built-ins (bridge/shell_builtins.h):
// each row names its arguments' keys and kinds, and every argument is read from the row, with one
// error text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json_record.h"
#include "core/json_value.h"
#include "core/result.h"
#include "editor/model/edit_records.h"
#include "settings/settings.h"
#include "shell/dialog_filter.h"

namespace zuvan {

// What an argument holds; each kind has one row (command_args.cpp) with its name and reader, in
// this order.
enum class ArgKind {
  Text,
  Bool,
  I32,
  TextList,
  NumberOrNull,  // a missing key counts as null
  RangeList,     // pairs of numbers: [from, to]
  Settings,
  SubStyle,
  EditOps,
  ExportRequest,
  DialogFilters,
};

// The kind's name in the native side's report, as the page's command table writes it: "text",
// "bool", "i32", "text list", "number or null", "range list", "Settings", "SubStyle",
// "EditOp list", "ExportRequest", "DialogFilter list".
std::string_view arg_kind_name(ArgKind kind);

// One argument of a command: its key in the arguments object and its kind.
struct ArgSpec {
  std::string_view key;
  ArgKind kind = ArgKind::Text;
};

// A row's arguments, in the order they are read (no command takes more than three).
class ArgList {
 public:
  constexpr ArgList() = default;
  constexpr ArgList(std::initializer_list<ArgSpec> args) {
    for (const ArgSpec& arg : args)
      items_[size_++] = arg;
  }
  constexpr std::span<const ArgSpec> view() const { return {items_.data(), size_}; }

 private:
  std::array<ArgSpec, 3> items_{};
  std::size_t size_ = 0;
};

// One argument's value; the alternative is the one of its kind.
using ArgValue =
    std::variant<std::string, bool, std::int32_t, std::vector<std::string>, std::optional<double>,
                 std::vector<std::array<double, 2>>, Settings, SubStyle, std::vector<EditOp>,
                 ExportRequest, std::vector<DialogFilter>>;

// A command's arguments as its row read them, by the row's positions.
class Args {
 public:
  explicit Args(std::vector<ArgValue> values) : values_(std::move(values)) {}

  // The value at `index` of the row. A type that is not the row's kind is a fault of the
  // table: it throws, which ends the body with an error answer.
  template <class T>
  T& get(std::size_t index) {
    return std::get<T>(values_.at(index));
  }

 private:
  std::vector<ArgValue> values_;
};

// "invalid args `{key}` for command `{command}`: {message}", the text of an argument that a
// command cannot take.
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view message);

// Reads every argument of `specs` from the arguments object `args` of `command`, in the row's
// order; the first that fails gives its invalid-args text. A key is matched byte for byte,
// other keys are ignored; a key that is missing (or given twice) fails, but for a number or
// null, which counts as null.
Result<Args> read_args(std::string_view command, const json::Value& args,
                       std::span<const ArgSpec> specs);

// The keys of DialogFilter, for the native side's report.
std::vector<json::RecordKeys> dialog_filter_record_keys();

}  // namespace zuvan
