// The page in the real window, read and clicked through JavaScript: elements by CSS selector,
// and pictures of the window for the build folder's test-output/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "support/desktop.h"

namespace zuvan::testing {

// A text as a JavaScript string literal.
inline std::string js_text(const std::string& text) {
  return json::to_json(json::Value::string(text));
}

// Clicks the first element that matches `selector` and whose text contains `text`; false
// when there is none.
inline bool click(WebKitWebView* view, const std::string& selector, const std::string& text = "") {
  return page_call(view, "const found = [...document.querySelectorAll(" + js_text(selector) +
                             ")].find((e) => e.textContent.includes(" + js_text(text) +
                             ")); if (!found) return false; found.click(); return true;") == "true";
}

inline bool exists(WebKitWebView* view, const std::string& selector) {
  return page_call(view, "return document.querySelector(" + js_text(selector) + ") !== null;") ==
         "true";
}

// The text of the first element that matches, trimmed; null (as JSON) when there is none.
inline std::string text_of(WebKitWebView* view, const std::string& selector) {
  return page_call(view, "return document.querySelector(" + js_text(selector) +
                             ")?.textContent.trim() ?? null;");
}

// One engine property as the page's get_snapshot reports it.
inline std::optional<json::Value> snapshot_prop(WebKitWebView* view, const std::string& name) {
  auto snapshot =
      json::parse(page_call(view, "return await window.__ZUVAN__.invoke('get_snapshot', {});"));
  if (!snapshot) return std::nullopt;
  const json::Value* props = snapshot->find("props");
  const json::Value* value = props != nullptr ? props->find(name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return *value;
}

// Waits until nothing moves on the page (no transition or animation that comes to an end is
// running: a menu has faded in, the bars have faded out) and the page has painted that (two
// of its animation frames have passed); false when it does not come to rest.
inline bool page_at_rest(WebKitWebView* view) {
  return pump_until([&] {
    return page_call(view,
                     "await new Promise((done) => requestAnimationFrame(() => "
                     "requestAnimationFrame(done)));"
                     "return document.getAnimations().every((a) => a.playState !== 'running' ||"
                     " a.effect?.getComputedTiming().endTime === Infinity);") == "true";
  });
}

// Writes what the window shows to test-output/{name}.png in the build folder.
inline void save_window(GtkWidget* window, const std::string& name) {
  const std::filesystem::path folder = ZUVAN_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(folder);
  GdkPixbuf* shot = capture_window(window);
  ASSERT_NE(shot, nullptr);
  GError* e = nullptr;
  const std::string path = (folder / (name + ".png")).string();
  EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", &e, nullptr))
      << path << ": " << (e != nullptr ? e->message : "?");
  if (e != nullptr) g_error_free(e);
  g_object_unref(shot);
}

}  // namespace zuvan::testing
