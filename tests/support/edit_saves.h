// Saves started through zuvan-headless as the page starts them, and what the tests read of
// their results with the real ffprobe.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/json_writer.h"
#include "support/headless.h"

namespace zuvan::testing {

// What a command line prints, standard error included.
inline std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
      out += buffer;
    ::pclose(pipe);
  }
  return out;
}

inline std::string probe(const std::filesystem::path& file, const std::string& what) {
  return output_of("ffprobe -v error " + what + " -of default=nw=1:nk=1 'file:" + file.string() +
                   "'");
}

inline double duration_of(const std::filesystem::path& file) {
  return std::atof(probe(file, "-show_entries format=duration").c_str());
}

inline std::string answer_text(const json::Value& answer) {
  if (const auto* err = answer.find("err")) return "err: " + err->as_string();
  if (const auto* ok = answer.find("ok")) return "ok: " + json::to_json(*ok);
  return "no answer";
}

inline std::string text(const std::filesystem::path& p) {
  return json::to_string_literal(p.string());
}

// One save: the command's answer, the "running" events in order, and the final event.
struct Save {
  std::string answer;
  std::vector<json::Value> running;
  json::Value final;

  std::string state() const {
    const auto* s = final.find("state");
    return s != nullptr ? s->as_string() : "none";
  }
  std::vector<std::string> list(const char* key) const {
    std::vector<std::string> out;
    if (const auto* result = final.find("result")) {
      for (const auto& v : result->find(key)->items())
        out.push_back(v.as_string());
    }
    return out;
  }
  std::string error() const {
    const auto* e = final.find("error");
    return e != nullptr ? e->as_string() : "";
  }
};

// Collects the job's events up to its final one. Whatever the job, the first two events are
// "running" with the state, kind and progress only: unmeasured (-1) while the request is
// checked, then `first_progress` once the job starts; every later "running" event has a
// fraction.
inline Save collect(HeadlessDriver& driver, Save save, double first_progress = 0) {
  while (auto e = driver.event("player://edit")) {
    if (e->find("state")->as_string() != "running") {
      save.final = std::move(*e);
      break;
    }
    save.running.push_back(std::move(*e));
  }
  EXPECT_GE(save.running.size(), 2u);
  if (save.running.size() >= 2) {
    for (std::size_t i = 0; i < 2; ++i) {
      std::vector<std::string> keys;
      for (const auto& [k, v] : save.running[i].members())
        keys.push_back(k);
      EXPECT_EQ(keys, (std::vector<std::string>{"state", "kind", "progress"}));
    }
    EXPECT_EQ(save.running[0].find("progress")->number_as_double(), -1);
    EXPECT_EQ(save.running[1].find("progress")->number_as_double(), first_progress);
  }
  for (const auto& e : save.running) {
    const double p = e.find("progress")->number_as_double();
    EXPECT_TRUE(p == -1 || (p >= 0 && p <= 1)) << p;
  }
  return save;
}

inline Save run_save(HeadlessDriver& driver, int id, const std::string& request,
                     double first_progress = 0) {
  // The "running" event of an earlier request whose checks failed came before its answer.
  driver.forget_read_lines();
  Save save;
  save.answer = answer_text(driver.call(id, "edit_export", R"({"request":)" + request + "}"));
  if (save.answer != "ok: null") return save;
  return collect(driver, std::move(save), first_progress);
}

// The path of a real tool (ffmpeg, ffprobe) on the search path.
inline std::string real_tool(const std::string& name) {
  const std::string found = output_of("command -v " + name);
  return found.substr(0, found.find('\n'));
}

// A copy of zuvan-headless in `dir` whose "cut-tool" folder holds the given scripts in place
// of ffmpeg and ffprobe; an empty script links the real tool. Gives the program's path.
inline std::filesystem::path program_with_tools(const std::filesystem::path& dir,
                                                const std::string& ffmpeg_script,
                                                const std::string& ffprobe_script) {
  std::filesystem::create_directories(dir / "cut-tool");
  std::filesystem::copy_file(ZUVAN_HEADLESS, dir / "zuvan-headless");
  for (const auto& [name, script] : {std::pair{std::string("ffmpeg"), ffmpeg_script},
                                     std::pair{std::string("ffprobe"), ffprobe_script}}) {
    const auto tool = dir / "cut-tool" / name;
    if (script.empty()) {
      std::filesystem::create_symlink(real_tool(name), tool);
      continue;
    }
    write_file(tool, script);
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }
  return dir / "zuvan-headless";
}

// A test with a home folder of its own and a folder in it for its media and results.
class SaveFolderTest : public ::testing::Test {
 protected:
  // `source` copied as `name` into the test's folder.
  std::filesystem::path media(const std::filesystem::path& source, const std::string& name) {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(source, folder / name);
    return folder / name;
  }

  TempDir home;
  std::filesystem::path folder = home / "videos";
};

}  // namespace zuvan::testing
