// One call of a page command as its body sees it: the managed states and the arguments it
// takes (read as its row in the command table names them), each with the bridge's error texts,
// and the single answer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "commands/command_args.h"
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

// Takes what a body needs from its call; each getter fails with the text the page receives.
class CommandCall {
 public:
  CommandCall(const Call& call, std::span<const ArgSpec> args, std::uint64_t arrival = 0)
      : call_(call), args_(args), arrival_(arrival) {}

  const std::string& command() const { return call_.name; }
  // The call's place in the order the calls came in (counted from 1 by the dispatcher; 0 for a
  // body run without it).
  std::uint64_t arrival() const { return arrival_; }
  const std::shared_ptr<AppHandle>& app() const { return call_.app; }

  Result<std::shared_ptr<PlayerState>> player() const;
  Result<std::shared_ptr<MiniState>> mini() const;
  Result<std::shared_ptr<EditState>> edit_state() const;

  // The arguments of the command's row, read in its order (read_args).
  Result<Args> args() const;

 private:
  const Call& call_;
  std::span<const ArgSpec> args_;
  std::uint64_t arrival_ = 0;
};

}  // namespace zuvan
