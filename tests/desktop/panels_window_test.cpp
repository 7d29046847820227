// The panels in the real window: the info panel lists this launch's own timing steps, the
// "Large" subtitle style makes the engine draw bigger subtitles, and a skip amount typed into
// the settings panel is there again after a restart. Each panel is photographed open over
// the video into the build folder (test-output/).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/json_reader.h"
#include "support/desktop.h"
#include "support/media.h"
#include "support/page_dom.h"
#include "support/temp_dir.h"

namespace zuvan {
namespace {

using namespace std::chrono_literals;
using testing::click;
using testing::exists;
using testing::js_text;
using testing::page_call;
using testing::pump_for;
using testing::pump_until;
using testing::snapshot_prop;

class DesktopPanels : public testing::DesktopTest {
 protected:
  WebKitWebView* view() { return testing::page_view(*main); }

  // Starts the window playing `file`; the page has drawn its controls (and so listens to the
  // keys).
  void start_page(const std::filesystem::path& data_dir, const std::filesystem::path& file) {
    ASSERT_NO_FATAL_FAILURE(start_playing(data_dir, file.string()));
  }

  // A key-down on the page, as the keyboard sends it.
  void press(const std::string& key, bool ctrl = false) {
    ASSERT_EQ(page_call(view(), "window.dispatchEvent(new KeyboardEvent('keydown', {key: " +
                                    js_text(key) + ", ctrlKey: " + (ctrl ? "true" : "false") +
                                    ", bubbles: true, cancelable: true})); return true;"),
              "true");
  }

  bool panel_open(const std::string& title) {
    return exists(view(), "[role=\"dialog\"][aria-label=" + js_text(title) + "]");
  }

  // Opens a panel with its key and waits until it is drawn.
  void open_panel(const std::string& key, bool ctrl, const std::string& title) {
    ASSERT_NO_FATAL_FAILURE(press(key, ctrl));
    ASSERT_TRUE(pump_until([&] { return panel_open(title); })) << title;
  }

  // Photographs the window once the page has painted what it holds now: two of its animation
  // frames have passed and the window has had time to show the last.
  void photograph(const std::string& name) {
    ASSERT_EQ(page_call(view(),
                        "await new Promise((done) => requestAnimationFrame(() => "
                        "requestAnimationFrame(done))); return true;"),
              "true");
    pump_for(300ms);
    testing::save_window(main->window(), name);
  }

  // Photographs the open panel with its body scrolled to the end as well, when it scrolls.
  void photograph_whole(const std::string& name) {
    ASSERT_NO_FATAL_FAILURE(photograph(name));
    const std::string scrolled =
        page_call(view(),
                  "const body = document.querySelector('[role=\"dialog\"] .body');"
                  "if (body.scrollHeight <= body.clientHeight) return false;"
                  "body.scrollTop = body.scrollHeight; return true;");
    if (scrolled == "true") {
      ASSERT_NO_FATAL_FAILURE(photograph(name + "-end"));
    }
  }

  void close_panel() {
    ASSERT_NO_FATAL_FAILURE(press("Escape"));
    ASSERT_TRUE(pump_until([&] { return !exists(view(), "[role=\"dialog\"]"); }));
  }

  // The texts of the elements that match, in document order.
  std::vector<std::string> texts(const std::string& selector) {
    auto list =
        json::parse(page_call(view(), "return [...document.querySelectorAll(" + js_text(selector) +
                                          ")].map((e) => e.textContent.trim());"));
    std::vector<std::string> out;
    if (list && list->kind() == json::Kind::Array) {
      for (const json::Value& item : list->items())
        out.push_back(item.as_string());
    }
    return out;
  }
};

// "612 ms" → 612.
int whole_ms(const std::string& text) {
  return std::stoi(text.substr(0, text.find(' ')));
}

TEST_F(DesktopPanels, TheInfoPanelListsThisLaunchsStepsThatAddUpToTheTotal) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 20));
  testing::sound_to_null_device(tmp.path());
  ASSERT_NO_FATAL_FAILURE(start_page(tmp / "data", tmp / "clip.mp4"));
  const auto report = player->last_ready.copy();
  ASSERT_TRUE(report && report->timing);
  const StartupTiming& timing = *report->timing;
  EXPECT_EQ(timing.kind, "launch");

  ASSERT_NO_FATAL_FAILURE(open_panel("i", false, "File info and open speed"));
  photograph_whole("panel-info");

  // The steps of this launch, as the native side measured them, each in whole milliseconds.
  std::vector<std::string> labels;
  for (const TimingStep& step : timing.steps)
    labels.push_back(step.label);
  EXPECT_EQ(texts("ol.steps .label"), labels);
  const auto shown = texts("ol.steps .ms");
  ASSERT_EQ(shown.size(), timing.steps.size());
  int sum = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(whole_ms(shown[i]), std::lround(timing.steps[i].ms)) << labels[i];
    sum += whole_ms(shown[i]);
  }
  const auto total = texts(".speed .total");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(whole_ms(total[0]), std::lround(timing.total_ms));
  EXPECT_GT(whole_ms(total[0]), 0);
  // The steps follow one another from the start to the shown window: rounded to whole
  // milliseconds each, they add up to the total within one per step.
  EXPECT_LE(std::abs(sum - whole_ms(total[0])), static_cast<int>(shown.size()))
      << "steps " << sum << " ms, total " << total[0];
  EXPECT_EQ(texts(".speed h3")[0].rfind("Launch to first frame: ", 0), 0u);
  EXPECT_EQ(testing::text_of(view(), "dl.rows dd"), js_text("clip.mp4"));

  // The shortcuts panel replaces it from its key.
  ASSERT_NO_FATAL_FAILURE(open_panel("?", false, "Keyboard shortcuts"));
  EXPECT_FALSE(panel_open("File info and open speed"));
  photograph_whole("panel-shortcuts");
  close_panel();
  stop_engine();
}

// The extent of the subtitle's bright letters in the lower part of the window: their height
// in pixels, 0 when none shows.
int subtitle_height(GtkWidget* window) {
  GdkPixbuf* shot = testing::capture_window(window);
  if (shot == nullptr) return -1;
  const int width = gdk_pixbuf_get_width(shot), height = gdk_pixbuf_get_height(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  const guchar* data = gdk_pixbuf_get_pixels(shot);
  int top = height, bottom = -1;
  for (int y = height / 2; y < height; ++y) {
    for (int x = width / 10; x < width * 9 / 10; ++x) {
      const guchar* p = data + y * stride + x * channels;
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  g_object_unref(shot);
  return bottom < 0 ? 0 : bottom - top + 1;
}

TEST_F(DesktopPanels, TheLargeStyleMakesTheSubtitlesBiggerOnScreen) {
  testing::TempDir tmp;
  // Long enough that the subtitle still shows when the test has come to its end on a loaded
  // machine.
  ASSERT_TRUE(testing::make_clip_with_subtitle(tmp / "talk.mkv", 180, "Big and small letters"));
  testing::sound_to_null_device(tmp.path());
  ASSERT_NO_FATAL_FAILURE(start_page(tmp / "data", tmp / "talk.mkv"));
  GtkWidget* window = main->window();
  ASSERT_EQ(page_call(view(),
                      "await window.__ZUVAN__.invoke('mpv_command', {args: ['set', 'sid', '1']});"
                      "return true;"),
            "true");
  ASSERT_TRUE(pump_until([&] { return snapshot_prop(view(), "sid") == json::Value::string("1"); }));

  // Locked, the bars and the messages leave the picture alone.
  const auto locked_and_clear = [&] {
    EXPECT_NO_FATAL_FAILURE(press("l"));
    EXPECT_TRUE(pump_until([&] {
      return !exists(view(), ".bottom:not(.hidden)") && !exists(view(), ".unlock") &&
             !exists(view(), ".osd");
    }));
    EXPECT_TRUE(testing::page_at_rest(view()));  // the bars have faded out
  };
  locked_and_clear();
  ASSERT_TRUE(pump_until([&] { return subtitle_height(window) > 10; })) << subtitle_height(window);
  const int before = subtitle_height(window);
  photograph("subtitles-classic");

  // Unlocked, the subtitles menu's row opens the panel; "Large" sets the size to 140 %.
  ASSERT_NO_FATAL_FAILURE(press("l"));
  ASSERT_TRUE(click(view(), ".controls button[aria-label=\"Subtitles (C)\"]"));
  ASSERT_TRUE(pump_until([&] { return click(view(), ".menu .item", "Subtitle style"); }));
  ASSERT_TRUE(pump_until([&] { return panel_open("Subtitle style"); }));
  ASSERT_TRUE(click(view(), ".preset", "Large"));
  ASSERT_TRUE(pump_until([&] {
    return exists(view(), ".preset.sel") &&
           testing::text_of(view(), ".preset.sel .name") == "\"Large\"";
  }));
  ASSERT_TRUE(pump_until([&] {
    const auto scale = snapshot_prop(view(), "sub-scale");
    // The engine keeps the size as a single-precision number.
    return scale && std::abs(scale->number_as_double() - 1.4) < 1e-3;
  }));
  photograph_whole("panel-sub-style");
  close_panel();

  locked_and_clear();
  EXPECT_TRUE(pump_until([&] { return subtitle_height(window) > before * 1.25; }))
      << "the subtitle stays " << subtitle_height(window) << " px high (it was " << before << ")";
  photograph("subtitles-large");

  // The style is the stored one.
  std::ifstream file(tmp / "data" / "settings.json");
  std::stringstream stored;
  stored << file.rdbuf();
  EXPECT_NE(stored.str().find("\"preset\": \"large\""), std::string::npos) << stored.str();
  stop_engine();
}

TEST_F(DesktopPanels, ASkipAmountTypedInTheSettingsSurvivesARestart) {
  testing::TempDir tmp;
  ASSERT_TRUE(testing::make_clip(tmp / "clip.mp4", 20));
  testing::sound_to_null_device(tmp.path());
  const auto data = tmp / "data";
  ASSERT_NO_FATAL_FAILURE(start_page(data, tmp / "clip.mp4"));
  ASSERT_NO_FATAL_FAILURE(open_panel(",", true, "Settings"));
  const std::string field = "input[aria-label=\"Arrow keys forward seconds\"]";
  EXPECT_EQ(page_call(view(), "return document.querySelector(" + js_text(field) + ").value;"),
            "\"5\"");
  ASSERT_EQ(page_call(view(), "const field = document.querySelector(" + js_text(field) +
                                  "); field.focus(); field.value = '12.5';"
                                  "field.dispatchEvent(new Event('input', {bubbles: true}));"
                                  "return true;"),
            "true");
  const auto saved = [&] {
    std::ifstream file(data / "settings.json");
    std::stringstream text;
    text << file.rdbuf();
    return text.str().find("\"arrowForward\": 12.5,") != std::string::npos;
  };
  ASSERT_TRUE(pump_until(saved));
  ASSERT_TRUE(pump_until([&] { return testing::text_of(view(), ".status") == "\"Saved\""; }));
  photograph_whole("panel-settings");
  stop_engine();

  ASSERT_NO_FATAL_FAILURE(start_page(data, tmp / "clip.mp4"));
  ASSERT_NO_FATAL_FAILURE(open_panel(",", true, "Settings"));
  EXPECT_EQ(page_call(view(), "return document.querySelector(" + js_text(field) + ").value;"),
            "\"12.5\"");
  ASSERT_NO_FATAL_FAILURE(open_panel("?", false, "Keyboard shortcuts"));
  EXPECT_NE(page_call(view(), "return document.querySelector('.shortcuts').textContent;")
                .find("Back 5 s / forward 12.5 s"),
            std::string::npos);
  stop_engine();
}

}  // namespace
}  // namespace zuvan
