// The readers of outside input that the fuzz driver throws mutated bytes at. A target reads
// one input and checks what it read; it gives false when the input got past the first layer
// (valid JSON, say), which makes it worth mutating further, and throws on a broken promise.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zuvan::fuzz {

// A promise of a reader that an input broke.
struct Finding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Target {
  std::string_view name;
  // Reads the input; true when it went deep enough to keep as a starting point.
  bool (*run)(std::string_view input);
  // Tokens the mutator splices in.
  std::vector<std::string_view> dictionary;
};

const std::vector<Target>& targets();

}  // namespace zuvan::fuzz
