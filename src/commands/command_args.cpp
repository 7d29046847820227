/*
 * Reads a command's arguments from its JSON object against a list of key and kind specs. It gives
 * one value per spec, in spec order, or the first failure as text that names the command and the
 * key. Each kind has one row in kKinds with its report name and its reader. Rows are found by the
 * kind's numeric value, and a compile-time check ties the table to ArgKind's order.
 */
#include "commands/command_args.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/json_record.h"
#include "editor/model/request_reader.h"

namespace zuvan {

namespace {

// Turns any typed reader's result into an ArgValue, so that every kind row can share one function
// pointer type.
template <class T>
Result<ArgValue> as_value(Result<T> read) {
  if (!read) return std::move(read).take_error();
  return ArgValue(std::move(read).value());
}

// An empty array gives an empty list, and the first item that is not a string fails the whole
// list.
Result<std::vector<std::string>> read_text_list(const json::Value& v) {
  if (v.kind() != json::Kind::Array) return json::invalid_type(v, "a sequence");
  std::vector<std::string> texts;
  for (const auto& item : v.items()) {
    ZUVAN_TAKE(text, json::read_string(item));
    texts.push_back(std::move(text));
  }
  return texts;
}

Result<std::vector<std::array<double, 2>>> read_range_list(const json::Value& v) {
  if (v.kind() != json::Kind::Array) return json::invalid_type(v, "a sequence");
  std::vector<std::array<double, 2>> ranges;
  for (const auto& item : v.items()) {
    // Each item must be a two-element array: [1.5, 3] gives {1.5, 3.0}, while [1, 2, 3] or a bare
    // number fails.
    if (item.kind() != json::Kind::Array || item.items().size() != 2) {
      return json::invalid_type(item, "a pair of numbers");
    }
    ZUVAN_TAKE(from, json::read_f64(item.items()[0]));
    ZUVAN_TAKE(to, json::read_f64(item.items()[1]));
    ranges.push_back({from, to});
  }
  return ranges;
}

Result<std::optional<double>> read_number_or_null(const json::Value& v) {
  // JSON null gives an empty optional instead of an error; any other value goes to read_f64.
  if (v.is_null()) return std::optional<double>();
  ZUVAN_TAKE(number, json::read_f64(v));
  return std::optional<double>(number);
}

constexpr json::RecordShape<DialogFilter, 2> kDialogFilterShape{
    "struct DialogFilter",
    {{
        json::field<&DialogFilter::name>("name", true),
        json::field<&DialogFilter::extensions, read_text_list>("extensions", true),
    }}};

Result<std::vector<DialogFilter>> read_dialog_filters(const json::Value& v) {
  if (v.kind() != json::Kind::Array) return json::invalid_type(v, "a sequence");
  std::vector<DialogFilter> filters;
  for (const auto& item : v.items()) {
    // Each filter is read as an argument through the DialogFilter table, and the first bad filter
    // fails the whole list.
    ZUVAN_TAKE(filter, json::read_record(item, json::Form::Argument, kDialogFilterShape, {}));
    filters.push_back(std::move(filter));
  }
  return filters;
}

// A kind's name in the report and its reader, which gives the value of one argument of the
// kind or the reader's own message.
struct KindRow {
  // Must equal the row's index in kKinds, because row_of indexes the table by this value.
  ArgKind kind;
  std::string_view name;
  // The reader returns only its own message; read_args puts the command and key in front of it.
  Result<ArgValue> (*read)(const json::Value& v);
};

// One row per kind, in the order of ArgKind.
constexpr auto kKinds = std::to_array<KindRow>({
    {ArgKind::Text, "text", [](const json::Value& v) { return as_value(json::read_string(v)); }},
    {ArgKind::Bool, "bool", [](const json::Value& v) { return as_value(json::read_bool(v)); }},
    {ArgKind::I32, "i32", [](const json::Value& v) { return as_value(json::read_i32(v)); }},
    {ArgKind::TextList, "text list",
     [](const json::Value& v) { return as_value(read_text_list(v)); }},
    {ArgKind::NumberOrNull, "number or null",
     [](const json::Value& v) { return as_value(read_number_or_null(v)); }},
    {ArgKind::RangeList, "range list",
     [](const json::Value& v) { return as_value(read_range_list(v)); }},
    {ArgKind::Settings, "Settings",
     [](const json::Value& v) { return as_value(read_settings(v)); }},
    {ArgKind::SubStyle, "SubStyle",
     [](const json::Value& v) { return as_value(read_sub_style(v, json::Form::Argument)); }},
    {ArgKind::EditOps, "EditOp list",
     [](const json::Value& v) { return as_value(read_edit_ops(v, json::Form::Argument)); }},
    {ArgKind::ExportRequest, "ExportRequest",
     [](const json::Value& v) { return as_value(read_export_request(v, json::Form::Argument)); }},
    {ArgKind::DialogFilters, "DialogFilter list",
     [](const json::Value& v) { return as_value(read_dialog_filters(v)); }},
});

// True only when row i holds kind i for every row and the table has exactly as many rows as there
// are kinds up to DialogFilters.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return kKinds.size() == static_cast<std::size_t>(ArgKind::DialogFilters) + 1;
}
static_assert(rows_in_kind_order(), "one row for each argument kind, in the order of ArgKind");

const KindRow& row_of(ArgKind kind) {
  // at() checks the index, so a kind value beyond the table throws instead of reading past its
  // end.
  return kKinds.at(static_cast<std::size_t>(kind));
}

// The member under `key`, byte for byte; fails when it is missing or given twice.
Result<const json::Value*> find_member(std::string_view command, const json::Value& args,
                                       std::string_view key) {
  const json::Value* found = nullptr;
  // An args value that is not an object has no members, so every key reads as missing.
  if (args.kind() == json::Kind::Object) {
    // Every member is scanned, not only the first match, so a key given twice is refused instead
    // of one copy winning.
    for (const auto& [k, v] : args.members()) {
      if (k != key) continue;
      if (found != nullptr) {
        return error(invalid_args_text(command, key, json::duplicate_field(key).text));
      }
      found = &v;
    }
  }
  if (found == nullptr) {
    return error(invalid_args_text(
        command, key,
        "command " + std::string(command) + " missing required key " + std::string(key)));
  }
  return found;
}

}  // namespace

std::string_view arg_kind_name(ArgKind kind) {
  return row_of(kind).name;
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(message);
}

Result<Args> read_args(std::string_view command, const json::Value& args,
                       std::span<const ArgSpec> specs) {
  std::vector<ArgValue> values;
  values.reserve(specs.size());
  // Values come out in spec order, so handlers read them by index, as args.get<std::string>(0)
  // does.
  for (const ArgSpec& spec : specs) {
    auto member = find_member(command, args, spec.key);
    if (!member) {
      // Only a NumberOrNull argument may be left out, and it then reads as null, just as an
      // explicit null does.
      if (spec.kind != ArgKind::NumberOrNull) return std::move(member).take_error();
      values.emplace_back(std::optional<double>());
      continue;
    }
    auto value = row_of(spec.kind).read(**member);
    // Key "path" of open_file gives the text: invalid args `path` for command `open_file`:
    // followed by the reader's message.
    if (!value) return error(invalid_args_text(command, spec.key, value.error()));
    values.push_back(std::move(value).value());
  }
  return Args(std::move(values));
}

std::vector<json::RecordKeys> dialog_filter_record_keys() {
  return {json::keys_of(kDialogFilterShape)};
}

}  // namespace zuvan
