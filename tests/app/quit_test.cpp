// Closing the main window: the held-back first request, the quit sequence and a later launch.
#include "app/quit.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/second_launch.h"
#include "commands/mini_state.h"
#include "editor/edit_state.h"
#include "engine/player_state.h"
#include "shell/headless_shell.h"
#include "shell/single_instance.h"
#include "shell/window_state.h"
#include "support/fake_engine.h"
#include "support/media.h"
#include "support/player.h"
#include "support/temp_dir.h"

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

  auto app = app_with_player(new_player_state(error("no engine"), {}, "/nonexistent", Settings{}));
  ASSERT_TRUE(app->main_window()->set_fullscreen(true).ok());
  EXPECT_TRUE(handle_close_request(app));
  EXPECT_EQ(app->wait_for_exit(5s), 0);
  EXPECT_FALSE(handle_close_request(app));
  // Full screen is left before the window is hidden.
  const auto ops = app->main_window()->operations();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ops.end() - 2, ops.end()),
            (std::vector<std::string>{"fullscreen off", "hide"}));
}

TEST(QuitApp, WaitsForACancelledEditJobAtMostAWhile) {
  struct Case {
    const char* what;
    std::optional<std::chrono::milliseconds> job_ends_after;  // none: never
  };
  for (const auto& c : {Case{"no job", std::nullopt}, Case{"a job that ends", 100ms},
                        Case{"a job that never ends", std::nullopt}}) {
    auto player = new_player_state(error("no engine"), {}, "/nonexistent", Settings{});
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
    quit_app(app, player, QuitWaits{1000ms, 10ms, 2s});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(app->wait_for_exit(1s), 0) << c.what;
    EXPECT_EQ(job->cancel.load(), has_job) << c.what;
    if (!has_job) {
      EXPECT_LT(took, 800ms) << c.what;
    }
    if (has_job && !c.job_ends_after) {
      EXPECT_GE(took, 1000ms) << c.what;
    }
    if (c.job_ends_after) {
      EXPECT_GE(took, *c.job_ends_after) << c.what;
      EXPECT_LT(took, 1000ms) << c.what;
    }
    if (ender.joinable()) ender.join();
  }
}

TEST(QuitApp, EndsWithinItsBoundWhenTheEngineIsStuck) {
  testing::FakeEngine fake;
  ASSERT_TRUE(fake.ok());
  // A file is playing at 30 s, so the quit saves its position.
  fake.state->props.with([](auto& props) {
    props.insert_or_assign("path", json::Value::string("/v/a.mp4"));
    props.insert_or_assign("time-pos", json::Value::floating(30));
  });
  auto app = app_with_player(fake.state);
  fake.hang(true);
  std::thread quitter([&] { quit_app(app, fake.state, QuitWaits{1s, 10ms, 1s, 1s}); });
  EXPECT_EQ(app->wait_for_exit(10s), 0);
  fake.hang(false);  // the calls still waiting for the engine go on and end
  quitter.join();
  app->states().player.set(nullptr);
  EXPECT_TRUE(testing::wait_until_sole_owner(fake.state));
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
  EXPECT_EQ(player.app->wait_for_exit(10s), 0);
  EXPECT_TRUE(player.recorder.wait_for("player://engine-stopped"));
  EXPECT_FALSE(std::filesystem::is_empty(player.data_dir() / "watch_later"));
}

TEST(SecondLaunch, TheMessageAndItsReader) {
  const ForwardedLaunch launch{{"zuvan", "a b.mp4", "caf\xC3\xA9"}, "/home/u/videos"};
  const auto back = read_forwarded_launch(forwarded_launch_json(launch));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->args, launch.args);
  EXPECT_EQ(back->working_folder, launch.working_folder);
  for (const char* bad : {"", "[]", R"({"cwd":1,"args":[]})", R"({"cwd":"/","args":[1]})"}) {
    EXPECT_FALSE(read_forwarded_launch(bad).ok()) << bad;
  }
}

TEST(SecondLaunch, ALaterLaunchHandsOverToTheFirst) {
  const std::string name = "com.brenic.zuvan.test/" + std::to_string(::getpid());
  auto first = SingleInstance::claim_or_forward(name, {});
  ASSERT_EQ(first.role, SingleInstance::Role::First);
  std::mutex m;
  std::condition_variable cv;
  std::optional<ForwardedLaunch> got;
  first.listener->start([&](ForwardedLaunch l) {
    std::lock_guard lock(m);
    got = std::move(l);
    cv.notify_all();
  });
  const auto later = SingleInstance::claim_or_forward(name, {{"zuvan", "clip.mp4"}, "/videos"});
  EXPECT_EQ(later.role, SingleInstance::Role::Forwarded);
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return got.has_value(); }));
  EXPECT_EQ(got->args, (std::vector<std::string>{"zuvan", "clip.mp4"}));
  EXPECT_EQ(got->working_folder, "/videos");
  EXPECT_NE(SingleInstance::socket_name("/a"), SingleInstance::socket_name("/b"));
}

TEST(SecondLaunch, OpensTheNamedFileWithoutShowingAHiddenWindow) {
  testing::TempDir media;
  ASSERT_TRUE(testing::make_clip(media / "clip.mp4", 5));
  testing::TestPlayer player;
  const auto cwd = std::filesystem::current_path();

  // A relative name is taken from the later launch's own folder.
  on_second_instance(player.app,
                     {{"zuvan", "--flag", "missing.mp4", "clip.mp4"}, media.path().string()});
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
  on_second_instance(player.app, {{"zuvan", "clip.mp4"}, ""});
  on_second_instance(player.app, {{"zuvan", (media / "other.mp4").string()}, ""});
  const auto marker =
      player.recorder.wait_for("player://ready", [&](const testing::RecordedEvent& e) {
        return e.value().find("path")->as_string() == (media / "other.mp4").string();
      });
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(marker);
  EXPECT_EQ(player.state->load_generation.load(), opens + 1);
  EXPECT_EQ(player.recorder.named("player://file-start").size(), 1u);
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
