#include "bridge/protocol_report.h"

#include <span>
#include <string_view>
#include <vector>

#include "bridge/shell_builtins.h"
#include "bridge/shell_event_records.h"
#include "commands/audio_commands.h"
#include "commands/command_args.h"
#include "commands/dispatcher.h"
#include "commands/snapshot.h"
#include "core/json_writer.h"
#include "editor/model/edit_event.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/model/request_reader.h"
#include "engine/audio_outputs.h"
#include "engine/events.h"
#include "engine/property_names.h"
#include "engine/ready_report.h"
#include "player/command_allow_list.h"
#include "player/neighbors.h"
#include "raw/raw_info.h"
#include "settings/settings.h"
#include "shell/shell_events.h"

namespace zuvan::bridge {

namespace {

void write_names(json::Writer& out, std::string_view key, std::span<const std::string_view> names) {
  out.key(key);
  out.begin_array();
  for (std::string_view name : names)
    out.string(name);
  out.end_array();
}

// {"path":"text",...}: a call's arguments, key and kind.
void write_args(json::Writer& out, std::span<const ArgSpec> args) {
  out.begin_object();
  for (const ArgSpec& arg : args) {
    out.key(arg.key);
    out.string(arg_kind_name(arg.kind));
  }
  out.end_object();
}

// {"open_file":{"path":"text"},...}: every command's arguments, by name.
void write_command_args(json::Writer& out) {
  out.key("commandArgs");
  out.begin_object();
  for (std::string_view name : kCommandNames) {
    out.key(name);
    write_args(out, command_args(name));
  }
  out.end_object();
}

// {"shell:window_set_title":{"title":"text"},...}: every built-in of the window with its
// arguments, by name.
void write_shell_builtins(json::Writer& out) {
  out.key("shellBuiltins");
  out.begin_object();
  for (const BuiltinRow& row : kShellBuiltins) {
    out.key(row.name);
    write_args(out, row.args.view());
  }
  out.end_object();
}

// {"pause":{"kind":"flag","uses":["read","set","cycle"]},...}: every property the page may read
// or change, with the kind of its values and what it may do with it.
void write_properties(json::Writer& out) {
  out.key("properties");
  out.begin_object();
  for (const PropertyRow& row : kPropertyRows) {
    if (row.page == 0) continue;
    out.key(row.name);
    out.begin_object();
    out.key("kind");
    out.string(property_kind_name(row.kind));
    out.key("uses");
    out.begin_array();
    for (std::size_t bit = 0; bit < kPageUseNames.size(); ++bit) {
      if ((row.page & (1u << bit)) != 0) out.string(kPageUseNames[bit]);
    }
    out.end_array();
    out.end_object();
  }
  out.end_object();
}

// The report's name for what follows a verb.
std::string_view verb_args_name(VerbArgs args) {
  switch (args) {
    case VerbArgs::None:
      return "none";
    case VerbArgs::Seek:
      return "seek";
    case VerbArgs::Property:
      return "property";
    case VerbArgs::PropertyValue:
      return "property value";
  }
  return "none";
}

// {"seek":{"args":"seek","modes":[...]},"set":{"args":"property value","properties":[...]},...}:
// every engine command the page may send, with the seek modes or the properties it takes.
void write_engine_commands(json::Writer& out) {
  out.key("engineCommands");
  out.begin_object();
  for (const EngineVerbRow& verb : kEngineVerbs) {
    out.key(verb.name);
    out.begin_object();
    out.key("args");
    out.string(verb_args_name(verb.args));
    if (verb.args == VerbArgs::Seek) write_names(out, "modes", kSeekModes);
    if (verb.args == VerbArgs::Property || verb.args == VerbArgs::PropertyValue) {
      out.key("properties");
      out.begin_array();
      for (const PropertyRow& row : kPropertyRows) {
        if ((row.page & verb.use) != 0) out.string(row.name);
      }
      out.end_array();
    }
    out.end_object();
  }
  out.end_object();
}

// {"Settings":["skip",...],...}: the keys of every record with a field table that crosses to
// the page (answers, the player's and the window's events, and the records it sends), by the
// record's name.
void write_records(json::Writer& out) {
  std::vector<json::RecordKeys> records;
  for (auto part : {settings_record_keys(), snapshot_record_keys(), ready_report_record_keys(),
                    raw_info_record_keys(), neighbors_record_keys(), audio_devices_record_keys(),
                    audio_device_record_keys(), media_info_record_keys(), edit_plan_record_keys(),
                    edit_event_record_keys(), export_request_record_keys(),
                    dialog_filter_record_keys(), event_record_keys(), shell_event_record_keys()}) {
    records.insert(records.end(), part.begin(), part.end());
  }
  out.key("records");
  out.begin_object();
  for (const json::RecordKeys& record : records)
    write_names(out, record.name, record.keys);
  out.end_object();
}

}  // namespace

std::string protocol_report_json() {
  json::Writer out;
  out.begin_object();
  write_names(out, "commands", kCommandNames);
  write_command_args(out);
  write_names(out, "events", events::kAll);
  write_names(out, "shellEvents", shell_events::kAll);
  write_shell_builtins(out);
  write_properties(out);
  write_engine_commands(out);
  write_names(out, "resizeDirections", kResizeDirections);
  write_names(out, "dragDropTypes", shell_events::kDragDropTypes);
  write_records(out);
  out.key("settingsRanges");
  write_settings_ranges(out);
  out.end_object();
  return out.take();
}

}  // namespace zuvan::bridge
