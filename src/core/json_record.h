// Decoding records from parsed JSON values, with defaults, required fields and fixed
// error texts. A record comes as an object (members by key, unknown keys skipped with
// their whole value, a repeated field refused) or as an array (fields in declaration order).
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
#include <vector>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan::json {

// Where a record comes from. Text: read from a file's JSON text; members are visited in text
// order. Argument: a command's argument; members are visited in ascending byte order of their
// keys, so that the first failure named is the same whatever order the sender used.
enum class Form { Text, Argument };

// {found}: null; boolean `true`; integer `-3`; floating point `2.5`; string "text"; sequence;
// map.
std::string describe(const Value& v);

Error invalid_type(const Value& found, std::string_view what);
Error invalid_value(const Value& found, std::string_view what);
Error invalid_length(std::size_t n, std::string_view what);
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);

// Member readers. f64 takes any number (an integer becomes the nearest double); i32 and u32
// take only JSON integers (225.0 is refused); bool and string take only their own kind.
Result<double> read_f64(const Value& v);
Result<bool> read_bool(const Value& v);
Result<std::string> read_string(const Value& v);
Result<std::int32_t> read_i32(const Value& v);
Result<std::uint32_t> read_u32(const Value& v);

// One field of a record: its key, whether it must be present, and how its value is read
// into the record.
template <class Record>
struct Field {
  std::string_view key;
  bool required;
  Status (*read)(const Value& v, Form form, Record& into);
};

// A record's name as the error texts give it ("struct Settings") and its fields in
// declaration order.
template <class Record, std::size_t N>
struct RecordShape {
  std::string_view name;
  std::array<Field<Record>, N> fields;
};

namespace detail {

template <class>
struct MemberOf;
template <class C, class M>
struct MemberOf<M C::*> {
  using Record = C;
  using Type = M;
};

template <auto Reader>
auto call_reader(const Value& v, Form form) {
  if constexpr (std::is_invocable_v<decltype(Reader), const Value&, Form>) {
    return Reader(v, form);
  } else {
    return Reader(v);
  }
}

}  // namespace detail

// A field stored in the member `Member`, read by `Reader` (which takes the value, and the
// form when it reads a nested record).
template <auto Member, auto Reader>
constexpr Field<typename detail::MemberOf<decltype(Member)>::Record> field(std::string_view key,
                                                                           bool required = false) {
  using Record = typename detail::MemberOf<decltype(Member)>::Record;
  return {key, required, [](const Value& v, Form form, Record& into) -> Status {
            auto result = detail::call_reader<Reader>(v, form);
            if (!result) return std::move(result).take_error();
            into.*Member = std::move(result).value();
            return {};
          }};
}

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

// The declaration number of the field with this key, or N when the key is not a field.
template <class Record, std::size_t N>
std::size_t field_index(const RecordShape<Record, N>& shape, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (shape.fields[i].key == key) return i;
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
        return std::move(s).take_error();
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
      if (Status s = shape.fields[i].read(items[i], form, start); !s) {
        return std::move(s).take_error();
      }
    }
    if (items.size() > N) return invalid_length(items.size(), "fewer elements in array");
    return start;
  }

  return invalid_type(v, shape.name);
}

}  // namespace zuvan::json
