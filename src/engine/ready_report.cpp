#include "engine/ready_report.h"

#include <algorithm>
#include <cmath>

#include "core/build.h"
#include "core/json_record.h"
#include "core/numbers.h"
#include "core/platform_texts.h"

namespace zuvan {

namespace {

// A duration: the difference, never negative, to one decimal (halves away from zero).
double duration(double later, double earlier) {
  // Marks that come out of order give 0 rather than a negative step. Example: 1234.56 after 1200
  // gives 34.56, which times 10 is 345.6, rounds to 346 and reads 34.6.
  const double d = std::max(0.0, later - earlier);
  return numbers::round_half_away(d * 10) / 10;
}

}  // namespace

std::optional<StartupTiming> build_startup_timing(const TimingMarks& m) {
  // Without a first frame nothing is built, for either layout.
  if (!m.first_frame) return std::nullopt;
  const double ff = *m.first_frame;
  const double fl = m.file_loaded.value_or(ff);
  // A shown mark that is not a number is passed over.
  const double shown =
      m.window_shown && !std::isnan(*m.window_shown) ? std::max(ff, *m.window_shown) : ff;

  StartupTiming t;
  t.debug_build = kDebugBuild;
  // The launch layout counts from the process's creation when it is marked, else from run_started.
  if (m.launch_open) {
    const double run = m.run_started;
    const double pc = m.process_created.value_or(run);
    const double es = m.engine_started.value_or(run);
    const double os = m.open_started.value_or(es);
    t.kind = "launch";
    t.steps.push_back({platform_texts::kSystemStartsProgram, duration(run, pc)});
    // The engine started while the window was being built: the steps follow the engine from
    // the start of `run`, and the window's build is a stretch alongside them.
    const bool window_alongside = m.window_created && m.engine_started && *m.window_created > es;
    // If the window was created after the engine started, the engine's steps run straight from
    // run_started.
    if (window_alongside) {
      t.steps.push_back({"Playback engine started", duration(es, run)});
      t.steps.push_back({"Sound output and settings", duration(os, es)});
      t.alongside.push_back(
          {"Window and web view created (alongside the engine)", duration(*m.window_created, run)});
    } else if (m.window_created) {
      const double wc = *m.window_created;
      // The engine file may finish loading after the window is built. That wait becomes a step of
      // its own.
      const double el = m.engine_loaded ? std::max(wc, *m.engine_loaded) : wc;
      t.steps.push_back({"Window and web view created", duration(wc, run)});
      // 0.05 is the smallest gap that rounds to 0.1 at one decimal. Example: 0.04 becomes 0.4 and
      // rounds to 0, so it gets no step.
      if (el - wc >= 0.05) {
        t.steps.push_back({"Waiting for the engine file to load", duration(el, wc)});
      }
      t.steps.push_back({"Playback engine started", duration(es, el)});
      t.steps.push_back({"Sound output and settings", duration(os, es)});
    } else {
      // With no window mark, the window and engine set-up share one step up to the open.
      t.steps.push_back({"Window and playback engine set up", duration(os, run)});
    }
    t.steps.push_back({"File opened and read", duration(fl, os)});
    t.steps.push_back({"First frame decoded", duration(ff, fl)});
    if (shown > ff) t.steps.push_back({"Waiting for the window to appear", duration(shown, ff)});
    // The picture is on the screen only once the window has painted it and the display has
    // drawn it: a stopwatch stops there.
    const double on_screen = m.picture_shown && !std::isnan(*m.picture_shown)
                                 ? std::max(shown, *m.picture_shown)
                                 : shown;
    if (on_screen > shown) {
      t.steps.push_back({"Picture drawn on the screen", duration(on_screen, shown)});
    }
    if (m.engine_loaded) {
      t.alongside.push_back(
          {"Engine file loaded (alongside the window)", duration(*m.engine_loaded, run)});
    }
    if (m.page_built) {
      t.alongside.push_back({"Page's web view built (from start)", duration(*m.page_built, pc)});
    }
    if (m.controls_drawn) {
      t.alongside.push_back({"Controls drawn (from start)", duration(*m.controls_drawn, pc)});
    }
    // The picture may show before a key acts on it (keys typed meanwhile wait for the page).
    if (m.keys_taken) {
      t.alongside.push_back({"Keys act (from start)", duration(*m.keys_taken, pc)});
    }
    // The launch total runs from process creation to the picture on the screen, so it includes
    // every step.
    t.total_ms = duration(on_screen, pc);
    return t;
  }
  // A later open needs its own open-started mark.
  if (!m.open_started) return std::nullopt;
  const double os = *m.open_started;
  t.kind = "open";
  t.steps.push_back({"File opened and read", duration(fl, os)});
  t.steps.push_back({"First frame decoded", duration(ff, fl)});
  // This total covers any wait for the window, because shown is never before the first frame. It
  // does not cover the picture being drawn.
  t.total_ms = duration(std::max(shown, os), os);
  return t;
}

std::optional<double> resumed_position(std::optional<double> position, bool raw_stream) {
  // Example: 4.9 s gives none and 5.0 s gives 5.0. A raw stream never counts as resumed.
  if (raw_stream || !position || !std::isfinite(*position) || *position < 5.0) return std::nullopt;
  return position;
}

namespace {

using json::field;
using json::list_field;
using json::record_field;

constexpr json::RecordShape<TimingStep, 2> kTimingStepShape{"struct TimingStep",
                                                            {{
                                                                field<&TimingStep::label>("label"),
                                                                field<&TimingStep::ms>("ms"),
                                                            }}};

constexpr json::RecordShape<StartupTiming, 5> kStartupTimingShape{
    "struct StartupTiming",
    {{
        field<&StartupTiming::kind>("kind"),
        field<&StartupTiming::total_ms>("totalMs"),
        list_field<&StartupTiming::steps, kTimingStepShape>("steps"),
        list_field<&StartupTiming::alongside, kTimingStepShape>("alongside"),
        field<&StartupTiming::debug_build>("debugBuild"),
    }}};

constexpr json::RecordShape<ReadyReport, 3> kReadyReportShape{
    "struct ReadyReport",
    {{
        field<&ReadyReport::path>("path"),
        field<&ReadyReport::resumed_from>("resumedFrom"),
        record_field<&ReadyReport::timing, kStartupTimingShape>("timing"),
    }}};

}  // namespace

void write_ready_report(json::Writer& out, const ReadyReport& r) {
  json::write_record(out, r, kReadyReportShape);
}

// The order is the report first, then the timing record and its step record.
std::vector<json::RecordKeys> ready_report_record_keys() {
  return {json::keys_of(kReadyReportShape), json::keys_of(kStartupTimingShape),
          json::keys_of(kTimingStepShape)};
}

}  // namespace zuvan
