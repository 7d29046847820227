#include "commands/command_call.h"

#include "core/json_record.h"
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
  return lookup(call_.app->states().edit, "state", call_.name);
}

std::string invalid_args_text(std::string_view command, std::string_view key,
                              std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(message);
}

Error CommandCall::invalid_args(std::string_view key, std::string_view message) const {
  return error(invalid_args_text(call_.name, key, message));
}

Result<const json::Value*> CommandCall::value(std::string_view key) const {
  const json::Value* found = nullptr;
  if (call_.args.kind() == json::Kind::Object) {
    for (const auto& [k, v] : call_.args.members()) {
      if (k != key) continue;
      if (found != nullptr) return invalid_args(key, json::duplicate_field(key).text);
      found = &v;
    }
  }
  if (found == nullptr) {
    return invalid_args(key, "command " + call_.name + " missing required key " + std::string(key));
  }
  return found;
}

namespace {

// Reads the argument under `key` with `read`, wrapping the reader's message.
template <class T, class Read>
Result<T> read_arg(const CommandCall& call, std::string_view key, Read read) {
  ZUVAN_TAKE(v, call.value(key));
  auto result = read(*v);
  if (!result) return call.invalid_args(key, result.error());
  return std::move(result).value();
}

}  // namespace

Result<std::string> CommandCall::string(std::string_view key) const {
  return read_arg<std::string>(*this, key, json::read_string);
}

Result<bool> CommandCall::boolean(std::string_view key) const {
  return read_arg<bool>(*this, key, json::read_bool);
}

Result<std::int32_t> CommandCall::i32(std::string_view key) const {
  return read_arg<std::int32_t>(*this, key, json::read_i32);
}

Result<std::vector<std::string>> CommandCall::string_list(std::string_view key) const {
  return read_arg<std::vector<std::string>>(
      *this, key, [](const json::Value& v) -> Result<std::vector<std::string>> {
        if (v.kind() != json::Kind::Array) return json::invalid_type(v, "a sequence");
        std::vector<std::string> texts;
        for (const auto& item : v.items()) {
          ZUVAN_TAKE(text, json::read_string(item));
          texts.push_back(std::move(text));
        }
        return texts;
      });
}

Result<std::optional<double>> CommandCall::optional_number(std::string_view key) const {
  auto v = value(key);
  if (!v) return std::optional<double>();  // a missing key counts as null
  if ((*v)->is_null()) return std::optional<double>();
  auto number = json::read_f64(**v);
  if (!number) return invalid_args(key, number.error());
  return std::optional<double>(*number);
}

}  // namespace zuvan
