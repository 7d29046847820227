// The strict JSON reader (RFC 8259). Beyond the standard it refuses what a lenient parser
// would quietly accept: a byte-order mark, a NUL byte, bytes that are not UTF-8, anything
// but whitespace after the value, numbers too large for a double, and nesting deeper than
// `kMaxDepth`. Object members keep their text order and duplicates, so that record readers
// can refuse a duplicate field; integers and floating-point numbers stay apart.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan::json {

inline constexpr std::size_t kMaxDepth = 128;

Result<Value> parse(std::string_view text);

}  // namespace zuvan::json
