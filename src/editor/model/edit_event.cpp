/*
 * Turns an EditEvent into JSON by describing each record as a constant shape of named fields and
 * handing it to the shared record writer. The result is written through its own shape, nested in
 * the event's. The same two shapes also give the key lists, so the reported keys and the written
 * JSON come from one description.
 */
#include "editor/model/edit_event.h"

#include "core/json_record.h"

namespace zuvan {

namespace {

using json::custom_field;
using json::field;
using json::record_field;
using json::when_present;

// An enumeration written as its name.
template <auto Name, class E>
void write_name(json::Writer& out, const E& value) {
  // The enumeration goes out as the JSON string that `Name` returns for it, not as its number.
  out.string(Name(value));
}

constexpr json::RecordShape<EditResult, 2> kEditResultShape{
    "struct EditResult",
    {{
        custom_field<&EditResult::outputs, nullptr, json::write_texts>("outputs"),
        custom_field<&EditResult::notes, nullptr, json::write_texts>("notes"),
    }}};

constexpr json::RecordShape<EditEvent, 5> kEditEventShape{
    "struct EditEvent",
    {{
        custom_field<&EditEvent::state, nullptr, write_name<edit_job_state_name, EditJobState>>(
            "state"),
        custom_field<&EditEvent::kind, nullptr, write_name<export_kind_name, ExportKind>>("kind"),
        field<&EditEvent::progress>("progress"),
        when_present<&EditEvent::result>(
            record_field<&EditEvent::result, kEditResultShape>("result")),
        when_present<&EditEvent::error>(field<&EditEvent::error>("error")),
    }}};

}  // namespace

std::string edit_event_json(const EditEvent& event) {
  json::Writer out;
  json::write_record(out, event, kEditEventShape);
  return out.take();
}

// Both lists are taken from the same constants that edit_event_json writes with, so a field added
// to a shape shows up in both.
std::vector<json::RecordKeys> edit_event_record_keys() {
  return {json::keys_of(kEditEventShape), json::keys_of(kEditResultShape)};
}

}  // namespace zuvan
