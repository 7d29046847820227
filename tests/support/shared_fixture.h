// The fixtures in tests/fixtures that the page's tests read too, parsed.
#pragma once

#include <string>

#include "core/files.h"
#include "core/json_reader.h"
#include "core/result.h"

namespace zuvan::testing {

inline Result<json::Value> shared_fixture(const std::string& name) {
  auto bytes =
      read_regular_file(std::string(ZUVAN_SOURCE_DIR) + "/tests/fixtures/" + name, 1 << 20);
  if (!bytes.ok()) return std::move(bytes).take_error();
  return json::parse(*bytes);
}

}  // namespace zuvan::testing
