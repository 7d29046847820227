// The controls bar in the real window: the page's own buttons and menu rows, clicked in
// WebKit, change what the real engine plays, as the snapshot shows; each menu is
// photographed open over the video into the build folder (test-output/).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/json_reader.h"
#include "engine/engine_calls.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/page_dom.h"
#include "support/sound_server.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::click;
using testing::exists;
using testing::js_text;
using testing::page_call;
using testing::pump_until;
using testing::save_window;
using testing::snapshot_prop;
using testing::text_of;

using DesktopWindow = testing::DesktopTest;

struct MenuCase {
  const char* name;    // of the picture
  const char* toggle;  // the toggle's accessible label
  const char* label;   // the menu's accessible label
};

constexpr MenuCase kMenus[] = {
    {"subtitles", "Subtitles (C)", "Subtitles"},
    {"audio", "Audio (A)", "Audio"},
    {"speed", "Playback speed ([ / ])", "Speed"},
    {"picture", "Picture: brightness, contrast, deinterlacing", "Picture"},
    {"more", "More: screenshot, editing tools, file info, shortcuts, settings", "More"},
    {"chapters", "Chapters (Page Down / Page Up)", "Chapters"},
};

std::string toggle_selector(const MenuCase& menu) {
  return std::string(".controls button[aria-label=\"") + menu.toggle + "\"]";
}

std::string menu_selector(const MenuCase& menu) {
  return std::string(".menu[aria-label=\"") + menu.label + "\"]";
}

TEST_F(DesktopWindow, TheMenusChooseTheSubtitlesTheSecondAudioTrackAndAChapter) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip_with_tracks(tmp / "tracks.mkv"));
  testing::sound_to_null_device(tmp.path());
  auto shell = testing::start_desktop(tmp / "data", (tmp / "tracks.mkv").string());
  ASSERT_TRUE(shell);
  auto main = testing::main_window(*shell);
  ASSERT_TRUE(main);
  ASSERT_TRUE(testing::web_view_built(*main));
  GtkWidget* window = main->window();
  WebKitWebView* view = testing::page_view(*main);
  auto state = shell->states().player.copy();
  ASSERT_TRUE(state);
  ASSERT_TRUE(pump_until([&] { return state->last_ready.copy().has_value(); }));

  // The page has drawn the bar and knows both audio tracks; pausing keeps the bar up. The
  // first chapter lasts long enough to be the one playing still when the pause has come.
  ASSERT_TRUE(
      pump_until([&] { return text_of(view, toggle_selector(kMenus[1]) + " .count") == "\"2\""; }));
  ASSERT_TRUE(
      pump_until([&] { return click(view, ".controls button[aria-label=\"Pause (Space)\"]"); }));
  ASSERT_TRUE(
      pump_until([&] { return snapshot_prop(view, "pause") == json::Value::boolean(true); }));
  EXPECT_EQ(snapshot_prop(view, "aid"), json::Value::string("1"));
  // A busy machine may have played into the second chapter before the pause: back to the first.
  ASSERT_EQ(page_call(view,
                      "await window.__ZUVAN__.invoke('mpv_command', {args: ['seek', '1', "
                      "'absolute+exact']}); return true;"),
            "true");
  EXPECT_TRUE(pump_until([&] { return text_of(view, ".controls .chapter") == "\"Opening\""; }))
      << text_of(view, ".controls .chapter");

  for (const MenuCase& menu : kMenus) {
    SCOPED_TRACE(menu.name);
    ASSERT_TRUE(click(view, toggle_selector(menu)));
    ASSERT_TRUE(pump_until([&] { return exists(view, menu_selector(menu)); }));
    ASSERT_TRUE(testing::page_at_rest(view));  // faded in and drawn
    save_window(window, std::string("controls-menu-") + menu.name);

    const std::string name = menu.name;
    if (name == "subtitles") {
      ASSERT_TRUE(click(view, ".menu .item", "English"));
      ASSERT_TRUE(
          pump_until([&] { return snapshot_prop(view, "sid") == json::Value::string("1"); }));
    } else if (name == "audio") {
      ASSERT_TRUE(click(view, ".menu .item", "Commentary"));
      ASSERT_TRUE(
          pump_until([&] { return snapshot_prop(view, "aid") == json::Value::string("2"); }));
    } else if (name == "chapters") {
      ASSERT_TRUE(click(view, ".menu .item", "Middle part"));
      ASSERT_TRUE(
          pump_until([&] { return snapshot_prop(view, "chapter") == json::Value::integer(1); }));
    } else {
      ASSERT_TRUE(click(view, toggle_selector(menu)));  // a toggle closes its own menu
    }
    ASSERT_TRUE(pump_until([&] { return !exists(view, ".menu"); }));
  }

  // The page follows the engine: the second audio track is the chosen one, the chapter and
  // the subtitles are on the bar.
  ASSERT_TRUE(pump_until([&] { return text_of(view, ".controls .chapter") == "\"Middle part\""; }));
  EXPECT_TRUE(exists(view, toggle_selector(kMenus[0]) + " .dot"));
  ASSERT_TRUE(click(view, toggle_selector(kMenus[1])));
  const std::string chosen = js_text("French \u2013 Commentary \u00b7 AAC \u00b7 mono");
  EXPECT_TRUE(pump_until([&] { return text_of(view, ".menu .item.sel .label") == chosen; }))
      << text_of(view, ".menu .item.sel .label") << " is not " << chosen;
  // The chapter's start is where the picture stands (the page reads times without ".0").
  const auto position = snapshot_prop(view, "time-pos");
  ASSERT_TRUE(position &&
              (position->kind() == json::Kind::Int || position->kind() == json::Kind::Float));
  EXPECT_GE(position->number_as_double(), testing::kTrackClipChapterSeconds - 0.1);

  testing::close_desktop(*state, window);
}

// With a sound server of its own (two outputs and a hands-free one), the audio menu lists the
// outputs a user may choose and choosing one moves the sound there.
TEST_F(DesktopWindow, TheAudioMenuChoosesASoundOutput) {
  testing::SoundServer server;
  if (!testing::SoundServer::installed()) GTEST_SKIP() << server.problem();
  ASSERT_EQ(server.problem(), "");
  ASSERT_TRUE(server.load_three_sinks());
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 60));
  start_playing(tmp / "data", (tmp / "clip.mp4").string());
  WebKitWebView* view = testing::page_view(*main);

  const MenuCase& audio = kMenus[1];
  ASSERT_TRUE(pump_until([&] { return click(view, toggle_selector(audio)); }));
  const std::string outputs = "[role=radiogroup][aria-label=\"Sound output\"] .label";
  const std::string listed = "return [...document.querySelectorAll(" + testing::js_text(outputs) +
                             ")].map((e) => e.textContent.trim()).join('|');";
  ASSERT_TRUE(pump_until([&] {
    return page_call(view, listed) ==
           "\"Automatic (system default)|Desk Speakers|Studio Monitors\"";
  })) << page_call(view, listed);

  ASSERT_TRUE(click(view, outputs, "Studio Monitors"));
  const auto chosen = [&] {
    auto snapshot =
        json::parse(page_call(view, "return await window.__ZUVAN__.invoke('get_snapshot', {});"));
    const json::Value* settings = snapshot ? snapshot->find("settings") : nullptr;
    const json::Value* device = settings != nullptr ? settings->find("audioDevice") : nullptr;
    return device != nullptr && !device->is_null() ? device->as_string() : "";
  };
  ASSERT_TRUE(pump_until([&] { return chosen() == "pulse/zv_two"; })) << chosen();
  EXPECT_EQ(engine_get_property_string(*player->engine, "audio-device"), "pulse/zv_two");
  EXPECT_TRUE(pump_until([&] { return server.stream_sink() == "zv_two"; })) << server.stream_sink();
  stop_engine();
}

}  // namespace
}  // namespace zuvan
