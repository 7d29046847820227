#include "bridge/protocol_report.h"

#include <span>
#include <string_view>

#include "commands/dispatcher.h"
#include "core/json_writer.h"
#include "engine/events.h"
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

}  // namespace

std::string protocol_report_json() {
  json::Writer out;
  out.begin_object();
  write_names(out, "commands", kCommandNames);
  write_names(out, "events", events::kAll);
  write_names(out, "shellEvents", shell_events::kAll);
  out.key("settingsRanges");
  write_settings_ranges(out);
  out.end_object();
  return out.take();
}

}  // namespace zuvan::bridge
