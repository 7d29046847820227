// One call of a page command as its body sees it: the managed states and the arguments it
// takes, each with the bridge's error texts, and the single answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"
#include "core/result.h"

namespace zuvan {

class AppHandle;
class PlayerState;
struct EditState;
struct MiniState;

// Success: the compact JSON text of the result ("null" for none). Failure: the error text.
using Answer = Result<std::string>;

struct Call {
  std::string name;
  json::Value args;  // an object of camelCase keys
  std::shared_ptr<AppHandle> app;
  std::function<void(Answer)> reply;  // called exactly once
};

// "invalid args `{key}` for command `{command}`: {message}", the text of an argument that a
// command cannot take.
std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view message);

// Takes what a body needs from its call; each getter fails with the text the page receives.
class CommandCall {
 public:
  explicit CommandCall(const Call& call) : call_(call) {}

  const std::string& command() const { return call_.name; }
  const std::shared_ptr<AppHandle>& app() const { return call_.app; }

  Result<std::shared_ptr<PlayerState>> player() const;
  Result<std::shared_ptr<MiniState>> mini() const;
  Result<std::shared_ptr<EditState>> edit_state() const;

  // The argument's value under its key; fails when the key is missing (or given twice).
  Result<const json::Value*> value(std::string_view key) const;
  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::int32_t> i32(std::string_view key) const;
  Result<std::vector<std::string>> string_list(std::string_view key) const;
  // A number or null; a missing key counts as null.
  Result<std::optional<double>> optional_number(std::string_view key) const;

  // "invalid args `{key}` for command `{command}`: {message}".
  Error invalid_args(std::string_view key, std::string_view message) const;

 private:
  const Call& call_;
};

}  // namespace zuvan
