// The payload of "player://ready": the file an open is showing, where it resumed, and how
// long start-up or the open took, built from the timing marks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/json_writer.h"

namespace zuvan {

// Start-up and open time marks, milliseconds since 1970 (see now_ms).
struct TimingMarks {
  std::optional<double> process_created;
  std::optional<double> engine_loaded;
  std::optional<double> window_created;
  std::optional<double> engine_started;
  std::optional<double> window_shown;
  // The page's web view built (its web process started); the page then loads.
  std::optional<double> page_built;
  std::optional<double> controls_drawn;
  std::optional<double> open_started;
  std::optional<double> file_loaded;
  std::optional<double> first_frame;
  // The start-up file's first picture on the screen (the window program): painted, and the
  // display has drawn it.
  std::optional<double> picture_shown;
  // The window's page took the keys: from then on a key acts (keys typed before it were held
  // and handed to it then).
  std::optional<double> keys_taken;
  double run_started = 0;
  bool launch_open = false;  // the current open is the start-up file's
};

struct TimingStep {
  std::string label;
  double ms = 0;

  bool operator==(const TimingStep&) const = default;
};

struct StartupTiming {
  std::string kind;  // "launch" or "open"
  double total_ms = 0;
  std::vector<TimingStep> steps;
  std::vector<TimingStep> alongside;
  bool debug_build = false;

  bool operator==(const StartupTiming&) const = default;
};

struct ReadyReport {
  std::optional<std::string> path;
  std::optional<double> resumed_from;
  std::optional<StartupTiming> timing;

  bool operator==(const ReadyReport&) const = default;
};

// The timing of the open whose first frame has been shown; none without a first-frame mark,
// or when the open is neither the start-up open nor has an open-started mark.
std::optional<StartupTiming> build_startup_timing(const TimingMarks& marks);

// The position at the first frame counts as resumed when it is finite and at least 5 s, and
// the file is not a raw stream.
std::optional<double> resumed_position(std::optional<double> position, bool raw_stream);

void write_ready_report(json::Writer& out, const ReadyReport& report);

// The keys of ReadyReport, StartupTiming and TimingStep, for the native side's report.
std::vector<json::RecordKeys> ready_report_record_keys();

}  // namespace zuvan
