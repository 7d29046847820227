#include "bridge/protocol_report.h"

#include <span>
#include <string_view>

#include "bridge/shell_builtins.h"
#include "commands/dispatcher.h"
#include "core/json_writer.h"
#include "engine/events.h"
#include "engine/property_names.h"
#include "player/command_allow_list.h"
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
  out.key("settingsRanges");
  write_settings_ranges(out);
  out.end_object();
  return out.take();
}

}  // namespace zuvan::bridge
