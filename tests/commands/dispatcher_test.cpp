/*
 * Tests the command dispatcher on a headless app, along with the task pool. One group checks which
 * names are found and that each found call gets exactly one answer. Another checks the error texts
 * for bad arguments, which are read in each row's order. A third checks that well-formed samples
 * of each row's argument kinds get through to the body, and that a missing managed state is
 * reported before any argument is read. The fixture gives every test a mini state, an edit state
 * and a player whose engine failed to load, so engine commands answer with that failure instead of
 * doing real work. run_command_body answers synchronously with an Answer, while dispatch_command
 * answers through the Call's callback. The TaskPool tests check how many tasks run at once, the
 * order of queued tasks, and that the pool's workers are joined.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/mini_state.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/task_pool.h"
#include "editor/edit_state.h"
#include "engine/player_state.h"
#include "headless/headless_shell.h"
#include "settings/settings.h"
#include "support/test_home.h"
#include "support/threads.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;

// Parses the given text as JSON. A parse failure is recorded as a test failure that names the
// text, and an empty Value is returned so the caller still has something to pass on.
json::Value args_of(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

// Gives every test a fresh app with all three states set, so a body never stops on a missing state
// unless a test removes one on purpose.
class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    app->states().mini.set(std::make_shared<MiniState>());
    app->states().edit.set(std::make_shared<EditState>());
    // A player whose engine failed to load: every engine command answers that text.
    app->states().player.set(
        new_player_state(error("engine load failed"), {}, testing::unusable_folder(), Settings{}));
  }

  // Runs the body at once, with no reply callback, and returns its Answer directly.
  Answer run(const std::string& name, const char* args = "{}") {
    return run_command_body(Call{name, args_of(args), app, nullptr});
  }

  // Turns either outcome into one string, so a case table can hold both kinds. For example,
  // set_mini with {"on": true} gives "ok: true", and a failure gives only its error text.
  std::string run_error(const std::string& name, const char* args = "{}") {
    const Answer a = run(name, args);
    return a.ok() ? "ok: " + a.value() : a.error();
  }

  std::shared_ptr<HeadlessApp> app = std::make_shared<HeadlessApp>(nullptr);
};

// Each name in kCommandNames must be accepted by dispatch_command and answered within kStuckLimit.
TEST_F(Dispatcher, OnlyTheNamesOfTheTableAreFound) {
  for (std::string_view name : kCommandNames) {
    std::promise<Answer> answered;
    ASSERT_TRUE(dispatch_command(Call{std::string(name), json::Value::object(), app,
                                      [&](Answer a) { answered.set_value(std::move(a)); }}))
        << name;
    // Every call is answered once, whatever it answers.
    EXPECT_EQ(answered.get_future().wait_for(testing::kStuckLimit), std::future_status::ready)
        << name;
  }
  // These are near misses: wrong case, a trailing space or newline, a prefix, extra letters, the
  // empty name, and a name that is not in the table.
  for (const char* name : {"Get_snapshot", "get_snapshot ", "get_snapshot\n", "ui_read",
                           "ui_readyy", "open_filex", "refresh_neighborss", "", "quit"}) {
    bool replied = false;
    // An unknown name is refused, and its callback is never called.
    EXPECT_FALSE(
        dispatch_command(Call{name, json::Value::object(), app, [&](Answer) { replied = true; }}))
        << name;
    EXPECT_FALSE(replied);
    // The direct path gives the same text that command_not_found builds.
    EXPECT_EQ(run_error(name), command_not_found(name));
  }
  EXPECT_EQ(command_not_found("Open_file"), "Command Open_file not found");
}

// The first reply throws. The dispatcher then calls the same callback a second time with an error,
// so replies ends at 2 and the second Answer carries that error.
TEST_F(Dispatcher, AReplyThatThrowsIsGivenAnErrorSoTheCallStillEnds) {
  std::atomic<int> replies = 0;
  std::promise<Answer> second;
  ASSERT_TRUE(dispatch_command(Call{"get_snapshot", json::Value::object(), app, [&](Answer a) {
                                      if (++replies == 1) throw std::runtime_error("pipe closed");
                                      second.set_value(std::move(a));
                                    }}));
  auto answer = second.get_future();
  ASSERT_EQ(answer.wait_for(testing::kStuckLimit), std::future_status::ready);
  const Answer a = answer.get();
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error(), "the answer to get_snapshot could not be sent");
  EXPECT_EQ(replies.load(), 2);
}

TEST_F(Dispatcher, ArgumentTexts) {
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  // Every argument error has the form "invalid args `key` for command `name`: detail". The detail
  // names the kind that was found and the kind that was expected.
  const Case cases[] = {
      {"open_file", "{}",
       "invalid args `path` for command `open_file`: command open_file missing required key path"},
      {"open_file", R"({"path": 5})",
       "invalid args `path` for command `open_file`: invalid type: integer `5`, expected a string"},
      {"open_sibling", R"({"step": 1.5})",
       "invalid args `step` for command `open_sibling`: invalid type: floating point `1.5`, "
       "expected i32"},
      {"open_sibling", R"({"step": 3000000000})",
       "invalid args `step` for command `open_sibling`: invalid value: integer `3000000000`, "
       "expected i32"},
      {"mpv_command", R"({"args": ["seek", 5]})",
       "invalid args `args` for command `mpv_command`: invalid type: integer `5`, expected a "
       "string"},
      {"mpv_command", R"({"args": "seek 5"})",
       "invalid args `args` for command `mpv_command`: invalid type: string \"seek 5\", "
       "expected a sequence"},
      {"set_night_mode", R"({"on": "yes"})",
       "invalid args `on` for command `set_night_mode`: invalid type: string \"yes\", expected "
       "a boolean"},
      {"save_settings", R"({"settings": "x"})",
       "invalid args `settings` for command `save_settings`: invalid type: string \"x\", "
       "expected struct Settings"},
      {"save_settings", R"({"settings": {"miniRect": {"y": 1, "width": 2, "height": 3}}})",
       "invalid args `settings` for command `save_settings`: missing field `x`"},
      {"set_sub_style", R"({"style": [1]})",
       "invalid args `style` for command `set_sub_style`: invalid type: integer `1`, expected a "
       "string"},
      {"edit_preview_skips", R"({"path": "/v/a.mkv", "parts": [[1, 2], [3]]})",
       "invalid args `parts` for command `edit_preview_skips`: invalid type: sequence, expected a "
       "pair of numbers"},
      {"edit_preview_skips", R"({"path": "/v/a.mkv", "parts": [[1, "2"]]})",
       "invalid args `parts` for command `edit_preview_skips`: invalid type: string \"2\", "
       "expected f64"},
      {"set_mini", R"({"on": true, "aspect": "wide"})",
       "invalid args `aspect` for command `set_mini`: invalid type: string \"wide\", expected "
       "f64"},
      {"open_file", R"({"path": "/a.mp4", "path": "/b.mp4"})",
       "invalid args `path` for command `open_file`: duplicate field `path`"},
      // The arguments are read in the row's order: the first that fails answers.
      {"edit_plan", R"({"path": 1, "ops": 2})",
       "invalid args `path` for command `edit_plan`: invalid type: integer `1`, expected a "
       "string"},
      {"edit_plan", R"({"path": "/v/a.mkv", "ops": []})",
       "invalid args `soundOnly` for command `edit_plan`: command edit_plan missing required key "
       "soundOnly"},
      {"edit_export", R"({"request": {}})",
       "invalid args `request` for command `edit_export`: missing field `path`"},
      // Extra members are ignored: the open itself answers.
      {"open_file", R"({"path": "/nowhere.mp4", "other": 1})", "engine load failed"},
      {"add_subtitle", R"({"path": "/x.srt"})", "engine load failed"},
      // A missing aspect counts as null: the switch itself answers.
      {"set_mini", R"({"on": true})", "ok: true"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(run_error(c.command, c.args), c.text) << c.command;
}

// A well-formed value of each kind, as the page sends it.
std::string sample_of(ArgKind kind) {
  // Each sample must parse as its kind. The Settings sample is the serialised default Settings.
  switch (kind) {
    case ArgKind::Text:
      return R"("/nonexistent/a.mkv")";
    case ArgKind::Bool:
      return "false";
    case ArgKind::I32:
      return "1";
    case ArgKind::TextList:
      return R"(["/nonexistent/a.mkv", "/nonexistent/b.mkv"])";
    case ArgKind::NumberOrNull:
      return "1.5";
    case ArgKind::RangeList:
      return "[[1, 2.5], [4, 6]]";
    case ArgKind::Settings:
      return settings_to_json(Settings{});
    case ArgKind::SubStyle:
      // Takes the subStyle member out of the serialised default Settings, so the sample has
      // exactly the shape that the settings code writes.
      return json::to_json(*args_of(settings_to_json(Settings{}).c_str()).find("subStyle"));
    case ArgKind::EditOps:
      return R"([{"type": "remove", "from": 1, "to": 2}])";
    case ArgKind::ExportRequest:
      return R"({"path": "/nonexistent/a.mkv", "kind": "video", "ops": [], "audio": null,
                 "subs": null, "addSubs": [], "format": "same", "rotate": 0,
                 "audioStream": null, "splitAt": [], "splitEvery": null, "join": [],
                 "clip": null})";
    case ArgKind::DialogFilters:
      return R"([{"name": "Videos", "extensions": ["mp4", "*"]}])";
  }
  // Reached only for a kind that the switch does not list.
  return "null";
}

// Every body takes its arguments as its row names them: well-formed values of the row's kinds
// under the row's keys reach the body's own work, which answers for itself (a failed engine,
// a missing file), never with an argument's text or a body that stopped on a kind it did not
// expect.
TEST_F(Dispatcher, EveryBodyTakesTheArgumentsItsRowNames) {
  // For each command that takes arguments, this builds one object with every spec's key and
  // sample. For example, a row with path and on gives {"path": "/nonexistent/a.mkv", "on": false}.
  for (std::string_view name : kCommandNames) {
    const auto specs = command_args(name);
    if (specs.empty()) continue;
    std::string args = "{";
    for (const ArgSpec& spec : specs) {
      // A size above 1 means something already follows the opening brace, so a separator is
      // needed.
      if (args.size() > 1) args += ", ";
      args += "\"" + std::string(spec.key) + "\": " + sample_of(spec.kind);
    }
    args += "}";
    const std::string answer = run_error(std::string(name), args.c_str());
    // An answer that mentions invalid args or stopped would mean that the row and the body
    // disagree about a key or a kind.
    EXPECT_EQ(answer.find("invalid args"), std::string::npos) << name << ": " << answer;
    EXPECT_EQ(answer.find("stopped"), std::string::npos) << name << ": " << answer;
  }
}

// The bare app has no states. Its {"path": 5} would be an argument error for open_file, yet the
// missing state is what answers.
TEST_F(Dispatcher, StatesComeBeforeArguments) {
  auto bare = std::make_shared<HeadlessApp>(nullptr);
  const auto missing = [&](const std::string& name, const char* field) {
    const Answer a = run_command_body(Call{name, args_of(R"({"path": 5})"), bare, nullptr});
    EXPECT_EQ(a.error(), "state not managed for field `" + std::string(field) + "` on command `" +
                             name + "`. You must call `.manage()` before using this command");
  };
  missing("open_file", "player");
  missing("get_snapshot", "player");
  missing("edit_info", "state");
  missing("edit_cancel", "state");
  // With only the player set, get_snapshot now stops on the next state it needs, which is mini.
  bare->states().player.set(app->states().player.copy());
  missing("get_snapshot", "mini");
  missing("set_mini", "mini");
  // Taking no state and no argument, the body answers at once.
  EXPECT_FALSE(
      run_command_body(Call{"open_default_apps", json::Value(), bare, nullptr}).error().empty());
}

// The pool allows 16 tasks, and 8 of them block until release. The ninth must still run while
// those 8 are waiting.
TEST(TaskPool, BlockedTasksDoNotHoldUpOthers) {
  TaskPool pool("test", 16);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(pool.spawn([released] { released.wait(); }));
  std::promise<void> ran;
  ASSERT_TRUE(pool.spawn([&] { ran.set_value(); }));
  EXPECT_EQ(ran.get_future().wait_for(testing::kStuckLimit), std::future_status::ready);
  release.set_value();

  std::promise<void> after_throw;
  // A task that throws must not stop the pool: the task after it still runs.
  ASSERT_TRUE(pool.spawn([] { throw std::runtime_error("broken"); }));
  ASSERT_TRUE(pool.spawn([&] { after_throw.set_value(); }));
  EXPECT_EQ(after_throw.get_future().wait_for(testing::kStuckLimit), std::future_status::ready);
}

// The limit is 2, so the two blocking tasks take both workers. thread_count checks the workers
// against the count taken at the start.
TEST(TaskPool, RunsAtMostItsLimitAtOnceTheRestInOrderAndJoinsItsWorkers) {
  const std::size_t before = testing::thread_count();
  TaskPool pool("test", 2);
  std::promise<void> release_first, release_second;
  std::atomic<int> started{0};
  ASSERT_TRUE(pool.spawn([&, r = release_first.get_future().share()] {
    ++started;
    r.wait();
  }));
  ASSERT_TRUE(pool.spawn([&, r = release_second.get_future().share()] {
    ++started;
    r.wait();
  }));
  // The queued tasks are spawned only after both workers are busy, so none of them can run yet.
  ASSERT_TRUE(testing::wait_until([&] { return started == 2; }));
  std::mutex mutex;
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.spawn([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
    }));
  }
  // Both workers are taken: the later tasks wait, on no thread of their own.
  EXPECT_EQ(testing::thread_count(), before + 2);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty());
  }
  // Only one worker is freed, so it runs the three queued tasks one after another, in the order
  // they were spawned.
  release_first.set_value();
  ASSERT_TRUE(testing::wait_until([&] {
    std::lock_guard lock(mutex);
    return order.size() == 3;
  }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  release_second.set_value();
  // Once the pool is idle, its workers have been joined, and the thread count is back to where it
  // started.
  EXPECT_TRUE(pool.wait_idle(std::chrono::steady_clock::now() + testing::kStuckLimit));
  EXPECT_EQ(testing::thread_count(), before);
  // Work spawned after the wait starts a worker again.
  std::promise<void> again;
  ASSERT_TRUE(pool.spawn([&] { again.set_value(); }));
  EXPECT_EQ(again.get_future().wait_for(testing::kStuckLimit), std::future_status::ready);
}

}  // namespace
}  // namespace zuvan
