#include "commands/edit_commands.h"

#include "core/json_writer.h"
#include "editor/jobs/export_intake.h"
#include "editor/model/request_reader.h"
#include "editor/run/edit_queries.h"

namespace zuvan {

namespace {

// The argument under `key` read by an editor reader, its errors wrapped as the bridge does.
template <class Read>
auto editor_arg(CommandCall& c, std::string_view key, Read read)
    -> Result<std::decay_t<decltype(read(std::declval<const json::Value&>()).value())>> {
  ZUVAN_TAKE(v, c.value(key));
  auto result = read(*v);
  if (!result) return c.invalid_args(key, result.error());
  return std::move(result).value();
}

// The compact JSON of a record, written by `write`.
template <class T>
std::string compact(void (*write)(json::Writer&, const T&), const T& record) {
  json::Writer out;
  write(out, record);
  return out.take();
}

}  // namespace

Answer edit_info(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(path, c.string("path"));
  ZUVAN_TAKE(info, zuvan::edit_info(*state, path));
  return compact(write_media_info, info);
}

Answer edit_plan(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(path, c.string("path"));
  ZUVAN_TAKE(ops, editor_arg(c, "ops", [](const json::Value& v) {
               return read_edit_ops(v, json::Form::Argument);
             }));
  ZUVAN_TAKE(sound_only, c.boolean("soundOnly"));
  ZUVAN_TAKE(plan, zuvan::edit_plan(*state, path, ops, sound_only));
  return compact(write_edit_plan, plan);
}

Answer edit_join_check(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(paths, c.string_list("paths"));
  ZUVAN_TAKE(reason, zuvan::edit_join_check(*state, paths));
  return reason ? json::to_string_literal(*reason) : std::string("null");
}

Answer edit_export(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  ZUVAN_TAKE(player, c.player());
  ZUVAN_TAKE(request, editor_arg(c, "request", [](const json::Value& v) {
               return read_export_request(v, json::Form::Argument);
             }));
  ZUVAN_CHECK(start_export(c.app(), *state, player, std::move(request)));
  return std::string("null");
}

Answer edit_cancel(CommandCall& c) {
  ZUVAN_TAKE(state, c.edit_state());
  cancel_export(*state);
  return std::string("null");
}

}  // namespace zuvan
