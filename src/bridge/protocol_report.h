// What the native side offers the page, for the page's tests to check their own lists against:
// the command names and each command's arguments (keys and kinds), the event names (the
// player's and the window's), the window's built-ins with their arguments, the engine properties
// the page may read or change (the kinds of their values and what it may do with them) and the
// settings' ranges and choice lists.
#pragma once

#include <string>

namespace zuvan::bridge {

// {"commands":[...],"commandArgs":{name:{key:kind,...},...},"events":[...],"shellEvents":[...],
// "shellBuiltins":{name:{key:kind,...},...},"properties":{name:{"kind":kind,"uses":[...]},...},
// "engineCommands":{verb:{"args":"none"|"seek"|"property"|"property value","modes":[...],
// "properties":[...]},...},"resizeDirections":[...],"dragDropTypes":[...],
// "records":{name:[key,...],...},"settingsRanges":{...}}, compact.
std::string protocol_report_json();

}  // namespace zuvan::bridge
