// The zuvan program itself on a display with a window manager: started with a clip, its
// window appears with the video, and closing it ends the program with 0.
#include <gtest/gtest.h>

// Before the X11 headers, which define Status and Bool as macros.
#include "app/single_instance.h"
#include "core/build.h"
#include "desktop/page_rendering.h"
#include "settings/settings.h"
#include "settings/window_state.h"
#include "support/desktop.h"

// After gtest: the X11 headers define names (None) that gtest declares.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/capture.h"
#include "support/media.h"
#include "support/process.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::kStuckLimit;
using testing::wait_until;

// GTK set up in this process on the tests' display, once; false without one.
bool gtk_ready() {
  static const bool display = gtk_init_check(nullptr, nullptr);
  return display;
}

// The scale the program's windows are shown at: the display's pixels, which the X server and
// the window manager count, are the windows' own times this.
int window_scale() {
  return gtk_ready() ? testing::display_scale() : 1;
}

// The strongly saturated pixels of another program's window (see testing::saturated_pixels).
int saturated_pixels(const std::string& xid) {
  if (!gtk_ready()) return -1;
  GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(
      gdk_display_get_default(), static_cast<::Window>(std::stoul(xid)));
  if (foreign == nullptr) return -1;
  const int saturated = testing::saturated_pixels(foreign);
  g_object_unref(foreign);
  return saturated;
}

// The /proc folder of the program's web process (its child named WebKitWebProcess); empty
// when there is none.
std::filesystem::path web_process(pid_t program) {
  return testing::child_process_named(program, "WebKitWebProces");
}

// The environment of the program's web process, as NAME=VALUE lines; empty when there is
// none.
std::string web_process_environment(pid_t program) {
  const auto proc = web_process(program);
  if (proc.empty()) return {};
  std::string environment = testing::read_file(proc / "environ");
  std::replace(environment.begin(), environment.end(), '\0', '\n');
  return environment;
}

// The memory that a process maps both writable and executable (where a JavaScript engine's
// compilers put their code), a line of its maps each; empty when there is none.
std::string writable_code(const std::filesystem::path& proc) {
  std::string found;
  std::istringstream maps(testing::read_file(proc / "maps"));
  for (std::string line; std::getline(maps, line);) {
    std::istringstream fields(line);
    std::string range, permissions;
    fields >> range >> permissions;
    if (permissions.starts_with("rwx")) found += line + "\n";
  }
  return found;
}

// What of Mesa's OpenGL a process holds, seen from outside: the driver files it has mapped
// (the drivers' folder, their LLVM, Mesa's EGL) and the driver's rendering threads, one line
// each; empty when it holds none.
std::string opengl_driver_held(const std::filesystem::path& proc) {
  std::string held;
  std::istringstream maps(testing::read_file(proc / "maps"));
  for (std::string line; std::getline(maps, line);) {
    const auto file = line.substr(std::min(line.size(), line.find('/')));
    if ((file.find("/dri/") != std::string::npos || file.find("libLLVM") != std::string::npos ||
         file.find("libEGL_mesa") != std::string::npos) &&
        held.find(file + "\n") == std::string::npos) {
      held += file + "\n";
    }
  }
  for (const auto& task : std::filesystem::directory_iterator(proc / "task")) {
    const std::string name = testing::read_file(task.path() / "comm");
    if (name.starts_with("llvmpipe")) held += "thread " + name;
  }
  return held;
}

// Waits for the process's visible window (other tests may run programs beside it); its X id,
// or empty.
std::string wait_for_window(const testing::ChildProcess& process) {
  std::string id;
  const std::string search = "xdotool search --onlyvisible --pid " + std::to_string(process.pid()) +
                             " --classname '^zuvan$' 2>/dev/null | head -n 1";
  wait_until([&] { return !(id = testing::command_output(search)).empty(); }, kStuckLimit, 50ms);
  return id;
}

// The objects an accessibility call on the bus at `address` answers with, as "name path"
// pairs: the children that GetChildren gives `name` at `path`.
std::vector<std::pair<std::string, std::string>> accessible_children(const std::string& address,
                                                                     const std::string& name,
                                                                     const std::string& path) {
  const std::string listed = testing::command_output(
      "gdbus call --address '" + address + "' --dest '" + name + "' --object-path '" + path +
      "' --method org.a11y.atspi.Accessible.GetChildren 2>/dev/null");
  std::vector<std::pair<std::string, std::string>> children;
  const std::regex child(R"(\('([^']*)', objectpath '([^']*)'\))");
  for (auto it = std::sregex_iterator(listed.begin(), listed.end(), child);
       it != std::sregex_iterator(); ++it) {
    children.emplace_back((*it)[1], (*it)[2]);
  }
  return children;
}

// The name of the accessible object `name` at `path` on the bus at `address`; empty without one.
std::string accessible_name(const std::string& address, const std::string& name,
                            const std::string& path) {
  const std::string answer = testing::command_output(
      "gdbus call --address '" + address + "' --dest '" + name + "' --object-path '" + path +
      "' --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name "
      "2>/dev/null");
  std::smatch found;
  return std::regex_search(answer, found, std::regex(R"(<'([^']*)'>)")) ? found[1].str() : "";
}

// The windows that the application named `application` shows to assistive technologies through
// the accessibility bus of the session bus at `session`, by their names: what a screen reader
// finds of it.
std::vector<std::string> accessible_windows(const std::string& session,
                                            const std::string& application) {
  const std::string answer = testing::command_output(
      "gdbus call --address '" + session +
      "' --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress "
      "2>/dev/null");
  std::smatch found;
  if (!std::regex_search(answer, found, std::regex(R"(\('([^']*)',\))"))) return {};
  const std::string address = found[1];
  std::vector<std::string> windows;
  for (const auto& [name, path] :
       accessible_children(address, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")) {
    if (accessible_name(address, name, path) != application) continue;
    for (const auto& [window_name, window_path] : accessible_children(address, name, path))
      windows.push_back(accessible_name(address, window_name, window_path));
  }
  return windows;
}

// The played fraction in the launcher's "Update" signal: 0 < p <= 1 (none when not there).
std::optional<double> launcher_progress(const std::string& signal) {
  if (signal.find("com.canonical.Unity.LauncherEntry.Update") == std::string::npos ||
      signal.find("'application://com.brenic.zuvan.desktop'") == std::string::npos ||
      signal.find("'progress-visible': <true>") == std::string::npos) {
    return std::nullopt;
  }
  const auto at = signal.find("'progress': <");
  if (at == std::string::npos) return std::nullopt;
  return std::stod(signal.substr(at + 13));
}

TEST(DesktopProgram, OpensAClipShowsItAndClosesCleanly) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  // The launcher's progress on a bus of the test's own tells how far the clip has played.
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  testing::SignalLog log(bus.address());
  ASSERT_TRUE(log.ok());
  testing::TempDir tmp;
  // Long enough that its position is still one that is kept (not within the last 10 s) when
  // the test closes it on a loaded machine.
  constexpr int kSeconds = 120;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", kSeconds));
  testing::ChildProcess zuvan({ZUVAN_PROGRAM, (tmp / "clip.mp4").string()},
                              {"XDG_CONFIG_HOME=" + (tmp / "config").string(), bus.env()});
  ASSERT_TRUE(zuvan.started());

  // The window appears (it is created hidden and shown once).
  const std::string id = wait_for_window(zuvan);
  ASSERT_FALSE(id.empty()) << "no visible window";
  const std::string geometry =
      testing::command_output("xwininfo -id " + id + " | grep -E 'Width|Height' | tr -s ' '");
  EXPECT_NE(geometry.find("Width: " + std::to_string(1100 * window_scale())), std::string::npos)
      << geometry;
  EXPECT_NE(geometry.find("Height: " + std::to_string(650 * window_scale())), std::string::npos)
      << geometry;

  // A capture of the window shows the test picture's colours through the page.
  int saturated = -1;
  EXPECT_TRUE(
      wait_until([&] { return (saturated = saturated_pixels(id)) > 1000; }, kStuckLimit, 100ms))
      << "the video does not show: " << saturated;

  // The page is painted without extra painting threads (each keeps its own caches), and its
  // scripts run without the JavaScript engine's compilers. The web view, and with it its
  // process, is made after the first picture is on screen.
  std::string environment;
  wait_until([&] { return !(environment = web_process_environment(zuvan.pid())).empty(); },
             kStuckLimit, 50ms);
  EXPECT_NE(("\n" + environment).find("\nWEBKIT_SKIA_GPU_PAINTING_THREADS=0\n"), std::string::npos);
  EXPECT_NE(("\n" + environment).find("\nJSC_useJIT=false\n"), std::string::npos);
  // The accessibility bridge, held back from the program's start, is not kept from the page's.
  EXPECT_EQ(("\n" + environment).find("\nNO_AT_BRIDGE="), std::string::npos);
  // WebKit came with the page's module, which the program loaded to build the web view.
  const std::string maps = testing::read_file("/proc/" + std::to_string(zuvan.pid()) + "/maps");
  EXPECT_NE(maps.find("/zuvan-page.so\n"), std::string::npos);
  EXPECT_NE(maps.find("/libwebkit2gtk-4.1.so"), std::string::npos);

  // Where OpenGL could only be Mesa's software renderer (as on the tests' virtual display),
  // nothing in the program's own process paints with it: once the web process, which needs
  // EGL to start, holds its driver (the web view is built), the program holds none, and none
  // of its threads.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const bool software = gl_renders_in_software(display);
  XCloseDisplay(display);
  if (software) {
    EXPECT_TRUE(wait_until([&] { return !opengl_driver_held(web_process(zuvan.pid())).empty(); },
                           kStuckLimit, 50ms));
    EXPECT_EQ(opengl_driver_held("/proc/" + std::to_string(zuvan.pid())), "");
  }

  // The window manager's close ends the program with 0 and leaves the position saved, once
  // the clip has played 6 s (resume positions are kept from 5 s on).
  ASSERT_FALSE(log.signals
                   .wait_for([&](const std::string& s) {
                     return launcher_progress(s).value_or(0) >= 6.0 / kSeconds;
                   })
                   .empty())
      << "the clip did not play 6 s";
  // The page's scripts have run all along without compiled code.
  const auto page_process = web_process(zuvan.pid());
  ASSERT_FALSE(page_process.empty());
  EXPECT_EQ(writable_code(page_process), "");
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
  EXPECT_FALSE(std::filesystem::is_empty(tmp / "config" / kAppIdentifier / "watch_later"));
}

// Assistive technologies find the window, whether it shows a clip or starts empty: GTK's
// accessibility bridge, which no longer starts before the window does, still starts.
TEST(DesktopProgram, TheWindowIsInTheAccessibilityTree) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30));
  for (const bool clip : {false, true}) {
    SCOPED_TRACE(clip ? "a clip" : "no file");
    // The accessibility bus comes with the session bus: a bus of the test's own has no other
    // application on it.
    testing::PrivateBus bus;
    ASSERT_TRUE(bus.ok());
    std::vector<std::string> args{ZUVAN_PROGRAM};
    if (clip) args.push_back((tmp / "clip.mp4").string());
    testing::ChildProcess zuvan(
        args, {"XDG_CONFIG_HOME=" + (tmp / (clip ? "config-clip" : "config")).string(), bus.env()});
    ASSERT_TRUE(zuvan.started());
    ASSERT_FALSE(wait_for_window(zuvan).empty()) << "no visible window";
    std::vector<std::string> windows;
    EXPECT_TRUE(wait_until(
        [&] {
          windows = accessible_windows(bus.address(), "zuvan");
          return std::find(windows.begin(), windows.end(), "Zuvan") != windows.end();
        },
        kStuckLimit, 100ms))
        << "the window is not in the accessibility tree; its windows: " << windows.size();
    ::kill(zuvan.pid(), SIGTERM);
    EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
  }
}

// A program whose page's module is missing shows no page: it says why and ends as a failed
// set-up does, with or without a file to open (the page is built after the first picture, or
// once the empty window is shown). It ends as a quit does: the engine and every thread of the
// program stopped, none left running at its end.
TEST(DesktopProgram, WithoutItsPageModuleTheProgramSaysSoAndEnds) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 5));
  std::filesystem::create_directories(tmp / "bin");
  const auto program = tmp / "bin" / "zuvan";
  std::filesystem::copy_file(ZUVAN_PROGRAM, program);
  const std::vector<std::vector<std::string>> launches = {{}, {(tmp / "clip.mp4").string()}};
  for (const auto& files : launches) {
    SCOPED_TRACE(files.empty() ? "no file" : "a file");
    const auto errors = tmp / "errors.txt";
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.string(),
                                     program.string()};
    argv.insert(argv.end(), files.begin(), files.end());
    testing::ChildProcess zuvan(argv, {"XDG_CONFIG_HOME=" + (tmp / "config").string()});
    ASSERT_TRUE(zuvan.started());
    EXPECT_EQ(zuvan.wait(kStuckLimit), 101);
    // Said once, though the page is asked for again at the latest a while after the window.
    const std::string said = testing::read_file(errors);
    const std::string error =
        "error while running Zuvan: zuvan-page.so was not found. Looked in: " +
        (tmp / "bin").string();
    const auto at = said.find(error);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find("error while running Zuvan", at + 1), std::string::npos) << said;
    EXPECT_EQ(said.find("threads running"), std::string::npos) << said;
  }
}

// While the file chooser shows its own error message (a typed path in a folder that does not
// exist), a dialog that GTK runs in a loop of its own and that holds the input of the program's
// windows, the window manager's close of the main window and a termination signal still end
// the program, as they do without it.
TEST(DesktopProgram, TheChoosersErrorMessageKeepsNoCloseFromEndingTheProgram) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  const std::string missing = (tmp / "gone" / "clip.mp4").string();
  struct Closing {
    const char* name;
    std::function<void(pid_t pid, const std::string& window)> close;
  };
  const Closing closings[] = {
      {"the window manager's close",
       [](pid_t, const std::string& window) {
         ASSERT_EQ(std::system(("wmctrl -i -c " + window).c_str()), 0);
       }},
      {"a termination signal", [](pid_t pid, const std::string&) { ::kill(pid, SIGTERM); }},
  };
  for (const auto& closing : closings) {
    SCOPED_TRACE(closing.name);
    testing::ChildProcess zuvan({ZUVAN_PROGRAM}, {"XDG_CONFIG_HOME=" + (tmp / "config").string()});
    ASSERT_TRUE(zuvan.started());
    const std::string id = wait_for_window(zuvan);
    ASSERT_FALSE(id.empty()) << "no visible window";
    const std::string pid = std::to_string(zuvan.pid());
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + id + " key ctrl+o").c_str()), 0);
    std::string chooser;
    ASSERT_TRUE(wait_until(
        [&] {
          chooser = testing::command_output("xdotool search --all --onlyvisible --pid " + pid +
                                            " --name '^Open a video$' 2>/dev/null | head -n 1");
          return !chooser.empty();
        },
        kStuckLimit, 50ms))
        << "no file chooser";
    // The path is typed into the chooser's location bar and Enter after it, each once the
    // chooser has the keyboard, with more room before each next step, until its error message
    // shows (a third window): the chooser takes Enter only a while after the typing, and at the
    // first showing of its location bar a busy display may lose the first character typed.
    const auto windows = [&] {
      return testing::command_output("xdotool search --onlyvisible --pid " + pid +
                                     " 2>/dev/null | wc -l");
    };
    const std::string steps[] = {"xdotool key ctrl+l ctrl+a type --delay 20 '" + missing + "'",
                                 "xdotool key Return"};
    std::size_t step = 0;
    auto next_step = std::chrono::steady_clock::now();
    auto room = 500ms;
    ASSERT_EQ(std::system(("xdotool windowactivate --sync " + chooser).c_str()), 0);
    ASSERT_TRUE(wait_until(
        [&] {
          if (windows() == "3") return true;
          if (std::chrono::steady_clock::now() >= next_step &&
              testing::command_output("xdotool getactivewindow 2>/dev/null") == chooser) {
            (void)std::system(steps[step++ % 2].c_str());
            next_step = std::chrono::steady_clock::now() + room;
            room += 250ms;
          }
          return false;
        },
        kStuckLimit, 50ms))
        << "no error message from the chooser";
    closing.close(zuvan.pid(), id);
    EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
  }
}

TEST(DesktopProgram, ASecondLaunchHandsItsFileToTheFirst) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 10));
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string(),
                                        "ZUVAN_READY_LOG=" + (tmp / "ready.log").string()};
  testing::ChildProcess first({ZUVAN_PROGRAM}, env);
  const std::string id = wait_for_window(first);
  ASSERT_FALSE(id.empty());

  // A relative name, from another working folder.
  const std::string later_command = "cd '" + tmp.path().string() + "' && XDG_CONFIG_HOME='" +
                                    (tmp / "config").string() + "' '" + ZUVAN_PROGRAM +
                                    "' clip.mp4";
  EXPECT_EQ(std::system(later_command.c_str()), 0);
  std::string log;
  wait_until([&] { return !(log = testing::read_file(tmp / "ready.log")).empty(); }, kStuckLimit,
             50ms);
  EXPECT_NE(log.find("\"path\":\"" + (tmp / "clip.mp4").string() + "\""), std::string::npos) << log;
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(first.wait(kStuckLimit), 0);
}

// The last line of the ready log: the report of the file opened last.
std::string last_line(const std::filesystem::path& file) {
  std::string text = testing::read_file(file);
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

// Waits until the ready log names `path`; its last line then.
std::string wait_for_ready(const std::filesystem::path& log, const std::string& path) {
  if (wait_until(
          [&] {
            return testing::read_file(log).find("\"path\":\"" + path + "\"") != std::string::npos;
          },
          kStuckLimit, 50ms)) {
    return last_line(log);
  }
  return "no report for " + path + " in: " + testing::read_file(log);
}

// Waits until one of two processes ends; the one that ends, or null after `limit`.
testing::ChildProcess* first_to_end(testing::ChildProcess& a, testing::ChildProcess& b,
                                    std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (a.wait(20ms)) return &a;
    if (b.wait(20ms)) return &b;
  }
  return nullptr;
}

// A second launch right after the first, while the first is still starting: whichever of the
// two becomes the running instance (the other hands over and ends with 0), the later launch's
// file is the one opened last.
TEST(DesktopProgram, ALaunchSoonAfterTheFirstIsOpenedLast) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "first.mp4", 10));
  std::filesystem::copy_file(tmp / "first.mp4", tmp / "later.mp4");
  const std::string later = (tmp / "later.mp4").string();
  for (const auto delay : {10ms, 50ms, 200ms}) {
    SCOPED_TRACE(std::to_string(delay.count()) + " ms");
    const auto config = tmp / ("config-" + std::to_string(delay.count()));
    const auto log = tmp / ("ready-" + std::to_string(delay.count()) + ".log");
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.string(),
                                          "ZUVAN_READY_LOG=" + log.string()};
    testing::ChildProcess first({ZUVAN_PROGRAM, (tmp / "first.mp4").string()}, env);
    std::this_thread::sleep_for(delay);
    testing::ChildProcess second({ZUVAN_PROGRAM, later}, env);
    testing::ChildProcess* forwarded = first_to_end(first, second, kStuckLimit);
    ASSERT_NE(forwarded, nullptr) << "neither launch handed over";
    EXPECT_EQ(forwarded->wait(0ms), 0);
    testing::ChildProcess& running = forwarded == &first ? second : first;
    const std::string report = wait_for_ready(log, later);
    EXPECT_NE(report.find("\"path\":\"" + later + "\""), std::string::npos) << report;
    ::kill(running.pid(), SIGTERM);
    EXPECT_EQ(running.wait(kStuckLimit), 0);
  }
}

// The earlier launch is held back until the later one runs, so that the later one becomes the
// running instance: the earlier launch's file, handed over afterwards, is not opened over it.
TEST(DesktopProgram, AnEarlierLaunchThatComesLateDoesNotReplaceTheLaterFile) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "first.mp4", 10));
  std::filesystem::copy_file(tmp / "first.mp4", tmp / "later.mp4");
  std::filesystem::copy_file(tmp / "first.mp4", tmp / "third.mp4");
  const auto log = tmp / "ready.log";
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string(),
                                        "ZUVAN_READY_LOG=" + log.string()};
  testing::ChildProcess first({ZUVAN_PROGRAM, (tmp / "first.mp4").string()}, env);
  ASSERT_EQ(::kill(first.pid(), SIGSTOP), 0);
  testing::ChildProcess second({ZUVAN_PROGRAM, (tmp / "later.mp4").string()}, env);
  ASSERT_FALSE(wait_for_window(second).empty());
  ASSERT_EQ(::kill(first.pid(), SIGCONT), 0);
  EXPECT_EQ(first.wait(kStuckLimit), 0);  // handed over
  // A third launch, handled after the earlier one's: its file is opened.
  testing::ChildProcess third({ZUVAN_PROGRAM, (tmp / "third.mp4").string()}, env);
  EXPECT_EQ(third.wait(kStuckLimit), 0);
  const std::string report = wait_for_ready(log, (tmp / "third.mp4").string());
  EXPECT_NE(report.find((tmp / "third.mp4").string()), std::string::npos) << report;
  EXPECT_EQ(testing::read_file(log).find((tmp / "first.mp4").string()), std::string::npos)
      << testing::read_file(log);
  ::kill(second.pid(), SIGTERM);
  EXPECT_EQ(second.wait(kStuckLimit), 0);
}

// The abstract socket name that earlier builds used: anyone could bind it first.
std::string old_socket_name(const std::filesystem::path& data_dir) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : data_dir.string()) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return "com.brenic.zuvan/" + std::to_string(::getuid()) + "/" + hex;
}

// Another local user holds the name that earlier builds listened on, and tries to plant files
// in, bind sockets in and connect to the instance's folder: the running instance still takes
// later launches, and nothing of the other user's gets in.
TEST(DesktopProgram, AnotherUserCannotTakeTheInstanceOver) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "starting a program as another user needs root and setpriv";
  }
  testing::TempDir tmp;
  // Every folder on the way can be passed by others; only the instance's own cannot.
  std::filesystem::permissions(tmp.path(), std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 10));
  std::filesystem::create_directories(tmp / "run");
  std::filesystem::permissions(tmp / "run", std::filesystem::perms::owner_all);
  const std::vector<std::string> other_user = {"/usr/bin/setpriv", "--reuid=nobody",
                                               "--regid=nogroup", "--clear-groups", OTHER_USER};
  const auto wait_ready = [](testing::ChildProcess& p) {
    while (auto line = p.read_line(kStuckLimit)) {
      if (*line == "ready") return true;
    }
    return false;
  };

  for (const std::string& runtime : {(tmp / "run").string(), std::string()}) {
    SCOPED_TRACE(runtime.empty() ? "in the data folder" : "in the runtime folder");
    const auto config = tmp / (runtime.empty() ? "config-data" : "config-run");
    const auto data_dir = config / kAppIdentifier;
    const auto log = config / "ready.log";
    std::filesystem::create_directories(config);
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config.string(),
                                          "XDG_RUNTIME_DIR=" + runtime,
                                          "ZUVAN_READY_LOG=" + log.string()};
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const InstancePlace place = SingleInstance::place_for(data_dir);

    // The other user holds the old name before the program starts.
    auto holder_argv = other_user;
    holder_argv.push_back(old_socket_name(data_dir));
    testing::ChildProcess holder(holder_argv, {});
    ASSERT_TRUE(wait_ready(holder));

    testing::ChildProcess first({ZUVAN_PROGRAM}, env);
    const std::string id = wait_for_window(first);
    ASSERT_FALSE(id.empty());

    // Once it runs, the other user goes for its folder.
    auto intruder_argv = other_user;
    intruder_argv.push_back("unused");
    for (const char* file : {".sock", ".lock", ".planted"})
      intruder_argv.push_back((place.folder / (place.name + std::string(file))).string());
    testing::ChildProcess intruder(intruder_argv, {});
    std::vector<std::string> attempts;
    while (auto line = intruder.read_line(kStuckLimit)) {
      if (*line == "ready") break;
      if (!line->ends_with(" unused")) attempts.push_back(*line);
    }
    EXPECT_EQ(attempts.size(), 9u);
    for (const auto& a : attempts)
      EXPECT_TRUE(a.starts_with("refused ")) << a;

    testing::ChildProcess second({ZUVAN_PROGRAM, (tmp / "clip.mp4").string()}, env);
    EXPECT_EQ(second.wait(kStuckLimit), 0);
    const std::string report = wait_for_ready(log, (tmp / "clip.mp4").string());
    EXPECT_NE(report.find((tmp / "clip.mp4").string()), std::string::npos) << report;
    ::kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait(kStuckLimit), 0);
  }
  ::unsetenv("XDG_RUNTIME_DIR");
}

// "{width}x{height}+{x}+{y}" of a window as the X server has it.
std::string window_frame(const std::string& id) {
  return testing::command_output(
      "xwininfo -id " + id +
      " | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} "
      "/Height/{h=$2} END{print w \"x\" h \"+\" x \"+\" y}'");
}

// A place and size given in the window's own pixels, in the display's (as the X server, the
// window manager and the saved mini window have them).
MiniRect scaled(const MiniRect& own) {
  const int s = window_scale();
  return {own.x * s, own.y * s, own.width * s, own.height * s};
}

// "{width}x{height}" and "{width}x{height}+{x}+{y}" of a rectangle, as window_frame gives them.
std::string size_text(const MiniRect& r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height);
}
std::string frame_text(const MiniRect& r) {
  return size_text(r) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y);
}

// The mini window in the bottom-right corner of the work area, 16 of its own pixels in, at
// 400x225 of them (a 16:9 clip's), in the display's pixels.
MiniRect mini_corner() {
  int x = 0, y = 0, width = 0, height = 0;
  EXPECT_EQ(std::sscanf(testing::command_output("xprop -root _NET_WORKAREA").c_str(),
                        "_NET_WORKAREA(CARDINAL) = %d, %d, %d, %d", &x, &y, &width, &height),
            4);
  const MiniRect size = scaled({16, 16, 400, 225});
  return {x + width - static_cast<int>(size.width) - size.x,
          y + height - static_cast<int>(size.height) - size.y, size.width, size.height};
}

// Moves the window to the rectangle's place, as a user does.
void move_window(const std::string& id, const MiniRect& to) {
  ASSERT_EQ(std::system(("xdotool windowmove " + id + " " + std::to_string(to.x) + " " +
                         std::to_string(to.y))
                            .c_str()),
            0);
}

// Waits until the window's frame is `wanted`; the last one seen.
std::string wait_for_frame(const std::string& id, const std::string& wanted) {
  std::string frame;
  wait_until([&] { return (frame = window_frame(id)) == wanted; }, kStuckLimit, 50ms);
  return frame;
}

// Where the window manager has settled the window: its frame once it is the same on two reads
// a while apart.
std::string settled_frame(const std::string& id) {
  std::string frame = window_frame(id), last;
  wait_until([&] { return (last = std::exchange(frame, window_frame(id))) == frame; }, kStuckLimit,
             200ms);
  return frame;
}

// Waits until the page names the file in the window's title: it is up and takes keys.
void wait_for_page(const std::string& id, const std::string& file) {
  std::string title;
  wait_until(
      [&] {
        title = testing::command_output("xdotool getwindowname " + id);
        return title.find(file) != std::string::npos;
      },
      kStuckLimit, 50ms);
  ASSERT_NE(title.find(file), std::string::npos) << title;
}

TEST(DesktopProgram, TheWindowComesBackWhereItWasLeft) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string()};
  // 800x500 at 130,90 of the window's own pixels.
  const MiniRect placed = scaled({130, 90, 800, 500});
  const std::string size = size_text(placed);
  std::string before;
  {
    testing::ChildProcess zuvan({ZUVAN_PROGRAM}, env);
    const std::string id = wait_for_window(zuvan);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(std::system(("xdotool windowsize " + id + " " + std::to_string(placed.width) + " " +
                           std::to_string(placed.height))
                              .c_str()),
              0);
    move_window(id, placed);
    EXPECT_TRUE(
        wait_until([&] { return window_frame(id).starts_with(size + "+"); }, kStuckLimit, 50ms))
        << window_frame(id);
    before = settled_frame(id);
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    ASSERT_EQ(zuvan.wait(kStuckLimit), 0);
  }
  testing::ChildProcess again({ZUVAN_PROGRAM}, env);
  const std::string id = wait_for_window(again);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(before.starts_with(size + "+")) << before;
  EXPECT_EQ(wait_for_frame(id, before), before);
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(again.wait(kStuckLimit), 0);
}

// Types keys into the program's window as real input, once it has the focus. The window holds
// keys that come before its page is ready and hands them over in order.
void type_into(const std::string& id, const std::string& keys) {
  ASSERT_EQ(
      std::system(("xdotool windowactivate --sync " + id + " && xdotool key " + keys).c_str()), 0);
}

std::optional<MiniRect> saved_mini_rect(const std::filesystem::path& config) {
  auto settings = read_settings(testing::read_file(config / "com.brenic.zuvan" / "settings.json"));
  return settings ? settings->mini_rect : std::nullopt;
}

// The mini window the user moved is where mini mode puts it after a restart; closing in mini
// mode keeps its place too.
TEST(DesktopProgram, TheMiniWindowComesBackWhereItWasLeft) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "wide.mp4", 60, "", "testsrc=size=640x360:rate=25"));
  const std::string clip = (tmp / "wide.mp4").string();
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string()};
  // Where the user moves the mini window, before and after the restart.
  const MiniRect moved = scaled({300, 200, 400, 225}), moved_again = scaled({320, 210, 400, 225});
  {
    testing::ChildProcess zuvan({ZUVAN_PROGRAM, clip}, env);
    const std::string id = wait_for_window(zuvan);
    ASSERT_FALSE(id.empty());
    wait_for_page(id, "wide.mp4");
    const std::string normal = settled_frame(id);
    const std::string corner = frame_text(mini_corner());
    type_into(id, "ctrl+m");
    ASSERT_EQ(wait_for_frame(id, corner), corner);
    move_window(id, moved);
    ASSERT_EQ(wait_for_frame(id, frame_text(moved)), frame_text(moved));
    type_into(id, "ctrl+m");
    EXPECT_EQ(wait_for_frame(id, normal), normal);
    EXPECT_EQ(saved_mini_rect(tmp / "config"), moved);
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    ASSERT_EQ(zuvan.wait(kStuckLimit), 0);
  }
  testing::ChildProcess again({ZUVAN_PROGRAM, clip}, env);
  const std::string id = wait_for_window(again);
  ASSERT_FALSE(id.empty());
  wait_for_page(id, "wide.mp4");
  type_into(id, "ctrl+m");
  EXPECT_EQ(wait_for_frame(id, frame_text(moved)), frame_text(moved));
  const std::filesystem::path pictures = ZUVAN_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(pictures);
  EXPECT_EQ(
      std::system(
          ("import -window root '" + (pictures / "mini-after-restart.png").string() + "'").c_str()),
      0);
  // Closed in mini mode: the place is kept, and the program still ends cleanly.
  move_window(id, moved_again);
  ASSERT_EQ(wait_for_frame(id, frame_text(moved_again)), frame_text(moved_again));
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(again.wait(kStuckLimit), 0);
  EXPECT_EQ(saved_mini_rect(tmp / "config"), moved_again);
}

// The window's _NET_WM_STATE as the window manager has it.
std::string wm_state(const std::string& id) {
  return testing::command_output("xprop -id " + id + " _NET_WM_STATE");
}

// Waits until the window manager has the window in `state` (a _NET_WM_STATE atom) or, with
// `on` false, out of it; whether it came.
bool wait_for_state(const std::string& id, const std::string& state, bool on) {
  return wait_until([&] { return (wm_state(id).find(state) != std::string::npos) == on; },
                    kStuckLimit, 50ms);
}

// Mini mode on and off again gives back the window it took, as the window manager has it:
// right after a start, from a maximised window (maximised again, and unmaximising gives the
// old size) and from full screen (the normal window), with the second Ctrl+M at once or once
// the mini window is in its corner. The mini window's own place is the one kept, and the
// window-state file keeps the normal window.
TEST(DesktopProgram, MiniModeOnAndOffGivesBackTheWindowItTook) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "wide.mp4", 60, "", "testsrc=size=640x360:rate=25"));
  const std::string clip = (tmp / "wide.mp4").string();
  const MiniRect corner = mini_corner();
  const std::string corner_frame = frame_text(corner);

  enum class From { Normal, Maximized, FullScreen };
  struct Case {
    const char* what;
    From from;
    bool at_once;  // both keys at once, else the second once the mini window has settled
  };
  const Case cases[] = {
      {"after a start, both keys at once", From::Normal, true},
      {"after a start, the second once in the corner", From::Normal, false},
      {"maximised, both keys at once", From::Maximized, true},
      {"maximised, the second once in the corner", From::Maximized, false},
      {"full screen, both keys at once", From::FullScreen, true},
      {"full screen, the second once in the corner", From::FullScreen, false},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path config = tmp / ("config-" + std::to_string(++run));
    testing::ChildProcess zuvan({ZUVAN_PROGRAM, clip}, {"XDG_CONFIG_HOME=" + config.string()});
    const std::string id = wait_for_window(zuvan);
    ASSERT_FALSE(id.empty());
    wait_for_page(id, "wide.mp4");
    const std::string normal = settled_frame(id);
    std::string before = normal;
    if (c.from == From::Maximized) {
      ASSERT_EQ(
          std::system(("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz").c_str()), 0);
      ASSERT_TRUE(wait_for_state(id, "_NET_WM_STATE_MAXIMIZED_HORZ", true));
      before = settled_frame(id);
      ASSERT_NE(before, normal);
    } else if (c.from == From::FullScreen) {
      type_into(id, "f");
      ASSERT_TRUE(wait_for_state(id, "_NET_WM_STATE_FULLSCREEN", true));
      before = settled_frame(id);
      ASSERT_NE(before, normal);
    }

    if (c.at_once) {
      type_into(id, "ctrl+m ctrl+m");
    } else {
      type_into(id, "ctrl+m");
      ASSERT_EQ(wait_for_frame(id, corner_frame), corner_frame);
      ASSERT_EQ(settled_frame(id), corner_frame);
      // Into the window that still has the focus, as a user types: activating it again would
      // have the window manager place it once more.
      ASSERT_EQ(std::system("xdotool key ctrl+m"), 0);
    }
    // Left mini mode: its place was kept, and the window is back as it was (full screen is
    // left for the normal window).
    std::optional<MiniRect> kept;
    wait_until([&] { return (kept = saved_mini_rect(config)) == corner; }, kStuckLimit, 50ms);
    EXPECT_EQ(kept, corner);
    EXPECT_TRUE(wait_for_state(id, "_NET_WM_STATE_ABOVE", false)) << wm_state(id);
    if (c.from == From::Maximized) {
      EXPECT_TRUE(wait_for_state(id, "_NET_WM_STATE_MAXIMIZED_HORZ", true)) << wm_state(id);
      EXPECT_EQ(wait_for_frame(id, before), before);
      ASSERT_EQ(
          std::system(("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz").c_str()),
          0);
    }
    EXPECT_EQ(wait_for_frame(id, normal), normal);
    EXPECT_TRUE(wait_for_state(id, "_NET_WM_STATE_FULLSCREEN", false)) << wm_state(id);

    // The next start opens the normal window.
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    ASSERT_EQ(zuvan.wait(10s), 0);
    const auto state = load_window_state(config / kAppIdentifier);
    ASSERT_TRUE(state);
    // The file keeps the window's own pixels.
    EXPECT_EQ(std::to_string(state->width * window_scale()) + "x" +
                  std::to_string(state->height * window_scale()),
              normal.substr(0, normal.find('+')));
    EXPECT_FALSE(state->maximized);
  }
}

// A window closed maximised opens maximised, and unmaximising gives its normal size.
TEST(DesktopProgram, AWindowClosedMaximisedOpensMaximised) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 30));
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + (tmp / "config").string()};
  std::string normal;
  {
    testing::ChildProcess zuvan({ZUVAN_PROGRAM, (tmp / "clip.mp4").string()}, env);
    const std::string id = wait_for_window(zuvan);
    ASSERT_FALSE(id.empty());
    wait_for_page(id, "clip.mp4");
    normal = settled_frame(id);
    ASSERT_EQ(std::system(("wmctrl -i -r " + id + " -b add,maximized_vert,maximized_horz").c_str()),
              0);
    ASSERT_TRUE(wait_for_state(id, "_NET_WM_STATE_MAXIMIZED_HORZ", true));
    ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
    ASSERT_EQ(zuvan.wait(10s), 0);
  }
  const auto state = load_window_state(tmp / "config" / kAppIdentifier);
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->maximized);
  testing::ChildProcess again({ZUVAN_PROGRAM, (tmp / "clip.mp4").string()}, env);
  const std::string id = wait_for_window(again);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(wait_for_state(id, "_NET_WM_STATE_MAXIMIZED_HORZ", true)) << wm_state(id);
  wait_for_page(id, "clip.mp4");
  ASSERT_EQ(
      std::system(("wmctrl -i -r " + id + " -b remove,maximized_vert,maximized_horz").c_str()), 0);
  EXPECT_EQ(wait_for_frame(id, normal), normal);
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(again.wait(10s), 0);
}

// On a private session bus: the media controls step through the folder and pause the
// player, their changes are signalled, and the launcher hears how far the file has played.
TEST(DesktopProgram, MediaControlsAndLauncherProgressOnTheSessionBus) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  testing::SignalLog log(bus.address());
  ASSERT_TRUE(log.ok());
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "a.mp4", 60));
  std::filesystem::copy_file(tmp / "a.mp4", tmp / "b.mp4");
  std::filesystem::copy_file(tmp / "a.mp4", tmp / "c.mp4");
  const auto ready = tmp / "ready.log";
  testing::ChildProcess zuvan({ZUVAN_PROGRAM, (tmp / "b.mp4").string()},
                              {"XDG_CONFIG_HOME=" + (tmp / "config").string(),
                               "ZUVAN_READY_LOG=" + ready.string(), bus.env()});
  const std::string id = wait_for_window(zuvan);
  ASSERT_FALSE(id.empty());
  const auto call = [&](const std::string& method) {
    return testing::gdbus_call(bus.address(), "org.mpris.MediaPlayer2.zuvan",
                               "/org/mpris/MediaPlayer2", method);
  };

  // The played fraction grows while the file plays.
  double first = 0;
  const std::string progress = log.signals.wait_for([&](const std::string& s) {
    const auto p = launcher_progress(s);
    if (p && *p > 0 && *p <= 1) first = *p;
    return first > 0;
  });
  ASSERT_FALSE(progress.empty()) << "no launcher progress";
  EXPECT_FALSE(
      log.signals
          .wait_for([&](const std::string& s) { return launcher_progress(s).value_or(0) > first; })
          .empty());
  ASSERT_NE(call("org.freedesktop.DBus.Properties.Get \"'org.mpris.MediaPlayer2.Player'\" "
                 "\"'PlaybackStatus'\"")
                .find("'Playing'"),
            std::string::npos);

  // Play/pause pauses; the launcher keeps showing the progress while paused.
  log.signals.clear();
  EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.PlayPause"), "()");
  EXPECT_FALSE(log.signals.wait_for_part("'PlaybackStatus': <'Paused'>").empty());
  EXPECT_FALSE(
      log.signals.wait_for([](const std::string& s) { return launcher_progress(s).has_value(); })
          .empty());

  // Next and previous step through the folder; the title follows.
  EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Next"), "()");
  EXPECT_FALSE(log.signals.wait_for_part("'xesam:title': <'c.mp4'>").empty());
  EXPECT_NE(wait_for_ready(ready, (tmp / "c.mp4").string()).find("c.mp4"), std::string::npos);
  log.signals.clear();
  EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Previous"), "()");
  EXPECT_FALSE(log.signals.wait_for_part("'xesam:title': <'b.mp4'>").empty());
  EXPECT_EQ(call("org.mpris.MediaPlayer2.Player.Previous"), "()");
  EXPECT_FALSE(log.signals.wait_for_part("'xesam:title': <'a.mp4'>").empty());
  EXPECT_FALSE(log.signals.wait_for_part("'CanGoPrevious': <false>").empty());
  EXPECT_FALSE(log.signals.wait_for_part("'PlaybackStatus': <'Playing'>").empty());

  EXPECT_EQ(call("org.mpris.MediaPlayer2.Raise"), "()");
  ASSERT_EQ(std::system(("wmctrl -i -c " + id).c_str()), 0);
  EXPECT_EQ(zuvan.wait(kStuckLimit), 0);
}

}  // namespace
}  // namespace zuvan
