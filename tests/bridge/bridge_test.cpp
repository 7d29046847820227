/*
 * Checks the bridge between the page and the program: read_call turns a parsed message into a Call
 * with a name and arguments, answer_json writes an Answer back as one JSON object, and Router
 * hands each call either to the shell built-ins or to the commands function. The route helper
 * records which side each name reached and fails on a second answer. The last test reads the open
 * dialog's arguments against its row, checking the accepted shapes and the exact fault texts.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge/shell_builtins.h"
#include "core/json_reader.h"
#include "core/json_writer.h"

namespace zuvan {
namespace {

// A text that does not parse records a failure naming it and gives a default Value, so the test
// goes on rather than reading a missing value.
json::Value parsed(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? std::move(v).value() : json::Value();
}

TEST(Bridge, ReadsTheCommandAndItsArguments) {
  // The keys come as args then cmd, so the reader finds cmd wherever it stands.
  const auto call = bridge::read_call(parsed(R"({"args":{"path":"/a"},"cmd":"open_file"})"));
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "open_file");
  EXPECT_EQ(json::to_json(call->args), R"({"path":"/a"})");
  // No arguments: an empty object, so that every body reads its keys the same way.
  EXPECT_EQ(json::to_json(bridge::read_call(parsed(R"({"cmd":"ui_ready"})"))->args), "{}");
  // None of these holds a string cmd: it is missing, a number, inside an array instead of an
  // object, or the message is null.
  for (const char* no_call : {R"({"args":{}})", R"({"cmd":5})", R"(["cmd"])", "null"}) {
    EXPECT_FALSE(bridge::read_call(parsed(no_call))) << no_call;
  }
}

TEST(Bridge, AnswersAreOneObjectWithTheIdFirstWhenThereIsOne) {
  const json::Value id = json::Value::integer(7);
  // An ok text goes in as it is, not quoted: "[1]" becomes an array and, below, "null" a null; an
  // error text is escaped as a JSON string, so the quote and newline come out escaped.
  EXPECT_EQ(bridge::answer_json(std::string("[1]")), R"({"ok":[1]})");
  EXPECT_EQ(bridge::answer_json(error("a \"b\"\n")), R"({"err":"a \"b\"\n"})");
  EXPECT_EQ(bridge::answer_json(std::string("null"), &id), R"({"id":7,"ok":null})");
  // A pointer to a default Value still writes "id":null first; only a missing pointer leaves the
  // id out.
  const json::Value no_id;
  EXPECT_EQ(bridge::answer_json(error("x"), &no_id), R"({"id":null,"err":"x"})");
}

// Routes one call and gives its answer, and what reached the commands and the built-ins.
struct Routed {
  std::optional<Answer> answer;
  std::vector<std::string> commands, builtins;
};

Routed route(const std::string& name, bool with_builtins) {
  Routed r;
  const auto commands = [&](Call call) {
    r.commands.push_back(call.name);
    // Returning false tells the router that no command took the call; the cases show it then
    // answers "Command <name> not found".
    if (call.name != "get_snapshot") return false;
    call.reply(std::string("{}"));
    return true;
  };
  // Left empty for a shell without built-ins; otherwise the capability allows only
  // shell:window_set_title, and the handler records the name and answers null.
  std::optional<bridge::ShellBuiltins> builtins;
  if (with_builtins) {
    builtins = bridge::ShellBuiltins{
        {"shell:window_set_title"},
        [&](const std::string& n, const json::Value&, std::function<void(Answer)> reply) {
          r.builtins.push_back(n);
          reply(std::string("null"));
        }};
  }
  bridge::Router(commands, builtins).route({name, json::Value::object()}, nullptr, [&](Answer a) {
    EXPECT_FALSE(r.answer) << "answered twice";
    r.answer = std::move(a);
  });
  return r;
}

TEST(Bridge, RoutesBuiltInsThroughTheCapabilityAndEverythingElseToTheCommands) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    bool with_builtins;
    const char* answer;
    Names commands, builtins;
  };
  // Each case: the name, whether built-ins exist, the expected answer, and the names that reached
  // the commands and the built-ins.
  const Case cases[] = {
      {"get_snapshot", true, R"({"ok":{}})", {"get_snapshot"}, {}},
      {"no_such", true, R"({"err":"Command no_such not found"})", {"no_such"}, {}},
      {"shell:window_set_title", true, R"({"ok":null})", {}, {"shell:window_set_title"}},
      // A built-in the capability does not hold reaches nobody.
      {"shell:window_close",
       true,
       R"({"err":"shell:window_close not allowed on window main"})",
       {},
       {}},
      // A shell without built-ins: the name is just one that no command has.
      {"shell:window_set_title",
       false,
       R"({"err":"Command shell:window_set_title not found"})",
       {"shell:window_set_title"},
       {}},
  };
  for (const auto& c : cases) {
    // The same name appears in two cases, so the trace adds the built-ins flag to tell them apart.
    SCOPED_TRACE(std::string(c.name) + (c.with_builtins ? " with built-ins" : ""));
    const Routed r = route(c.name, c.with_builtins);
    ASSERT_TRUE(r.answer);
    EXPECT_EQ(bridge::answer_json(*r.answer), c.answer);
    EXPECT_EQ(r.commands, c.commands);
    EXPECT_EQ(r.builtins, c.builtins);
  }
}

// The open dialog's arguments are read as its row names them, with the commands' texts: its
// filters are a list of records each with a name and a list of extensions.
TEST(ShellBuiltins, TheOpenDialogsArgumentsAreReadAsItsRowNamesThem) {
  const bridge::BuiltinRow* row = bridge::find_builtin(bridge::builtin::kOpenDialog);
  ASSERT_NE(row, nullptr);
  // Every fault starts with this prefix naming the argument and the command.
  const std::string invalid = "invalid args `filters` for command `shell:dialog_open`: ";
  struct Case {
    const char* filters;
    std::string fault;  // empty: read
  };
  // Besides lists of records, a filter written as a two-item list of name and extensions is read
  // too.
  const Case cases[] = {
      {R"([{"name": "Videos", "extensions": ["mp4", "MKV"]}, {"name": "All", "extensions": ["*"]}])",
       ""},
      {"[]", ""},
      {R"("*.mp4")", invalid + "invalid type: string \"*.mp4\", expected a sequence"},
      {R"([{"name": "Videos"}])", invalid + "missing field `extensions`"},
      {R"([{"name": "Videos", "extensions": "mp4"}])",
       invalid + "invalid type: string \"mp4\", expected a sequence"},
      {R"([{"name": 1, "extensions": []}])",
       invalid + "invalid type: integer `1`, expected a string"},
      {R"([["Videos", ["mp4"]]])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filters);
    const std::string args =
        std::string(R"({"title": "Open a video", "multiple": true, "filters": )") + c.filters + "}";
    // Positions in the result follow the row's order: title 0, multiple 1, filters 2.
    auto read = read_args(row->name, parsed(args.c_str()), row->args.view());
    if (!c.fault.empty()) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), c.fault);
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->get<std::string>(0), "Open a video");
    EXPECT_TRUE(read->get<bool>(1));
  }
  // The loop checks only title and multiple; this read checks a filter itself, with its extensions
  // kept in order and "*" kept as a plain entry.
  auto read = read_args(
      row->name,
      parsed(
          R"({"title": "t", "multiple": false, "filters": [{"name": "V", "extensions": ["a", "*"]}]})"),
      row->args.view());
  ASSERT_TRUE(read.ok()) << read.error();
  const auto& filters = read->get<std::vector<DialogFilter>>(2);
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, "V");
  EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"a", "*"}));
}

}  // namespace
}  // namespace zuvan
