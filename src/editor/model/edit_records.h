// The records the page and the editor exchange about a save: the request with its kind,
// container choice, marked stretches and clip options, and the progress and result event of
// the running job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvan {

// What a save makes. The order is the order of the names in the readers' error texts.
enum class ExportKind : std::uint8_t { Video, Audio, Split, Join, Gif, Clip };

// The container of the result: the source's kind of container, MP4 or Matroska.
enum class ExportFormat : std::uint8_t { Same, Mp4, Mkv };

// One marked stretch: taken out, the only stretches kept, or silenced.
enum class EditOpType : std::uint8_t { Remove, Keep, Mute };

struct EditOp {
  EditOpType type = EditOpType::Remove;
  double from = 0;  // seconds of the source
  double to = 0;
};

// The stretch and settings of a GIF or a short clip.
struct ClipOptions {
  double from = 0;
  double to = 0;
  std::uint32_t width = 0;  // pixels of the result
  std::uint32_t fps = 12;
  bool sound = true;
};

// One save as the page asks for it. A stream index is the `index` of one of the source's
// streams as the probe reports it.
struct ExportRequest {
  std::string path;
  ExportKind kind = ExportKind::Video;
  std::vector<EditOp> ops;
  std::optional<std::vector<std::uint64_t>> audio;  // none keeps every audio stream
  std::optional<std::vector<std::uint64_t>> subs;   // none keeps every subtitle stream
  std::vector<std::string> add_subs;
  ExportFormat format = ExportFormat::Same;
  std::int32_t rotate = 0;
  std::optional<std::uint64_t> audio_stream;
  std::vector<double> split_at;
  std::optional<double> split_every;
  std::vector<std::string> join;
  std::optional<ClipOptions> clip;
};

// What a finished save wrote and what the user should know about it.
struct EditResult {
  std::vector<std::string> outputs;  // full paths
  std::vector<std::string> notes;
};

enum class EditJobState : std::uint8_t { Running, Done, Failed, Cancelled };

// The payload of "player://edit".
struct EditEvent {
  EditJobState state = EditJobState::Running;
  ExportKind kind = ExportKind::Video;
  double progress = 0;               // 0 to 1, or -1 while the length can't be known
  std::optional<EditResult> result;  // only when done
  std::optional<std::string> error;  // only when failed
};

std::string_view export_kind_name(ExportKind kind);
std::string_view export_format_name(ExportFormat format);
std::string_view edit_op_name(EditOpType type);
std::string_view edit_job_state_name(EditJobState state);

}  // namespace zuvan
