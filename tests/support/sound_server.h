// A private sound server for a test: PulseAudio on a socket in a scratch folder, with null
// sinks that the test loads and unloads as outputs come and go. This process's sound clients
// (the player's listing and the engine's sound output) are pointed at it while it lives.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sound/sound_server.h"
#include "support/process.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan::testing {

inline constexpr char kPulseAudio[] = "/usr/bin/pulseaudio";

// No sound server: this process's sound clients look for one where none listens.
class NoSoundServer {
 public:
  NoSoundServer() : env_("PULSE_SERVER", "unix:" + (dir_ / "none").string()) {}

 private:
  TempDir dir_;
  ScopedEnv env_;
};

class SoundServer {
 public:
  SoundServer() : socket_(dir_ / "native"), env_("PULSE_SERVER", "unix:" + socket_.string()) {
    if (!installed()) {
      problem_ = std::string(kPulseAudio) + " is not installed";
      return;
    }
    const auto runtime = dir_ / "run";
    ::mkdir(runtime.c_str(), 0700);
    write_file(dir_ / "server.pa",
               "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                   socket_.string() + "\n");
    process_.emplace(
        std::vector<std::string>{kPulseAudio, "-n", "--daemonize=no", "--exit-idle-time=-1",
                                 "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
                                 "--log-level=error", "-F", (dir_ / "server.pa").string()},
        // Off any session bus, where a server of another test would hold the server's name.
        std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "no-bus").string(),
                                 "HOME=" + dir_.path().string(),
                                 "XDG_RUNTIME_DIR=" + runtime.string(),
                                 "XDG_CONFIG_HOME=" + (dir_ / "config").string()});
    // Ready once it answers a listing.
    const auto until = std::chrono::steady_clock::now() + kStuckLimit;
    while (std::chrono::steady_clock::now() < until) {
      const auto sinks = list_sound_sinks(std::chrono::seconds(2));
      if (sinks.ok() && sinks->has_value()) return;
      if (process_->wait(std::chrono::milliseconds(50))) break;
    }
    problem_ = "the sound server did not start";
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Tests skip only where the server is not installed; one that does not start fails them.
  static bool installed() { return ::access(kPulseAudio, X_OK) == 0; }
  // Empty when the server runs; else why it does not.
  const std::string& problem() const { return problem_; }

  // Adds a null sink; its module's index (to unload it), or none.
  std::optional<int> load_sink(const std::string& name, const std::string& description) {
    // The server reads the value in single quotes, the description in double ones.
    const std::string out =
        pactl("load-module module-null-sink sink_name=" + name +
              " \"sink_properties='device.description=\\\"" + description + "\\\"'\"");
    if (out.empty() || out.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return std::stoi(out);
  }
  // The outputs most tests use: "zv_one" (Desk Speakers), "zv_two" (Studio Monitors) and
  // "zv_hf", whose description says hands-free; their modules, or none when one failed.
  struct Sinks {
    int one, two, hands_free;
  };
  std::optional<Sinks> load_three_sinks() {
    const auto one = load_sink("zv_one", "Desk Speakers");
    const auto two = load_sink("zv_two", "Studio Monitors");
    const auto hands_free = load_sink("zv_hf", "Headset (Hands-Free)");
    if (!one || !two || !hands_free) return std::nullopt;
    return Sinks{*one, *two, *hands_free};
  }
  void unload(int module) { (void)pactl("unload-module " + std::to_string(module)); }
  // Kills the server, as a crash would: its socket stays behind and refuses connections.
  void kill() { process_.reset(); }

  // The sink that the first playing stream plays on, by name; empty when none plays.
  std::string stream_sink() const {
    const auto inputs = rows(pactl("list short sink-inputs"));
    if (inputs.empty() || inputs[0].size() < 2) return "";
    for (const auto& sink : rows(pactl("list short sinks"))) {
      if (sink.size() >= 2 && sink[0] == inputs[0][1]) return sink[1];
    }
    return "";
  }

  // What `pactl ARGS` prints, run against this server.
  std::string pactl(const std::string& args) const {
    return command_output("PULSE_SERVER='unix:" + socket_.string() + "' pactl " + args +
                          " 2>/dev/null");
  }

 private:
  // pactl's short listing: a row a line, its fields split at tabs.
  static std::vector<std::vector<std::string>> rows(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields;
      std::istringstream cells(line);
      for (std::string field; std::getline(cells, field, '\t');)
        fields.push_back(field);
      out.push_back(std::move(fields));
    }
    return out;
  }

  TempDir dir_;
  std::filesystem::path socket_;
  ScopedEnv env_;
  std::optional<ChildProcess> process_;
  std::string problem_;
};

}  // namespace zuvan::testing
