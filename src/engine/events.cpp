/*
 * Builds the JSON payloads of the engine side's page events and emits them through the AppHandle.
 * Each payload is written by a record shape that names its fields in order, and the same shapes
 * give the key lists for the protocol's report. It also turns the engine's end-of-file error text
 * into a message for the user.
 */
#include "engine/events.h"

#include "shell/app_handle.h"

namespace zuvan {

namespace {

using json::custom_field;
using json::field;

// "player://prop": a property's name and its new value as the page reads it.
struct PropChange {
  std::string_view name;
  // Points at the caller's value rather than holding a copy, so it must stay alive and non-null
  // until the record has been written; emit_prop takes it from a reference, so it is.
  const json::Value* value;
};

void write_name(json::Writer& out, std::string_view name) {
  out.string(name);
}
void write_value(json::Writer& out, const json::Value* value) {
  out.value(*value);
}

// Each field is written by the function given last: the name as a JSON string, the value as the
// stored JSON value itself.
constexpr json::RecordShape<PropChange, 2> kPropChangeShape{
    "struct PropChange",
    {{
        custom_field<&PropChange::name, nullptr, write_name>("name"),
        custom_field<&PropChange::value, nullptr, write_value>("value"),
    }}};

constexpr json::RecordShape<PlaybackError, 3> kPlaybackErrorShape{
    "struct PlaybackError",
    {{
        field<&PlaybackError::path>("path"),
        field<&PlaybackError::message>("message"),
        field<&PlaybackError::detail>("detail"),
    }}};

constexpr json::RecordShape<CommandError, 2> kCommandErrorShape{
    "struct CommandError",
    {{
        field<&CommandError::command>("command"),
        field<&CommandError::message>("message"),
    }}};

}  // namespace

// The record is written into a local writer and its text handed to the page, e.g. name "pause"
// with value true gives a record with the keys "name" and "value".
void emit_prop(AppHandle& app, std::string_view name, const json::Value& value) {
  json::Writer out;
  json::write_record(out, PropChange{name, &value}, kPropChangeShape);
  app.emit(events::kProp, out.take());
}

void write_playback_error(json::Writer& out, const PlaybackError& e) {
  json::write_record(out, e, kPlaybackErrorShape);
}

void emit_error(AppHandle& app, const PlaybackError& e) {
  json::Writer out;
  write_playback_error(out, e);
  app.emit(events::kError, out.take());
}

void emit_command_error(AppHandle& app, const CommandError& e) {
  json::Writer out;
  json::write_record(out, e, kCommandErrorShape);
  app.emit(events::kCommandError, out.take());
}

// The order follows the three shapes above; a new payload shape needs adding here too, or the
// report leaves it out.
std::vector<json::RecordKeys> event_record_keys() {
  return {json::keys_of(kPropChangeShape), json::keys_of(kPlaybackErrorShape),
          json::keys_of(kCommandErrorShape)};
}

// Texts are matched exactly; any other text, e.g. "foo", falls through to "The file couldn't be
// played (foo)."
std::string end_file_message(std::string_view engine_text) {
  if (engine_text == "loading failed") {
    return "The file couldn't be opened. It may be damaged, still downloading, or locked by "
           "another program.";
  }
  if (engine_text == "unrecognized file format") {
    return "This file's format isn't recognised. It may be damaged, or it may not be a video "
           "file.";
  }
  if (engine_text == "no audio or video data played") {
    return "The file has no audio or video that can be played.";
  }
  if (engine_text == "video output initialization failed") {
    return "The video display couldn't be started. Updating the graphics driver may help.";
  }
  if (engine_text == "audio output initialization failed") {
    return "The sound device couldn't be started. Check that speakers or headphones are "
           "connected.";
  }
  return "The file couldn't be played (" + std::string(engine_text) + ").";
}

}  // namespace zuvan
