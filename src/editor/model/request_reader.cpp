/*
 * Reads a save request from the parsed page JSON into an ExportRequest by passing fixed record
 * shapes to json::read_record; each field has its own reader. Enum variants are found by walking
 * values 0 to N-1 through a name function, so each N given must equal the enum's variant count and
 * the values must be contiguous. An edit op is read tag first, then its times through the shape
 * chosen by that tag. export_request_record_keys lists the keys of these same shapes.
 */
#include "editor/model/request_reader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/text.h"

namespace zuvan {

namespace {

using json::field;
using json::Form;
using json::Kind;
using json::RecordShape;
using json::Value;

constexpr bool kRequired = true;

// "unknown variant `gif2`, expected one of `video`, `audio`, …" over a variant name table.
template <class Enum, std::size_t N>
Error unknown_variant(std::string_view name, std::string_view (*name_of)(Enum)) {
  std::string text = "unknown variant `" + shortened(name, 200) + "`, expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(name_of(static_cast<Enum>(i))) + "`";
  }
  return error(std::move(text));
}

template <class Enum, std::size_t N>
Result<Enum> variant_named(std::string_view name, std::string_view (*name_of)(Enum)) {
  for (std::size_t i = 0; i < N; ++i) {
    if (name_of(static_cast<Enum>(i)) == name) return static_cast<Enum>(i);
  }
  return unknown_variant<Enum, N>(name, name_of);
}

// A unit variant: its name as a string, or a one-key object {name: null}.
template <class Enum, std::size_t N>
Result<Enum> read_unit_variant(const Value& v, std::string_view (*name_of)(Enum)) {
  if (v.kind() == Kind::String) return variant_named<Enum, N>(v.as_string(), name_of);
  if (v.kind() == Kind::Object) {
    // The object form must hold exactly one key, and its value must be null, as in {"gif": null}.
    if (v.members().size() != 1) return json::invalid_value(v, "map with a single key");
    const auto& [name, value] = v.members().front();
    ZUVAN_TAKE(variant, (variant_named<Enum, N>(name, name_of)));
    if (!value.is_null()) return json::invalid_type(value, "unit");
    return variant;
  }
  return json::invalid_type(v, "string or map");
}

// A JSON array read element by element; the first bad element's text is the error.
template <class T, class ReadItem>
Result<std::vector<T>> read_list(const Value& v, ReadItem read_item) {
  // Stops at the first bad element. An empty array gives an empty vector.
  if (v.kind() != Kind::Array) return json::invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.items().size());
  for (const auto& item : v.items()) {
    auto read = read_item(item);
    if (!read) return std::move(read).take_error();
    out.push_back(std::move(read).value());
  }
  return out;
}

Result<std::vector<std::string>> read_texts(const Value& v) {
  return read_list<std::string>(v, json::read_string);
}

// The two fields every marked stretch has; the record's name is the variant's own.
struct OpTimes {
  double from = 0;
  double to = 0;
};

// op_with_times indexes this table by the EditOpType value, so its order must follow the enum's.
// Each entry carries its own variant's name, so error texts name the variant.
constexpr std::array<RecordShape<OpTimes, 2>, 3> kOpShapes = {{
    {"struct variant EditOp::Remove",
     {{field<&OpTimes::from, json::read_f64>("from", kRequired),
       field<&OpTimes::to, json::read_f64>("to", kRequired)}}},
    {"struct variant EditOp::Keep",
     {{field<&OpTimes::from, json::read_f64>("from", kRequired),
       field<&OpTimes::to, json::read_f64>("to", kRequired)}}},
    {"struct variant EditOp::Mute",
     {{field<&OpTimes::from, json::read_f64>("from", kRequired),
       field<&OpTimes::to, json::read_f64>("to", kRequired)}}},
}};

constexpr const char* kTag = "type";

Result<EditOpType> read_op_tag(const Value& v) {
  if (v.kind() != Kind::String) return json::invalid_type(v, "variant identifier");
  return variant_named<EditOpType, 3>(v.as_string(), edit_op_name);
}

Result<EditOp> op_with_times(EditOpType type, const Value& fields, Form form) {
  ZUVAN_TAKE(times,
             json::read_record(fields, form, kOpShapes[static_cast<std::size_t>(type)], OpTimes{}));
  return EditOp{type, times.from, times.to};
}

// In Argument form the members are visited in key order, with equal keys kept in their original
// order; in other forms they are visited in document order. Either way the tag is read wherever it
// stands.
Result<EditOp> read_tagged_object(const Value& v, Form form) {
  std::vector<const json::Member*> members;
  for (const auto& m : v.members())
    members.push_back(&m);
  if (form == Form::Argument) {
    std::stable_sort(
        members.begin(), members.end(),
        [](const json::Member* a, const json::Member* b) { return a->first < b->first; });
  }
  // The tag is read where it stands; the other members wait until it is known.
  std::optional<EditOpType> type;
  std::vector<json::Member> held;
  for (const json::Member* m : members) {
    if (m->first != kTag) {
      held.push_back(*m);
      continue;
    }
    // A second "type" fails even when it repeats the same name.
    if (type) return json::duplicate_field(kTag);
    ZUVAN_TAKE(tag, read_op_tag(m->second));
    type = tag;
  }
  if (!type) return json::missing_field(kTag);
  // The held members are in the order chosen above already: read them as they stand.
  return op_with_times(*type, Value::object(std::move(held)), Form::Text);
}

// ["Remove", 1.5, 3] gives Remove from 1.5 to 3. The length is checked only after the times are
// read, so a bad time is reported before an array that is too long.
Result<EditOp> read_tagged_array(const Value& v, Form form) {
  const auto& items = v.items();
  if (items.empty()) return json::missing_field(kTag);
  ZUVAN_TAKE(type, read_op_tag(items[0]));
  // At most two times go to the record reader. ["Keep"] passes it an empty array.
  const std::size_t fields = std::min<std::size_t>(items.size() - 1, 2);
  std::vector<Value> times(items.begin() + 1, items.begin() + 1 + static_cast<long>(fields));
  ZUVAN_TAKE(op, op_with_times(type, Value::array(std::move(times)), form));
  if (items.size() > 3) return json::invalid_length(items.size(), "fewer elements in array");
  return op;
}

// Only from, to and width are marked required; fps and sound are not.
constexpr RecordShape<ClipOptions, 5> kClipShape{
    "struct ClipOptions",
    {{
        field<&ClipOptions::from, json::read_f64>("from", kRequired),
        field<&ClipOptions::to, json::read_f64>("to", kRequired),
        field<&ClipOptions::width, json::read_u32>("width", kRequired),
        field<&ClipOptions::fps, json::read_u32>("fps"),
        field<&ClipOptions::sound, json::read_bool>("sound"),
    }}};

// The entries' order is the order of the array form. Only path and kind are marked required.
constexpr RecordShape<ExportRequest, 13> kRequestShape{
    "struct ExportRequest",
    {{
        field<&ExportRequest::path, json::read_string>("path", kRequired),
        field<&ExportRequest::kind, read_export_kind>("kind", kRequired),
        field<&ExportRequest::ops, read_edit_ops>("ops"),
        field<&ExportRequest::audio, read_index_list>("audio"),
        field<&ExportRequest::subs, read_index_list>("subs"),
        field<&ExportRequest::add_subs, read_texts>("addSubs"),
        field<&ExportRequest::format, read_export_format>("format"),
        field<&ExportRequest::rotate, json::read_i32>("rotate"),
        field<&ExportRequest::audio_stream, json::read_optional<read_stream_index>>("audioStream"),
        field<&ExportRequest::split_at, read_split_points>("splitAt"),
        field<&ExportRequest::split_every, json::read_optional<json::read_f64>>("splitEvery"),
        field<&ExportRequest::join, read_texts>("join"),
        field<&ExportRequest::clip, read_clip_options>("clip"),
    }},
    // A request has many fields: the text says which one was wrong.
    json::FieldNames::Named};

}  // namespace

Result<ExportRequest> read_export_request(const Value& v, Form form) {
  return json::read_record(v, form, kRequestShape, ExportRequest{});
}

Result<ExportKind> read_export_kind(const Value& v) {
  return read_unit_variant<ExportKind, 6>(v, export_kind_name);
}

Result<ExportFormat> read_export_format(const Value& v) {
  return read_unit_variant<ExportFormat, 3>(v, export_format_name);
}

Result<EditOp> read_edit_op(const Value& v, Form form) {
  if (v.kind() == Kind::Object) return read_tagged_object(v, form);
  if (v.kind() == Kind::Array) return read_tagged_array(v, form);
  return json::invalid_type(v, "internally tagged enum EditOp");
}

Result<std::vector<EditOp>> read_edit_ops(const Value& v, Form form) {
  return read_list<EditOp>(v, [form](const Value& item) { return read_edit_op(item, form); });
}

// A float such as 1.0 fails as the wrong type; a negative integer fails as a bad value.
Result<std::uint64_t> read_stream_index(const Value& v) {
  if (v.kind() != Kind::Int) return json::invalid_type(v, "usize");
  if (v.as_integer().negative) return json::invalid_value(v, "usize");
  return v.as_integer().magnitude;
}

Result<std::optional<std::vector<std::uint64_t>>> read_index_list(const Value& v) {
  // Null gives an absent list, which is distinct from [], a present empty one.
  if (v.is_null()) return std::optional<std::vector<std::uint64_t>>();
  ZUVAN_TAKE(list, read_list<std::uint64_t>(v, read_stream_index));
  return std::optional<std::vector<std::uint64_t>>(std::move(list));
}

Result<std::vector<double>> read_split_points(const Value& v) {
  return read_list<double>(v, json::read_f64);
}

Result<std::optional<ClipOptions>> read_clip_options(const Value& v, Form form) {
  // Null means no clip.
  if (v.is_null()) return std::optional<ClipOptions>();
  ZUVAN_TAKE(clip, json::read_record(v, form, kClipShape, ClipOptions{}));
  return std::optional<ClipOptions>(clip);
}

// The EditOp keys come from Remove's shape, since all three share from and to. They are renamed
// "EditOp" and get "type" put first.
std::vector<json::RecordKeys> export_request_record_keys() {
  json::RecordKeys op = json::keys_of(kOpShapes[0]);
  op.name = "EditOp";
  op.keys.insert(op.keys.begin(), kTag);
  return {json::keys_of(kRequestShape), json::keys_of(kClipShape), std::move(op)};
}

}  // namespace zuvan
