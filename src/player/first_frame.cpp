#include "player/first_frame.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/json_writer.h"
#include "engine/engine_calls.h"
#include "engine/events.h"
#include "engine/player_state.h"
#include "engine/property_names.h"
#include "engine/ready_report.h"
#include "player/audio_choice.h"
#include "player/player_start.h"
#include "shell/app_handle.h"

namespace zuvan {

void report_first_frame(PlayerState& state, AppHandle& app) {
  const double now = now_ms();
  if (state.audio_list_pending.exchange(false)) observe_audio_devices(state);
  const bool raw = state.raw.with([](const std::optional<RawStream>& r) { return r.has_value(); });
  std::optional<double> position;
  if (!raw && state.engine) {
    position = engine_get_property_number(*state.engine, property::kTimePos);
  }
  state.marks.with([&](TimingMarks& m) {
    m.first_frame = now;
    if (!m.file_loaded) m.file_loaded = now;
  });
  reveal_main_window(state, app);

  ReadyReport report;
  report.resumed_from = resumed_position(position, raw);
  state.opening.with([&](const std::optional<std::string>& opening) {
    report.path = opening;
    report.timing = state.marks.with([](const TimingMarks& m) { return build_startup_timing(m); });
  });
  state.last_ready.set(report);
  json::Writer out;
  write_ready_report(out, report);
  // For measurements: ZUVAN_READY_LOG names a file that receives every ready report.
  static const char* ready_log = std::getenv("ZUVAN_READY_LOG");
  if (ready_log != nullptr) {
    if (std::FILE* f = std::fopen(ready_log, "a")) {
      std::fprintf(f, "%s\n", out.text().c_str());
      std::fclose(f);
    }
  }
  app.emit(events::kReady, out.take());
}

}  // namespace zuvan
