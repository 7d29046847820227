// Records and their JSON forms, one table per record. A table lists the record's fields in
// declaration order, each with its key and how it is read, written and kept in range, so that a
// field is one line.
//   Reading: a record comes as an object (members by key, unknown keys skipped with their whole
//   value, a repeated field refused) or as an array (fields in declaration order), over
//   defaults, with required fields and fixed error texts.
//   Writing: every field, in declaration order, absent optionals as null.
//   Keeping in range: each field's rule replaces a value the rest of the program cannot use;
//   it never fails.
//
// The texts follow five templates, {found} describing the offending value:
//   "invalid type: {found}, expected {what}"     "invalid value: {found}, expected {what}"
//   "invalid length {n}, expected {what}"        "missing field `{key}`"
//   "duplicate field `{key}`"
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json_value.h"
#include "core/json_writer.h"
#include "core/result.h"
#include "core/text.h"

namespace zuvan::json {

// Where a record comes from. Text: read from a file's JSON text; members are visited in text
// order. Argument: a command's argument; members are visited in ascending byte order of their
// keys, so that the first failure named is the same whatever order the sender used.
enum class Form { Text, Argument };

// {found}: null; boolean `true`; integer `-3`; floating point `2.5`; string "text" (a long
// one shortened); sequence; map.
std::string describe(const Value& v);

Error invalid_type(const Value& found, std::string_view what);
Error invalid_value(const Value& found, std::string_view what);
Error invalid_length(std::size_t n, std::string_view what);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);

// Member readers. f64 takes any number (an integer becomes the nearest double); i32, u32 and
// u64 take only JSON integers (225.0 is refused); bool and string take only their own kind.
Result<double> read_f64(const Value& v);
Result<bool> read_bool(const Value& v);
Result<std::string> read_string(const Value& v);
Result<std::int32_t> read_i32(const Value& v);
Result<std::uint32_t> read_u32(const Value& v);
Result<std::uint64_t> read_u64(const Value& v);

// One field of a record: its key, whether it must be present, how its value is read into the
// record (none: the table is only written, and the key is skipped as unknown), how it is
// written (none: the table is only read), how it is kept in range (none: any value read is
// kept) and how that range is described (none: it has no range or list to tell; `describes`
// says which, in a form that constant evaluation can read). There is no empty field, so a
// table that lists fewer fields than its size does not compile.
template <class Record>
struct Field {
  constexpr Field(std::string_view key, bool required,
                  Status (*read)(const Value& v, Form form, Record& into),
                  void (*write)(Writer& out, const Record& from),
                  void (*keep_in_range)(Record& record), void (*describe)(Writer& out) = nullptr,
                  bool describes = false)
      : key(key),
        required(required),
        read(read),
        write(write),
        keep_in_range(keep_in_range),
        describe(describe),
        describes(describes) {}

  std::string_view key;
  bool required;
  Status (*read)(const Value& v, Form form, Record& into);
  void (*write)(Writer& out, const Record& from);
  void (*keep_in_range)(Record& record);
  void (*describe)(Writer& out);
  bool describes;
  // Whether an object written from the record holds the field (none: always). A field left
  // out is absent, not null.
  bool (*present)(const Record& record) = nullptr;
};

// Whether the failure of a field's value names the field, before the text of its reader:
// "`ops`: invalid type: map, expected a sequence".
enum class FieldNames : bool { Unnamed, Named };

// A record's name as the error texts give it ("struct Settings"), its fields in declaration
// order, and whether their failures name them.
template <class Record, std::size_t N>
struct RecordShape {
  std::string_view name;
  std::array<Field<Record>, N> fields;
  FieldNames field_names = FieldNames::Unnamed;
};

// A record's name (without "struct ") and its fields' keys in order, as the native side's report
// lists the records that cross to the page.
struct RecordKeys {
  std::string_view name;
  std::vector<std::string_view> keys;
};

template <class Record, std::size_t N>
RecordKeys keys_of(const RecordShape<Record, N>& shape) {
  RecordKeys out{shape.name, {}};
  if (out.name.starts_with("struct ")) out.name.remove_prefix(7);
  for (const auto& f : shape.fields)
    out.keys.push_back(f.key);
  return out;
}

// The failure of a field's value, named when the record says so.
Error field_error(std::string_view key, FieldNames names, Error e);

namespace detail {

template <class>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
  using Record = C;
  using Type = M;
};
template <auto Member>
using MemberType = typename MemberOf<decltype(Member)>::Type;
template <auto Member>
using RecordOf = typename MemberOf<decltype(Member)>::Record;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <auto Reader>
auto call_reader(const Value& v, Form form) {
  if constexpr (std::is_invocable_v<decltype(Reader), const Value&, Form>) {
    return Reader(v, form);
  } else {
    return Reader(v);
  }
}

}  // namespace detail

// A reader of an optional member: null gives none, anything else goes to `Reader`.
template <auto Reader>
auto read_optional(const Value& v, Form form)
    -> Result<std::optional<std::decay_t<decltype(detail::call_reader<Reader>(v, form).value())>>> {
  using T = std::decay_t<decltype(detail::call_reader<Reader>(v, form).value())>;
  if (v.is_null()) return std::optional<T>();
  auto result = detail::call_reader<Reader>(v, form);
  if (!result) return std::move(result).take_error();
  return std::optional<T>(std::move(result).value());
}

// How a member's type is read and written, for the types fields hold directly.
template <class T>
struct Codec;
template <>
struct Codec<double> {
  static constexpr auto read = read_f64;
  static void write(Writer& out, double d) { out.number(d); }
};
template <>
struct Codec<bool> {
  static constexpr auto read = read_bool;
  static void write(Writer& out, bool b) { out.boolean(b); }
};
template <>
struct Codec<std::string> {
  static constexpr auto read = read_string;
  static void write(Writer& out, const std::string& s) { out.string(s); }
};
template <>
struct Codec<std::int32_t> {
  static constexpr auto read = read_i32;
  static void write(Writer& out, std::int32_t i) { out.integer(i); }
};
template <>
struct Codec<std::uint32_t> {
  static constexpr auto read = read_u32;
  static void write(Writer& out, std::uint32_t u) { out.unsigned_integer(u); }
};
template <>
struct Codec<std::uint64_t> {
  static constexpr auto read = read_u64;
  static void write(Writer& out, std::uint64_t u) { out.unsigned_integer(u); }
};
// Null stands for none.
template <class T>
struct Codec<std::optional<T>> {
  static constexpr auto read = read_optional<Codec<T>::read>;
  static void write(Writer& out, const std::optional<T>& v) { out.optional(v, Codec<T>::write); }
};

// The rules that keep a member in range. Each replaces a value it cannot use with the fallback,
// the member's value in a default-built record; Clamp and OneOf also describe their range.

// Any value is kept.
struct KeepAny {};

// A finite number clamped to [lo, hi] and rounded to steps of 1 / steps_per_unit (halves away
// from zero); a number that is not finite is replaced.
struct Clamp {
  double lo;
  double hi;
  double steps_per_unit;
  void apply(double& value, double fallback) const;
  // {"min":lo,"max":hi,"step":1/steps_per_unit}
  void describe(Writer& out) const;
};

enum class Case { Exact, Ignore };

// A text that is one of `Allowed` (an array of texts), else replaced. With Case::Ignore, ASCII
// letters match in either case and the list's spelling is kept.
template <auto& Allowed, Case How = Case::Exact>
struct OneOf {
  void apply(std::string& value, const std::string& fallback) const {
    for (std::string_view allowed : Allowed) {
      if (How == Case::Exact ? value == allowed : equals_ignore_ascii_case(value, allowed)) {
        value = allowed;
        return;
      }
    }
    value = fallback;
  }
  // {"choices":[...]}, in the list's order and spelling.
  void describe(Writer& out) const {
    out.begin_object();
    out.key("choices");
    out.begin_array();
    for (std::string_view allowed : Allowed)
      out.string(allowed);
    out.end_array();
    out.end_object();
  }
};

// A value that `Usable` accepts, else replaced. For an optional member `Usable` judges the
// value that is present; none is kept.
template <auto Usable>
struct Valid {
  template <class T>
  void apply(T& value, const T& fallback) const {
    if constexpr (detail::IsOptional<T>::value) {
      if (value && !Usable(*value)) value = fallback;
    } else {
      if (!Usable(value)) value = fallback;
    }
  }
};

namespace detail {

template <auto Member, auto Reader>
Status read_member(const Value& v, Form form, RecordOf<Member>& into) {
  auto result = call_reader<Reader>(v, form);
  if (!result) return std::move(result).take_error();
  into.*Member = std::move(result).value();
  return {};
}

template <auto Member, auto Write>
void write_member(Writer& out, const RecordOf<Member>& from) {
  Write(out, from.*Member);
}

template <auto Member, auto Rule>
void keep_member_in_range(RecordOf<Member>& record) {
  Rule.apply(record.*Member, RecordOf<Member>{}.*Member);
}

template <class T>
constexpr bool kIsRule = std::is_class_v<T>;

template <auto Rule>
void describe_rule(Writer& out) {
  Rule.describe(out);
}

template <auto Rule>
constexpr bool kDescribes = requires(Writer& out) {
  Rule.describe(out);
};

// The describer of a rule that has one, else none.
template <auto Rule>
constexpr void (*describer())(Writer&) {
  if constexpr (kDescribes<Rule>) {
    return describe_rule<Rule>;
  } else {
    return nullptr;
  }
}

}  // namespace detail

// A field stored in the member `Member`. `How` is either
// - a rule (KeepAny, Clamp, OneOf, Valid): the member is read and written as its type says
//   (numbers, booleans, texts, and optionals of those, null being none) and kept in range by the
//   rule; or
// - a reader (taking the value, and the form when it reads a nested record): the member is read
//   by it, never written, and any value read is kept.
template <auto Member, auto How = KeepAny{}>
constexpr Field<detail::RecordOf<Member>> field(std::string_view key, bool required = false) {
  using Type = detail::MemberType<Member>;
  if constexpr (!detail::kIsRule<decltype(How)>) {
    return {key, required, detail::read_member<Member, How>, nullptr, nullptr};
  } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(How)>, KeepAny>) {
    return {key, required, detail::read_member<Member, Codec<Type>::read>,
            detail::write_member<Member, Codec<Type>::write>, nullptr};
  } else {
    return {key,
            required,
            detail::read_member<Member, Codec<Type>::read>,
            detail::write_member<Member, Codec<Type>::write>,
            detail::keep_member_in_range<Member, How>,
            detail::describer<How>(),
            detail::kDescribes<How>};
  }
}

// The writer of an optional value made from `Write`, the writer of the value: null when absent.
// For custom_field: custom_field<&R::member, nullptr, write_optional<write_thing, Thing>>.
template <auto Write, class T>
void write_optional(Writer& out, const std::optional<T>& v) {
  out.optional(v, Write);
}

// A field read by `Reader` (nullptr: the table is only written) and written by `Write` (taking
// the writer and the member); any value read is kept.
template <auto Member, auto Reader, auto Write>
constexpr Field<detail::RecordOf<Member>> custom_field(std::string_view key,
                                                       bool required = false) {
  if constexpr (std::is_null_pointer_v<decltype(Reader)>) {
    return {key, required, nullptr, detail::write_member<Member, Write>, nullptr};
  } else {
    return {key, required, detail::read_member<Member, Reader>, detail::write_member<Member, Write>,
            nullptr};
  }
}

// The declaration number of the field with this key, or N when the key is not a field that is
// read.
template <class Record, std::size_t N>
std::size_t field_index(const RecordShape<Record, N>& shape, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (shape.fields[i].read != nullptr && shape.fields[i].key == key) return i;
  }
  return N;
}

// Reads a record from an object or an array, starting from `start` (the defaults; a required
// field's start value is never used). Fields not given keep their start value, except that
// a missing required field fails.
template <class Record, std::size_t N>
Result<Record> read_record(const Value& v, Form form, const RecordShape<Record, N>& shape,
                           Record start) {
  if (v.kind() == Kind::Object) {
    std::vector<const Member*> members;
    members.reserve(v.members().size());
    for (const auto& m : v.members())
      members.push_back(&m);
    if (form == Form::Argument) {
      std::stable_sort(members.begin(), members.end(),
                       [](const Member* a, const Member* b) { return a->first < b->first; });
    }
    std::array<bool, N> seen{};
    for (const Member* m : members) {
      const std::size_t i = field_index(shape, m->first);
      if (i == N) continue;
      if (seen[i]) return duplicate_field(m->first);
      seen[i] = true;
      if (Status s = shape.fields[i].read(m->second, form, start); !s) {
        return field_error(shape.fields[i].key, shape.field_names, std::move(s).take_error());
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (shape.fields[i].required && !seen[i]) return missing_field(shape.fields[i].key);
    }
    return start;
  }

  if (v.kind() == Kind::Array) {
    const auto& items = v.items();
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= items.size()) {
        if (shape.fields[i].required) {
          return invalid_length(
              items.size(), std::string(shape.name) + " with " + std::to_string(N) + " elements");
        }
        continue;
      }
      if (shape.fields[i].read == nullptr) continue;
      if (Status s = shape.fields[i].read(items[i], form, start); !s) {
        return field_error(shape.fields[i].key, shape.field_names, std::move(s).take_error());
      }
    }
    if (items.size() > N) return invalid_length(items.size(), "fewer elements in array");
    return start;
  }

  return invalid_type(v, shape.name);
}

// How a record is written: an object of its fields' keys, or an array of its fields' values.
enum class Layout { Object, Array };

// Writes every field, in declaration order, but for the fields of an object that are not
// present (when_present). Every field of the table must have a writer.
template <class Record, std::size_t N>
void write_record(Writer& out, const Record& record, const RecordShape<Record, N>& shape,
                  Layout layout = Layout::Object) {
  if (layout == Layout::Array) {
    out.begin_array();
    for (const auto& f : shape.fields)
      f.write(out, record);
    out.end_array();
    return;
  }
  out.begin_object();
  for (const auto& f : shape.fields) {
    if (f.present != nullptr && !f.present(record)) continue;
    out.key(f.key);
    f.write(out, record);
  }
  out.end_object();
}

// Applies every field's rule, in declaration order.
template <class Record, std::size_t N>
void keep_in_range(Record& record, const RecordShape<Record, N>& shape) {
  for (const auto& f : shape.fields) {
    if (f.keep_in_range != nullptr) f.keep_in_range(record);
  }
}

// Whether any field of the table describes its range.
template <class Record, std::size_t N>
constexpr bool has_described_ranges(const RecordShape<Record, N>& shape) {
  for (const auto& f : shape.fields) {
    if (f.describes) return true;
  }
  return false;
}

// The ranges and lists of the table's fields as an object, by key, in declaration order: a
// field that describes its range gives its description, the others are left out.
template <class Record, std::size_t N>
void write_ranges(Writer& out, const RecordShape<Record, N>& shape) {
  out.begin_object();
  for (const auto& f : shape.fields) {
    if (f.describe == nullptr) continue;
    out.key(f.key);
    f.describe(out);
  }
  out.end_object();
}

namespace detail {

// A nested record of the table `Shape`, or an optional one (null being none).
template <class Record, auto& Shape>
struct Nested {
  static Result<Record> read(const Value& v, Form form) {
    return read_record(v, form, Shape, Record{});
  }
  static void write(Writer& out, const Record& r) { write_record(out, r, Shape); }
  static void keep_in_range(Record& r) { json::keep_in_range(r, Shape); }
};
template <class Record, auto& Shape>
struct Nested<std::optional<Record>, Shape> {
  static constexpr auto read = read_optional<Nested<Record, Shape>::read>;
  static void write(Writer& out, const std::optional<Record>& r) {
    out.optional(r, Nested<Record, Shape>::write);
  }
  static void keep_in_range(std::optional<Record>& r) {
    if (r) json::keep_in_range(*r, Shape);
  }
};

template <auto& Shape>
void describe_nested(Writer& out) {
  write_ranges(out, Shape);
}

template <auto Member, auto& Shape, auto Rule>
void keep_nested_in_range(RecordOf<Member>& record) {
  Nested<MemberType<Member>, Shape>::keep_in_range(record.*Member);
  if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(Rule)>, KeepAny>) {
    Rule.apply(record.*Member, RecordOf<Member>{}.*Member);
  }
}

template <auto& Shape, Layout L, class Record>
void write_list(Writer& out, const std::vector<Record>& list) {
  out.begin_array();
  for (const auto& r : list)
    write_record(out, r, Shape, L);
  out.end_array();
}

}  // namespace detail

// A field whose member is a record of the table `Shape`, or an optional one (null being none):
// read over a default-built record, written as an object, kept in range by its own fields'
// rules and then by `Rule`, described by its own fields' ranges (when any has one).
template <auto Member, auto& Shape, auto Rule = KeepAny{}>
constexpr Field<detail::RecordOf<Member>> record_field(std::string_view key,
                                                       bool required = false) {
  using Nested = detail::Nested<detail::MemberType<Member>, Shape>;
  return {key,
          required,
          detail::read_member<Member, Nested::read>,
          detail::write_member<Member, Nested::write>,
          detail::keep_nested_in_range<Member, Shape, Rule>,
          has_described_ranges(Shape) ? detail::describe_nested<Shape> : nullptr,
          has_described_ranges(Shape)};
}

// A field whose member is a list of records of the table `Shape`, each written in `L`; the table
// that holds it is only written.
template <auto Member, auto& Shape, Layout L = Layout::Object>
constexpr Field<detail::RecordOf<Member>> list_field(std::string_view key) {
  using Record = typename detail::MemberType<Member>::value_type;
  return {key, false, nullptr, detail::write_member<Member, detail::write_list<Shape, L, Record>>,
          nullptr};
}

// The field `f` of the optional member `Member`, left out of a written object while the member
// is absent instead of written as null: for payloads whose readers tell "none" by absence.
// Arrays (Layout::Array) still hold it, as null.
template <auto Member>
constexpr Field<detail::RecordOf<Member>> when_present(Field<detail::RecordOf<Member>> f) {
  f.present = [](const detail::RecordOf<Member>& r) { return (r.*Member).has_value(); };
  return f;
}

// A list of texts as an array, for custom_field.
inline void write_texts(Writer& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const auto& t : texts)
    out.string(t);
  out.end_array();
}

}  // namespace zuvan::json
