// zuvan-headless: the player's native side without a window, driven by JSON lines.
//
// It starts as the program does (settings from the data folder, the engine loader, the
// player start with the file named on the command line) with the headless shell and an
// engine without video or sound output. Each line of standard input is a command:
//   {"id":N,"cmd":"name","args":{...}}
// answered by one line {"id":N,"ok":ANSWER} or {"id":N,"err":"text"} (a line of more than
// 8 MiB or 200,000 values is refused, headless/request_lines.h). Every event is printed
// as {"event":"player://...","payload":...}, one JSON value per line, in the order emitted.
// Lines are queued and written by one thread, so a reader that stops reading stalls nothing
// else; at the end the program waits a few seconds at most for them to be read.
// The end of standard input, like SIGTERM, SIGINT, SIGHUP or SIGQUIT, is the window's close
// request: a running edit job is stopped, the position is saved, the engine quits, and the
// program exits with 0 (1 when the quit did not finish).
//
// `zuvan-headless --report` prints one line instead, what the native side offers the page (the
// command names and their arguments' keys and kinds, the event names, the window's built-ins
// with their arguments, the engine properties the page may read or change, the settings' ranges
// and choice lists), and exits with 0 without starting anything.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "app/large_blocks.h"
#include "app/quit.h"
#include "app/start_file.h"
#include "app/termination_signals.h"
#include "bridge/protocol_report.h"
#include "commands/mini_state.h"
#include "core/clock.h"
#include "editor/edit_state.h"
#include "editor/jobs/work_records.h"
#include "engine/engine_options.h"
#include "engine/player_state.h"
#include "headless/headless_shell.h"
#include "headless/request_lines.h"
#include "headless/stdout_lines.h"
#include "player/player_start.h"
#include "settings/data_dir.h"
#include "settings/settings.h"

namespace {

using namespace zuvan;

// How long the end waits for a reader to take the last lines.
constexpr auto kLastLinesWait = std::chrono::seconds(3);

// The window's close request: a running edit job is stopped, the position is saved, the
// engine quits, and the process ends with the code the quit asks for. The end of input and a
// termination signal may both come; the request is made once and both wait for its end.
[[noreturn]] void close_and_exit(const std::shared_ptr<HeadlessApp>& app) {
  // From now on the output takes every line without waiting: the quit's last events must not
  // wait for a reader that may have stopped reading.
  stdout_lines().close();
  static std::once_flag once;
  bool quitting = false;
  std::call_once(once, [&] { quitting = handle_close_request(app); });
  auto player = app->states().player.copy();
  int code = 0;
  if (quitting || (player && player->quitting)) {
    // The quit ends within its own bound even with a stuck engine; one that does not is
    // reported.
    const auto asked = app->wait_for_exit(std::chrono::seconds(10));
    if (!asked) std::fprintf(stderr, "the quit did not finish\n");
    code = asked.value_or(1);
  }
  end_program_threads(*app);
  (void)stdout_lines().finish(kLastLinesWait);
  ::_exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zuvan;
  // The start of the program and of its own code: the launch's ready report counts from them,
  // as the windowed program's does.
  const double run_started = now_ms();
  const auto process_created = program_started_ms();
  give_large_blocks_back();
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 2 && args[1] == "--report") {
    std::fputs((bridge::protocol_report_json() + "\n").c_str(), stdout);
    return 0;
  }
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  const auto start_file = file_from_args(args, ec ? std::filesystem::path() : cwd);

  const auto dir = data_dir();
  remove_stale_save_files(dir);
  keep_work_folder_records(dir);
  // Before any command is read: once the program answers, what killed runs left is gone.
  (void)remove_abandoned_work_folders(dir);
  Settings settings = load_settings(dir);
  sanitize_settings(settings);

  auto loader = spawn_joinable<EngineLoadResult>(
      [dir, settings] { return create_player_engine(dir, settings, headless_engine_profile()); });
  if (!loader) {
    std::fprintf(stderr, "%s\n", loader.error().c_str());
    return 101;
  }

  auto app = std::make_shared<HeadlessApp>(json_lines_sink());
  app->states().mini.set(std::make_shared<MiniState>());
  app->states().edit.set(std::make_shared<EditState>());

  auto loaded = loader->join();
  EngineLoadResult result = loaded ? std::move(loaded).value() : EngineLoadResult{};
  if (!loaded) result.engine = error("the engine loader crashed");
  auto state = new_player_state(std::move(result.engine), result.warnings, dir, settings);
  store_startup_handles(*state, result.audio_status, std::nullopt);
  state->marks.with([&](TimingMarks& m) {
    m.process_created = process_created;
    m.run_started = run_started;
    m.engine_loaded = result.loaded_at;
  });
  app->states().player.set(state);
  if (Status s = state->threads.start("player-start",
                                      [app, start_file, state](std::stop_token) {
                                        start_player(nullptr, true, app, start_file, state);
                                      });
      !s) {
    std::fprintf(stderr, "%s\n", s.error().c_str());
    return 101;
  }

  // A termination signal is the window's close request, as the end of input is.
  if (Status s = watch_termination_signals(app->threads(), [app] { close_and_exit(app); }); !s) {
    std::fprintf(stderr, "%s\n", s.error().c_str());
    return 101;
  }

  answer_request_lines(std::cin, app);
  close_and_exit(app);
}
