// The strict JSON reader (RFC 8259). Beyond the standard it refuses what a lenient parser
// would quietly accept: a byte-order mark, a NUL byte, bytes that are not UTF-8, anything
// but whitespace after the value, numbers too large for a double, and nesting deeper than
// `kMaxDepth`. Object members keep their text order and duplicates, so that record readers
// can refuse a duplicate field; integers and floating-point numbers stay apart.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan::json {

inline constexpr std::size_t kMaxDepth = 128;

Result<Value> parse(std::string_view text);

// parse with at most `max_values` values in the tree (every number, text, list and object counts
// one): for text from a caller that may send anything, whose tree would take far more memory
// than the text (each value of a list of a million zeros takes a hundred bytes and more). More
// fails with "more than {max_values} values".
Result<Value> parse(std::string_view text, std::size_t max_values);

// The members of the outermost object of `text` that were read whole before parse (with
// `max_values`) stopped: all of them when the text parses; those before the fault when it does
// not, so that a request whose id comes first keeps it however its rest fails. None when the
// text is no object, or is refused before it is read (not UTF-8, a NUL byte, a byte-order mark).
std::vector<Member> members_read(std::string_view text, std::size_t max_values);

}  // namespace zuvan::json
