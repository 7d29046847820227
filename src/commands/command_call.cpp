/*
 * Gives CommandCall its state getters and its argument reader: each getter copies its slot from
 * the app's managed states through lookup, which fails with a text naming the field and command
 * when the slot is empty, and args reads the call's arguments against its row's keys and kinds.
 */
#include "commands/command_call.h"

#include "shell/app_handle.h"

namespace zuvan {

namespace {

template <class T>
Result<std::shared_ptr<T>> lookup(const Guarded<std::shared_ptr<T>>& slot, const char* field,
                                  const std::string& command) {
  auto state = slot.copy();
  if (!state) {
    return error("state not managed for field `" + std::string(field) + "` on command `" + command +
                 "`. You must call `.manage()` before using this command");
  }
  return state;
}

}  // namespace

Result<std::shared_ptr<PlayerState>> CommandCall::player() const {
  return lookup(call_.app->states().player, "player", call_.name);
}

Result<std::shared_ptr<MiniState>> CommandCall::mini() const {
  return lookup(call_.app->states().mini, "mini", call_.name);
}

Result<std::shared_ptr<EditState>> CommandCall::edit_state() const {
  // The error text names this field `state`.
  return lookup(call_.app->states().edit, "state", call_.name);
}

Result<Args> CommandCall::args() const {
  return read_args(call_.name, call_.args, args_);
}

}  // namespace zuvan
