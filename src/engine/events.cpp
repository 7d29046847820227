#include "engine/events.h"

#include "shell/app_handle.h"

namespace zuvan {

void emit_prop(AppHandle& app, std::string_view name, const json::Value& value) {
  json::Writer out;
  out.begin_object();
  out.key("name");
  out.string(name);
  out.key("value");
  out.value(value);
  out.end_object();
  app.emit(events::kProp, out.take());
}

void write_playback_error(json::Writer& out, const PlaybackError& e) {
  out.begin_object();
  out.key("path");
  out.optional_string(e.path);
  out.key("message");
  out.string(e.message);
  out.key("detail");
  out.string(e.detail);
  out.end_object();
}

void emit_error(AppHandle& app, const PlaybackError& e) {
  json::Writer out;
  write_playback_error(out, e);
  app.emit(events::kError, out.take());
}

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
