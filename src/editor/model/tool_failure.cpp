#include "editor/model/tool_failure.h"

#include <glib.h>

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/text.h"
#include "core/utf8.h"
#include "editor/model/white_space.h"

namespace zuvan {

namespace {

struct KnownCause {
  std::array<std::string_view, 2> phrases;  // an empty phrase is no phrase
  std::string_view message;
};

constexpr std::string_view kDiskFull = "The disk is full.";

constexpr std::string_view kDamaged = "This file couldn't be read for editing (it may be damaged).";

constexpr std::array<KnownCause, 6> kCauses = {{
    {{"could not find tag for codec", "codec not currently supported in container"},
     "One of the tracks can't be stored in this file type. Try saving as MKV."},
    {{"no space left", "disk quota exceeded"}, kDiskFull},
    {{"permission denied", ""}, "Zuvan isn't allowed to write there."},
    {{"invalid data found", ""}, kDamaged},
    // The demuxing library's bare -1 of a damaged file (a seek into a track whose index is
    // broken, a concat list whose piece can't be entered) reads as EPERM's words. The tools
    // write only into the save's own work folder and read what the user may read, so a real
    // permission fault says "permission denied" instead.
    {{"operation not permitted", ""}, kDamaged},
    // A file that ends before its own index says it does (an MP4 whose index was cut short):
    // the demuxer's end of file in the middle of reading it.
    {{"end of file", ""}, kDamaged},
}};

std::string lower_case(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> lower(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), g_free);
  return lower ? std::string(lower.get()) : text;
}

// The longest line of the tool's own words that a message repeats.
constexpr std::size_t kShownLineBytes = 500;

// The line without the "file:" that the tools are given before every media path, where it
// stands at the line's start or after a blank or a quote.
std::string without_file_prefix(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    const bool at_word = i == 0 || line[i - 1] == ' ' || line[i - 1] == '\'' || line[i - 1] == '"';
    if (at_word && line.substr(i).starts_with("file:/")) {
      i += 5;
      continue;
    }
    out += line[i++];
  }
  return out;
}

bool contains_any(std::string_view lower, std::initializer_list<std::string_view> phrases) {
  for (const auto phrase : phrases) {
    if (lower.find(phrase) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string disk_full_error() {
  return std::string(kDiskFull);
}

std::string damaged_file_error() {
  return std::string(kDamaged);
}

bool reports_write_failure(std::string_view error_output) {
  return contains_any(lower_case(utf8::to_valid(error_output)),
                      {"no space left", "disk quota exceeded", "error writing trailer",
                       "error closing file", "file too large"});
}

bool says_disk_full(std::string_view text) {
  return text == kDiskFull ||
         contains_any(lower_case(utf8::to_valid(text)), {"no space left", "disk quota exceeded"});
}

bool RefusedDecoderLines::drop(std::string_view line) {
  line = trim_white_space(line);
  if (last_dropped_ && line.starts_with("Last message repeated ")) return true;
  // "[h264 @ 0x...] Codec (h264) not on whitelist 'none'", as the codec library says it.
  const std::string refusal = ") not on whitelist '" + std::string(kNoDecoders) + "'";
  last_dropped_ = line.starts_with('[') && line.find("] Codec (") != std::string_view::npos &&
                  line.ends_with(refusal);
  return last_dropped_;
}

std::string describe_tool_failure(std::string_view error_output) {
  const std::string text = utf8::to_valid(error_output);
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = trim_white_space(rest.substr(0, end));
    if (!line.empty()) lines.push_back(line);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  std::string joined;
  for (const auto& line : lines) {
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  const std::string lower = lower_case(joined);
  for (const auto& cause : kCauses) {
    for (const auto phrase : cause.phrases) {
      if (!phrase.empty() && lower.find(phrase) != std::string::npos) {
        return std::string(cause.message);
      }
    }
  }
  if (lines.empty()) return "The editing tool stopped unexpectedly.";
  return "The editing tool stopped: " +
         shortened(without_file_prefix(lines.back()), kShownLineBytes);
}

}  // namespace zuvan
