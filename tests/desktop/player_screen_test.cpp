// The player screen in the real window: keys pressed on the keyboard (through the X server's
// test extension) reach the page and drive the engine; the title names the file; a file named
// at the start that cannot be opened is said.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "app/start_file.h"
#include "core/files.h"
#include "core/json_reader.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/page_dom.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::page_call;
using testing::pump_for;
using testing::pump_until;

class DesktopPlayerScreen : public testing::DesktopTest {
 protected:
  // Presses keys; each step waits for what they change.
  void press(const std::string& keys) { ASSERT_NO_FATAL_FAILURE(press_keys(keys)); }

  json::Value prop(const char* name) {
    const std::string text =
        page_call(testing::page_view(*main),
                  "return (await window.__ZUVAN__.invoke('get_snapshot', {})).props;");
    auto props = json::parse(text);
    const json::Value* v = props ? props->find(name) : nullptr;
    return v != nullptr ? *v : json::Value();
  }
};

TEST_F(DesktopPlayerScreen, KeysDriveThePlayerAndTheTitleNamesTheFile) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 60));
  ASSERT_NO_FATAL_FAILURE(start_playing(tmp / "data", (tmp / "clip.mp4").string()));
  ASSERT_TRUE(pump_until([&] { return gtk_widget_get_visible(main->window()); }));

  // Space pauses.
  press("space");
  ASSERT_TRUE(pump_until([&] {
    const auto paused = prop("pause");
    return paused.kind() == json::Kind::Bool && paused.as_bool();
  }));

  // Right skips forward (5 s by default) while paused. The page's JSON writes a whole
  // number of seconds without a fraction, so the position is read as any number.
  const double before = prop("time-pos").number_as_double();
  press("Right");
  ASSERT_TRUE(pump_until([&] {
    const auto t = prop("time-pos");
    return t.is_number() && t.number_as_double() >= before + 4;
  })) << "time-pos stayed near "
      << before;

  // F switches full screen on and off.
  press("f");
  ASSERT_TRUE(pump_until([&] { return *main->is_fullscreen(); }));
  press("f");
  ASSERT_TRUE(pump_until([&] { return !*main->is_fullscreen(); }));

  // The title names the file.
  ASSERT_TRUE(pump_until([&] {
    return std::string(gtk_window_get_title(GTK_WINDOW(main->window()))).find("clip") !=
           std::string::npos;
  })) << gtk_window_get_title(GTK_WINDOW(main->window()));

  // A picture of the player screen over the video, to look at.
  pump_for(500ms);
  EXPECT_TRUE(testing::save_window_png(main->window(), "player-screen.png"));
  stop_engine();
}

// A file named on the command line that can't be opened is said on the error card, in the words
// an open from the window would use, instead of the empty window showing without a word.
TEST_F(DesktopPlayerScreen, AFileOnTheCommandLineThatCannotBeOpenedIsSaid) {
  testing::TempDir tmp;
  std::filesystem::create_directory(tmp / "folder.mp4");
  ASSERT_EQ(::mkfifo((tmp / "pipe.mp4").c_str(), 0600), 0);
  const std::string dir = tmp.path().string();
  const std::pair<const char*, std::string> cases[] = {
      {"missing.mp4", "File not found: " + dir + "/missing.mp4"},
      {"folder.mp4", "That's a folder. Please choose a video file inside it."},
      {"pipe.mp4", not_regular_file_error(dir + "/pipe.mp4")},
  };
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    ASSERT_NO_FATAL_FAILURE(start(tmp / "data", file_from_args({"zuvan", name}, tmp.path())));
    ASSERT_TRUE(page_ready());
    std::string shown;
    EXPECT_TRUE(pump_until([&] {
      shown = testing::text_of(testing::page_view(*main), ".error-card .message");
      return shown == testing::js_text(message);
    })) << shown;
    EXPECT_TRUE(gtk_widget_get_visible(main->window()));
    stop_engine();
  }
}

}  // namespace
}  // namespace zuvan
