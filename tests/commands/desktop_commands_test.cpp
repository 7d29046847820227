// Handing the user over to the desktop, through the zuvan-headless program: a file shown in
// its folder by a file manager on a private session bus, or with the default application for
// folders when no file manager answers there; and the default-applications settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/json_writer.h"
#include "support/headless.h"
#include "support/session_bus.h"
#include "support/temp_dir.h"
#include "support/waits.h"

namespace zuvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string answer_of(testing::HeadlessDriver& driver, int id, const std::string& cmd,
                      const std::string& args = "{}") {
  return json::to_json(driver.call(id, cmd, args));
}

std::string reveal(testing::HeadlessDriver& driver, int id, const fs::path& path) {
  return answer_of(driver, id, "reveal_file",
                   R"({"path":)" + json::to_string_literal(path.string()) + "}");
}

void write_script(const fs::path& file, const std::string& body) {
  testing::write_file(file, "#!/bin/sh\n" + body + "\n");
  fs::permissions(file, fs::perms::owner_all);
}

// The file's text once it is there and not empty, or empty after a while.
std::string wait_for_text(const fs::path& file) {
  std::string text;
  testing::wait_until([&] { return !(text = testing::read_file(file)).empty(); },
                      testing::kStuckLimit, 25ms);
  return text;
}

TEST(RevealFile, TheFileManagerOnTheBusShowsAnyFileTheProgramWroteOrOpened) {
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  testing::FakeFileManager files(bus.address());
  ASSERT_TRUE(files.ok());
  testing::TempDir home;
  fs::create_directories(home / "out" / "folder.png");
  struct Case {
    const char* name;
    const char* uri_name;  // as the URI spells it
  };
  const Case cases[] = {
      {"Shot 00-00-07.PNG", "Shot%2000-00-07.PNG"},
      {"saved video.mp4", "saved%20video.mp4"},
      {"anim \u00e9.gif", "anim%20%C3%A9.gif"},
      {"sound.m4a", "sound.m4a"},
      {"#100%.png", "%23100%25.png"},
  };
  testing::HeadlessOptions options;
  options.env = {bus.env()};
  testing::HeadlessDriver driver(home, {}, options);
  int id = 0;
  for (const auto& c : cases) {
    testing::write_file(home / "out" / c.name, "picture");
    ++id;
    EXPECT_EQ(reveal(driver, id, home / "out" / c.name),
              R"({"id":)" + std::to_string(id) + R"(,"ok":null})")
        << c.name;
    const std::string uri = "file://" + (home / "out").string() + "/" + c.uri_name;
    EXPECT_EQ(files.shown.wait_for_part(uri), "ShowItems: " + uri) << c.name;
  }

  const std::string gone = R"("err":"That file isn't there any more.")";
  for (const fs::path& missing : {home / "out" / "deleted.png", home / "out" / "folder.png",
                                  fs::path(""), home / "out" / "dangling.png"}) {
    if (missing.filename() == "dangling.png") fs::create_symlink(home / "nowhere", missing);
    EXPECT_NE(reveal(driver, ++id, missing).find(gone), std::string::npos) << missing;
  }
  EXPECT_EQ(files.shown.texts().size(), std::size(cases));
  EXPECT_EQ(driver.close(), 0);
}

// Without a file manager on the bus, or without a bus at all, the folder opens with the
// default application for folders (here a script that writes down what it was given).
TEST(RevealFile, WithoutAFileManagerTheFolderOpensWithTheDefaultApplication) {
  testing::PrivateBus bus;
  ASSERT_TRUE(bus.ok());
  for (const bool with_bus : {true, false}) {
    SCOPED_TRACE(with_bus ? "a bus without a file manager" : "no bus");
    testing::TempDir home;
    fs::create_directories(home / "share" / "applications");
    fs::create_directories(home / "config");
    fs::create_directories(home / "run");
    write_script(home / "open-folder", "echo \"$1\" > '" + (home / "opened").string() + "'");
    testing::write_file(home / "share" / "applications" / "zuvan-test-folders.desktop",
                        "[Desktop Entry]\nType=Application\nName=Folders\nExec=" +
                            (home / "open-folder").string() + " %u\nMimeType=inode/directory;\n");
    testing::write_file(home / "config" / "mimeapps.list",
                        "[Default Applications]\ninode/directory=zuvan-test-folders.desktop\n");
    fs::create_directories(home / "my shots");
    testing::write_file(home / "my shots" / "a.png", "picture");

    testing::HeadlessOptions options;
    options.env = {"XDG_DATA_HOME=" + (home / "share").string(),
                   "XDG_DATA_DIRS=" + (home / "share").string(),
                   "XDG_RUNTIME_DIR=" + (home / "run").string(),
                   with_bus ? bus.env() : "DBUS_SESSION_BUS_ADDRESS="};
    testing::HeadlessDriver driver(home, {}, options);
    EXPECT_EQ(reveal(driver, 1, home / "my shots" / "a.png"), R"({"id":1,"ok":null})");
    // The application asks for a URI and is given the local folder's path.
    EXPECT_EQ(wait_for_text(home / "opened"), (home / "my shots").string() + "\n");
    EXPECT_EQ(driver.close(), 0);
  }
}

TEST(OpenDefaultApps, StartsTheSettingsOfTheRunningDesktop) {
  testing::TempDir home;
  fs::create_directories(home / "bin");
  write_script(home / "bin" / "gnome-control-center",
               "echo \"$@\" > '" + (home / "started").string() + "'");
  const std::string path = "PATH=" + (home / "bin").string() + ":" + std::getenv("PATH");
  struct Case {
    const char* desktops;
    const char* answer;
  };
  const Case cases[] = {
      {"ubuntu:GNOME", R"({"id":1,"ok":null})"},
      {"Hyprland", R"({"id":1,"err":"The system settings couldn't be opened."})"},
      // Known, but its settings program is not installed.
      {"XFCE", R"({"id":1,"err":"The system settings couldn't be opened."})"},
  };
  for (const auto& c : cases) {
    testing::HeadlessOptions options;
    options.env = {path, std::string("XDG_CURRENT_DESKTOP=") + c.desktops};
    testing::HeadlessDriver driver(home, {}, options);
    EXPECT_EQ(answer_of(driver, 1, "open_default_apps"), c.answer) << c.desktops;
    EXPECT_EQ(driver.close(), 0);
  }
  EXPECT_EQ(wait_for_text(home / "started"), "default-apps\n");
}

}  // namespace
}  // namespace zuvan
