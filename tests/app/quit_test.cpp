// Closing the main window: the held-back first request, the quit sequence and a later launch.
#include "app/quit.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/second_launch.h"
#include "app/single_instance.h"
#include "commands/dispatcher.h"
#include "commands/mini_state.h"
#include "core/json_reader.h"
#include "editor/edit_state.h"
#include "editor/jobs/edit_job.h"
#include "engine/player_state.h"
#include "headless/headless_shell.h"
#include "settings/window_state.h"
#include "support/fake_engine.h"
#include "support/media.h"
#include "support/player.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "support/threads.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

std::shared_ptr<HeadlessApp> app_with_player(std::shared_ptr<PlayerState> player) {
  auto app = std::make_shared<HeadlessApp>(nullptr);
  app->states().mini.set(std::make_shared<MiniState>());
  app->states().edit.set(std::make_shared<EditState>());
  app->states().player.set(std::move(player));
  return app;
}

TEST(CloseRequest, TheFirstIsHeldBackLaterOnesPass) {
  auto bare = std::make_shared<HeadlessApp>(nullptr);
  EXPECT_FALSE(handle_close_request(bare));  // setup never finished: the window just closes

  auto app = app_with_player(
      new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{}));
  ASSERT_TRUE(app->main_window()->set_fullscreen(true).ok());
  EXPECT_TRUE(handle_close_request(app));
  EXPECT_EQ(app->wait_for_exit(testing::kStuckLimit), 0);
  EXPECT_FALSE(handle_close_request(app));
  // Full screen is left before the window is hidden.
  const auto ops = app->main_window()->operations();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ops.end() - 2, ops.end()),
            (std::vector<std::string>{"fullscreen off", "hide"}));
}

// A set-up that fails after the player was registered ends the program through the same quit
// as a close request, with the set-up's exit code; before that the shell just exits with it.
TEST(CloseRequest, AFailedSetUpQuitsWithItsExitCode) {
  auto bare = std::make_shared<HeadlessApp>(nullptr);
  quit_after_failed_setup(bare, 101);
  EXPECT_EQ(bare->wait_for_exit(testing::kStuckLimit), 101);

  auto player = new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{});
  auto app = app_with_player(player);
  quit_after_failed_setup(app, 101);
  EXPECT_EQ(app->wait_for_exit(testing::kStuckLimit), 101);
  EXPECT_TRUE(player->quitting.load());
  EXPECT_FALSE(handle_close_request(app));  // the quit runs already
  EXPECT_EQ(app->main_window()->operations().back(), "hide");
}

TEST(QuitApp, WaitsForACancelledEditJobAtMostAWhile) {
  struct Case {
    const char* what;
    std::optional<std::chrono::milliseconds> job_ends_after;  // none: never
    // How long the quit waits for the job at most: where the quit must end before it, long
    // enough that no machine reaches it however slow.
    std::chrono::milliseconds limit;
  };
  for (const auto& c : {Case{"no job", std::nullopt, testing::kStuckLimit},
                        Case{"a job that ends", 100ms, testing::kStuckLimit},
                        Case{"a job that never ends", std::nullopt, 1000ms}}) {
    auto player = new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{});
    auto app = app_with_player(player);
    auto edit = app->states().edit.copy();
    auto job = std::make_shared<EditJob>();
    const bool has_job = std::string(c.what) != "no job";
    if (has_job) edit->job.set(job);
    std::thread ender;
    if (c.job_ends_after) {
      ender = std::thread([&, after = *c.job_ends_after] {
        std::this_thread::sleep_for(after);
        edit->job.set(nullptr);
      });
    }
    const auto start = std::chrono::steady_clock::now();
    quit_app(app, player, QuitWaits{c.limit, 10ms, 2s});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(app->wait_for_exit(testing::kStuckLimit), 0) << c.what;
    EXPECT_EQ(job->cancel.load(), has_job) << c.what;
    if (!has_job || c.job_ends_after) {
      EXPECT_LT(took, c.limit) << c.what;
    } else {
      EXPECT_GE(took, c.limit) << c.what;
    }
    if (c.job_ends_after) {
      EXPECT_GE(took, *c.job_ends_after) << c.what;
    }
    if (ender.joinable()) ender.join();
  }
}

// An export holds the job slot while it probes its file, which can take long: the quit goes
// on without it.
TEST(QuitApp, DoesNotWaitForASaveStillCheckingItsRequest) {
  auto player = new_player_state(error("no engine"), {}, testing::unusable_folder(), Settings{});
  auto app = app_with_player(player);
  auto edit = app->states().edit.copy();
  std::promise<void> held;
  std::thread checker([&] {
    auto slot = edit->job.lock();
    held.set_value();
    (void)app->wait_for_exit(30s);
  });
  held.get_future().wait();
  std::thread quitter([&] { quit_app(app, player, QuitWaits{200ms, 10ms, 2s}); });
  EXPECT_EQ(app->wait_for_exit(testing::kStuckLimit), 0);
  checker.join();
  quitter.join();
}

TEST(QuitApp, EndsWithinItsBoundWhenTheEngineIsStuck) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  // A file is playing at 30 s, so the quit saves its position.
  fake.state->props.with([](auto& props) {
    props.set("path", json::Value::string("/v/a.mp4"));
    props.set("time-pos", json::Value::floating(30));
  });
  auto app = app_with_player(fake.state);
  fake.hang(true);
  std::thread quitter([&] { quit_app(app, fake.state, QuitWaits{1s, 10ms, 1s, 1s}); });
  EXPECT_EQ(app->wait_for_exit(testing::kStuckLimit), 0);
  fake.hang(false);  // the calls still waiting for the engine go on and end
  quitter.join();
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"sync: write-watch-later-config", "sync: quit"}));
}

TEST(QuitApp, SavesThePositionAndStopsTheEngine) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 30));
  testing::TestPlayer player((media / "clip.mp4").string());
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));
  ASSERT_TRUE(engine_command(*player.state->engine, {"seek", "9", "absolute", "exact"}).ok());
  ASSERT_TRUE(player.recorder.wait_for("player://prop", [](const testing::RecordedEvent& e) {
    const auto v = e.value();
    const auto* value = v.find("value");
    return v.find("name")->as_string() == "time-pos" && value->kind() == json::Kind::Float &&
           value->as_float() >= 9;
  }));
  EXPECT_TRUE(handle_close_request(player.app));
  EXPECT_EQ(player.app->wait_for_exit(testing::kStuckLimit), 0);
  EXPECT_TRUE(player.recorder.wait_for("player://engine-stopped"));
  EXPECT_FALSE(std::filesystem::is_empty(player.data_dir() / "watch_later"));
}

// The quit and then the end of the program's threads, as both programs run them, leave no
// thread of the program's own: neither the engine's, nor the player's (the event thread, a seek's
// watchdog, a neighbours' scan), the command workers, nor the shell's.
TEST(QuitApp, TheProgramsEndLeavesNoThreadOfItsOwn) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 30));
  ASSERT_TRUE(testing::make_clip(media / "next.mp4", 2));
  const std::size_t before = testing::thread_count();
  testing::TestPlayer player((media / "clip.mp4").string());
  ASSERT_TRUE(player.recorder.wait_for("player://ready"));

  std::vector<std::future<Answer>> answers;
  const auto send = [&](const char* name, const std::string& args) {
    auto answered = std::make_shared<std::promise<Answer>>();
    answers.push_back(answered->get_future());
    auto parsed = json::parse(args);
    ASSERT_TRUE(parsed.ok()) << args;
    ASSERT_TRUE(
        dispatch_command(Call{name, std::move(parsed).value(), player.app,
                              [answered](Answer a) { answered->set_value(std::move(a)); }}));
  };
  send("mpv_command", R"({"args":["seek","5","absolute"]})");
  send("refresh_neighbors", "{}");
  send("edit_info", R"({"path":")" + (media / "next.mp4").string() + R"("})");
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(testing::kStuckLimit), std::future_status::ready);
    const Answer a = answer.get();
    EXPECT_TRUE(a.ok()) << a.error();
  }

  ASSERT_TRUE(handle_close_request(player.app));
  ASSERT_EQ(player.app->wait_for_exit(testing::kStuckLimit), 0);
  end_program_threads(*player.app);
  player.app->stop();
  const auto names = testing::thread_names();
  EXPECT_EQ(names.size(), before) << ::testing::PrintToString(names);
}

TEST(SecondLaunch, TheMessageAndItsReader) {
  for (const auto& launched :
       {std::optional<LaunchMoment>(), std::optional<LaunchMoment>(LaunchMoment{912345, 4242})}) {
    const ForwardedLaunch launch{{"zuvan", "a b.mp4", "caf\xC3\xA9"}, "/home/u/videos", launched};
    const auto back = read_forwarded_launch(forwarded_launch_json(launch));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->args, launch.args);
    EXPECT_EQ(back->working_folder, launch.working_folder);
    EXPECT_EQ(back->launched, launched);
  }
  for (const char* bad : {"", "[]", R"({"cwd":1,"args":[]})", R"({"cwd":"/","args":[1]})",
                          R"({"cwd":"/","args":[],"launched":{"ticks":1}})",
                          R"({"cwd":"/","args":[],"launched":{"ticks":-1,"pid":2}})",
                          R"({"cwd":"/","args":[],"launched":{"ticks":1.5,"pid":2}})"}) {
    EXPECT_FALSE(read_forwarded_launch(bad).ok()) << bad;
  }
}

// Of two launches the later one's file is the one left open, whichever became the running
// instance; files that come while the player starts wait and follow in launch order.
TEST(SecondLaunch, TheLaterLaunchsFileIsOpenedLast) {
  const auto at = [](std::int64_t ticks, std::int64_t pid = 100) {
    return std::optional<LaunchMoment>(LaunchMoment{ticks, pid});
  };
  const std::optional<LaunchMoment> unknown;
  struct Step {
    const char* file;  // empty: the player start ends here
    std::optional<LaunchMoment> launched;
    bool opened_at_once;
  };
  struct Case {
    const char* what;
    std::optional<LaunchMoment> own;  // this process's launch, when it named a file
    std::vector<Step> steps;
    std::vector<std::string> opened_after_start;
  };
  const Case cases[] = {
      {"later launches while starting, in launch order",
       at(10),
       {{"c", at(30), false}, {"b", at(20), false}, {"", {}, false}},
       {"b", "c"}},
      {"an earlier launch that lost the race to start",
       at(10),
       {{"early", at(9), false}, {"", {}, false}, {"older", at(8), false}, {"later", at(11), true}},
       {}},
      {"the same tick: the process id decides",
       at(10, 500),
       {{"same tick, earlier process", at(10, 499), false},
        {"same tick, later process", at(10, 501), false},
        {"", {}, false}},
       {"same tick, later process"}},
      {"no start-up file of its own: an earlier launch's file is opened",
       unknown,
       {{"early", at(9), false}, {"", {}, false}, {"later", at(12), true}, {"old", at(11), false}},
       {"early"}},
      {"moments unknown: in the order they came, after the known ones",
       at(10),
       {{"u1", unknown, false},
        {"k", at(20), false},
        {"u2", unknown, false},
        {"", {}, false},
        {"u3", unknown, true}},
       {"k", "u1", "u2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WaitingFiles waiting(c.own);
    std::vector<std::string> after_start;
    for (const auto& step : c.steps) {
      if (std::string(step.file).empty()) {
        after_start = waiting.player_started();
        continue;
      }
      EXPECT_EQ(waiting.open_now(step.file, step.launched), step.opened_at_once) << step.file;
    }
    EXPECT_EQ(after_start, c.opened_after_start);
  }
}

TEST(SecondLaunch, OpensTheNamedFileWithoutShowingAHiddenWindow) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 5));
  testing::TestPlayer player;
  WaitingFiles started;
  (void)started.player_started();
  const auto cwd = std::filesystem::current_path();

  // A relative name is taken from the later launch's own folder.
  on_second_instance(player.app,
                     {{"zuvan", "--flag", "missing.mp4", "clip.mp4"}, media.path().string(), {}},
                     started);
  auto ready = player.recorder.wait_for("player://ready");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->value().find("path")->as_string(), (media / "clip.mp4").string());
  const auto ops = player.app->main_window()->operations();
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "unminimize"), 1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "show"), 1);  // by the first frame only

  // Without the later launch's folder a relative name is not looked up here. A later launch
  // naming a file by its full path is the marker: only its open follows.
  ASSERT_TRUE(testing::make_clip(media / "other.mp4", 5));
  std::filesystem::current_path(media.path());
  player.recorder.clear();
  const auto opens = player.state->load_generation.load();
  on_second_instance(player.app, {{"zuvan", "clip.mp4"}, "", {}}, started);
  on_second_instance(player.app, {{"zuvan", (media / "other.mp4").string()}, "", {}}, started);
  const auto marker =
      player.recorder.wait_for("player://ready", [&](const testing::RecordedEvent& e) {
        return e.value().find("path")->as_string() == (media / "other.mp4").string();
      });
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(marker);
  EXPECT_EQ(player.state->load_generation.load(), opens + 1);
  EXPECT_EQ(player.recorder.named("player://file-start").size(), 1u);
}

// Later launches that come while the player is still starting keep their files, which are
// opened in the order they came once the player has started (after its start-up file); one
// that comes after that is opened at once.
TEST(SecondLaunch, FilesThatComeWhileThePlayerStartsWaitForIt) {
  testing::TempDir media;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"})
    testing::write_file(media / name, "not played: the engine is a stand-in");
  const auto path = [&](const char* name) { return (media / name).string(); };
  const auto loads = [](const testing::FakeEngine& fake) {
    std::vector<std::string> sent;
    for (const auto& line : fake.log()) {
      if (line.starts_with("async: loadfile ")) sent.push_back(line.substr(16));
    }
    return sent;
  };
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  fake.app->states().player.set(fake.state);
  WaitingFiles waiting;
  on_second_instance(fake.app, {{"zuvan", path("a.mp4")}, "", {}}, waiting);
  on_second_instance(fake.app, {{"zuvan", path("b.mp4")}, "", {}}, waiting);
  EXPECT_TRUE(loads(fake).empty());

  open_waiting_files(fake.app, fake.state, waiting);
  on_second_instance(fake.app, {{"zuvan", path("c.mp4")}, "", {}}, waiting);
  testing::wait_until([&] { return loads(fake).size() >= 3; });
  EXPECT_EQ(loads(fake),
            (std::vector<std::string>{path("a.mp4") + " replace", path("b.mp4") + " replace",
                                      path("c.mp4") + " replace"}));
  EXPECT_TRUE(testing::join_player_threads(*fake.state));
}

TEST(WindowState, SavedAndRestored) {
  testing::TempDir tmp;
  EXPECT_FALSE(load_window_state(tmp.path()));
  const WindowState state{900, 600, -40, 120, true};
  ASSERT_TRUE(save_window_state(tmp / "data", state).ok());
  EXPECT_EQ(load_window_state(tmp / "data"), state);
  for (const char* bad : {"{}", R"({"main":{"width":0,"height":5,"x":0,"y":0,"maximized":false}})",
                          R"({"main":{"width":5,"height":5,"x":0,"y":0}})", "not json"}) {
    testing::write_file(tmp / "data" / ".window-state.json", bad);
    EXPECT_FALSE(load_window_state(tmp / "data")) << bad;
  }
}

}  // namespace
}  // namespace zuvan
