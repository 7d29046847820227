#include "editor/model/edit_event.h"

#include "core/json_writer.h"

namespace zuvan {

namespace {

void write_texts(json::Writer& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const auto& t : texts)
    out.string(t);
  out.end_array();
}

}  // namespace

std::string edit_event_json(const EditEvent& event) {
  json::Writer out;
  out.begin_object();
  out.key("state");
  out.string(edit_job_state_name(event.state));
  out.key("kind");
  out.string(export_kind_name(event.kind));
  out.key("progress");
  out.number(event.progress);
  if (event.result) {
    out.key("result");
    out.begin_object();
    out.key("outputs");
    write_texts(out, event.result->outputs);
    out.key("notes");
    write_texts(out, event.result->notes);
    out.end_object();
  }
  if (event.error) {
    out.key("error");
    out.string(*event.error);
  }
  out.end_object();
  return out.take();
}

}  // namespace zuvan
