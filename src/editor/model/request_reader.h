// Reading the editor's requests from the page's JSON: the save request and the field
// readers it is built from. Each reader gives the value or the first error found, in the
// record decoder's texts ("missing field `kind`", "unknown variant `GIF`, expected one of …").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/json_record.h"
#include "core/json_value.h"
#include "core/result.h"
#include "editor/model/edit_records.h"

namespace zuvan {

// The request of a save, as an object (any key order, unknown keys skipped) or as an array
// of its thirteen fields in order.
Result<ExportRequest> read_export_request(const json::Value& v, json::Form form);

// A name ("gif"), or an object whose one key is the name and whose value is null.
Result<ExportKind> read_export_kind(const json::Value& v);
Result<ExportFormat> read_export_format(const json::Value& v);

// One marked stretch: an object tagged by its "type" member (which may stand anywhere), or
// an array of the tag, `from` and `to`.
Result<EditOp> read_edit_op(const json::Value& v, json::Form form);
Result<std::vector<EditOp>> read_edit_ops(const json::Value& v, json::Form form);

// A stream index: a JSON integer of 0 or more.
Result<std::uint64_t> read_stream_index(const json::Value& v);
// A list of stream indexes, or null for none.
Result<std::optional<std::vector<std::uint64_t>>> read_index_list(const json::Value& v);
Result<std::vector<double>> read_split_points(const json::Value& v);
// The clip options, or null for none.
Result<std::optional<ClipOptions>> read_clip_options(const json::Value& v, json::Form form);

// The keys of ExportRequest, ClipOptions and EditOp (its "type" first), for the native side's
// report.
std::vector<json::RecordKeys> export_request_record_keys();

}  // namespace zuvan
