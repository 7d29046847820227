/*
 * Turns the bytes of an added subtitle file into UTF-8 text and cuts one time window out of
 * SubRip, ASS/SSA or WebVTT text. decode_subtitle_bytes picks a decoder by byte-order mark, then
 * by UTF-8 validity, and otherwise falls back to Windows-1252. cut_subtitles wraps from, to and
 * shift in a Window and hands it to one format's cutter. Each cutter splits the text into lines,
 * grouped into blank-separated blocks for SubRip and WebVTT. It reads times with parse_timing or
 * parse_clock, moves them with Window::place and writes them back with clock_text at the format's
 * precision.
 */
#include "editor/model/subtitle_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "core/utf8.h"

namespace zuvan {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252's characters for the bytes 0x80 to 0x9F; 0 marks the five unassigned ones.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A high surrogate followed by a low one joins into one code point above U+FFFF, and a lone
// surrogate of either kind becomes U+FFFD. Example: units D83D DE00 give 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600.
std::string decode_utf16(std::string_view bytes, bool little_endian) {
  std::string out;
  const std::size_t units = bytes.size() / 2;  // a last odd byte is dropped
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    // In little-endian order the second byte is the high one, so bytes 41 00 read as 0x0041.
    return little_endian ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
  }
  return out;
}

// Bytes below 0x80 and from 0xA0 up are their own code points; only 0x80 to 0x9F go through the
// table, and its zero entries become U+FFFD.
std::string decode_cp1252(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    char32_t cp = b;
    if (b >= 0x80 && b <= 0x9F)
      cp = kCp1252High[b - 0x80] != 0 ? kCp1252High[b - 0x80] : kReplacement;
    utf8::append(out, cp);
  }
  return out;
}

// --- times -------------------------------------------------------------------------------

// "H:MM:SS.fff", "HH:MM:SS,fff" or "MM:SS.fff" (any number of hour digits and fraction
// digits) in seconds.
std::optional<double> parse_clock(std::string_view text) {
  // Up to three colon-separated fields of at least one digit each are read, with at most 12 digits
  // per field. A longer run stops there, and the digit that follows fails the separator check; a
  // fourth field is rejected.
  std::array<std::int64_t, 3> parts{};
  std::size_t count = 0;
  std::size_t i = 0;
  double fraction = 0;
  while (true) {
    std::size_t start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 12) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start || count == parts.size()) return std::nullopt;
    parts[count++] = value;
    if (i == text.size()) break;
    if (text[i] == ':') {
      ++i;
      continue;
    }
    if (text[i] != '.' && text[i] != ',') return std::nullopt;
    ++i;
    double scale = 0.1;
    const std::size_t digits = i;
    // Fraction digits add up at a falling scale, so ",25" gives 0.2 + 0.05. The fraction must have
    // at least one digit and end the text.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
      fraction += (text[i] - '0') * scale;
    if (i == digits || i != text.size()) return std::nullopt;
    break;
  }
  // A lone number is no clock. Fields fold base 60 from the left, so "1:02:03.5" gives (1·60 +
  // 2)·60 + 3 + 0.5 = 3723.5. No field is range-checked, so "0:75" reads as 75 seconds.
  if (count < 2) return std::nullopt;
  double seconds = 0;
  for (std::size_t k = 0; k < count; ++k)
    seconds = seconds * 60 + static_cast<double>(parts[k]);
  return seconds + fraction;
}

// Pads values below 10 to two digits; larger values, such as hours past 99, keep all their digits.
std::string two_digits(std::int64_t v) {
  return (v < 10 ? "0" : "") + numbers::integer(v);
}

// "HH:MM:SS{mark}mmm", or with centiseconds "H:MM:SS.cc".
std::string clock_text(double seconds, char mark, bool centiseconds) {
  const std::int64_t unit = centiseconds ? 100 : 1000;
  // Rounding to whole ticks before splitting keeps carries right: 59.9996 seconds is 60000
  // milliseconds and gives 00:01:00,000. The fraction is zero-padded to 2 or 3 digits. Hours get
  // two digits with milliseconds and as many as needed with centiseconds.
  const auto ticks = numbers::saturating_cast<std::int64_t>(std::llround(seconds * unit));
  const std::int64_t whole = ticks / unit;
  const std::int64_t part = ticks % unit;
  std::string frac = numbers::integer(part);
  frac.insert(0, (centiseconds ? 2 : 3) - frac.size(), '0');
  const std::int64_t hours = whole / 3600;
  return (centiseconds ? numbers::integer(hours) : two_digits(hours)) + ":" +
         two_digits(whole / 60 % 60) + ":" + two_digits(whole % 60) + mark + frac;
}

// A cut window in source seconds: cues inside [from, to] are kept, clipped and moved back by
// shift.
struct Window {
  double from;
  double to;
  double shift;

  // The cue's new times, or none when it lies outside the window.
  std::optional<std::pair<double, double>> place(double start, double end) const {
    // A cue that touches the window only at an edge is outside. After clipping and shifting both
    // ends are floored at 0, and a cue left under a millisecond is dropped. Example: window
    // [10,20] with shift 10 turns cue [8,12] into [0,2], while cue [19.9995,25] shrinks to 0.0005
    // s and is dropped.
    if (end <= from || start >= to) return std::nullopt;
    const double a = std::max(std::max(start, from) - shift, 0.0);
    const double b = std::max(std::min(end, to) - shift, 0.0);
    if (b - a < 0.001) return std::nullopt;
    return std::pair(a, b);
  }
};

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// A timing line "start --> end[ settings]" as its two times and what follows the end.
struct Timing {
  double start;
  double end;
  std::string_view rest;
};

std::optional<Timing> parse_timing(std::string_view line) {
  // The start is everything before the first arrow, trimmed. The end is the first blank-free word
  // after it, and what follows, with its leading blank, is kept as cue settings written after the
  // new end time.
  const auto arrow = line.find("-->");
  if (arrow == std::string_view::npos) return std::nullopt;
  const auto start = parse_clock(trim_blanks(line.substr(0, arrow)));
  std::string_view after = line.substr(arrow + 3);
  while (!after.empty() && (after.front() == ' ' || after.front() == '\t'))
    after.remove_prefix(1);
  const auto blank = after.find_first_of(" \t");
  const auto end = parse_clock(after.substr(0, blank));
  if (!start || !end) return std::nullopt;
  return Timing{*start, *end, blank == std::string_view::npos ? "" : after.substr(blank)};
}

// --- line structure -------------------------------------------------------------------------

std::vector<std::string_view> split_lines(std::string_view text) {
  // Splits on LF and strips one trailing CR, so CRLF files read the same; a final newline adds no
  // empty line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Runs of lines that are not blank.
std::vector<std::vector<std::string_view>> blocks_of(std::string_view text) {
  // A line of only spaces and tabs closes a block just as an empty line does.
  std::vector<std::vector<std::string_view>> blocks;
  bool open = false;
  for (auto line : split_lines(text)) {
    if (trim_blanks(line).empty()) {
      open = false;
      continue;
    }
    if (!open) blocks.emplace_back();
    open = true;
    blocks.back().push_back(line);
  }
  return blocks;
}

std::string cut_srt(std::string_view text, const Window& w) {
  std::string out;
  // Cues are renumbered from 1 in output order, so dropped cues leave no gaps. Lines before the
  // timing line, such as the old number, are not copied, and a block without an arrow line is
  // dropped.
  std::uint64_t number = 0;
  for (const auto& block : blocks_of(text)) {
    const auto timing_line = std::find_if(block.begin(), block.end(), [](std::string_view l) {
      return l.find("-->") != std::string_view::npos;
    });
    if (timing_line == block.end()) continue;
    const auto timing = parse_timing(*timing_line);
    if (!timing) continue;
    const auto placed = w.place(timing->start, timing->end);
    if (!placed) continue;
    out += numbers::integer(++number) + "\n" + clock_text(placed->first, ',', false) + " --> " +
           clock_text(placed->second, ',', false) + std::string(timing->rest) + "\n";
    for (auto line = timing_line + 1; line != block.end(); ++line)
      out += std::string(*line) + "\n";
    out += "\n";
  }
  return out;
}

std::string cut_vtt(std::string_view text, const Window& w) {
  std::string out;
  for (const auto& block : blocks_of(text)) {
    const auto timing_line = std::find_if(block.begin(), block.end(), [](std::string_view l) {
      return l.find("-->") != std::string_view::npos;
    });
    // Only the first block can be the header, and only while nothing has been written yet. The
    // header and blocks without an arrow, such as notes and styles, are copied whole.
    const bool header = out.empty() && block.front().starts_with("WEBVTT");
    const auto timing =
        header || timing_line == block.end() ? std::nullopt : parse_timing(*timing_line);
    if (!header && timing_line != block.end()) {
      // A block whose arrow line doesn't parse is dropped, as is a cue outside the window. Lines
      // around the timing, such as a cue identifier, are kept, and only the timing line is
      // rewritten.
      if (!timing) continue;
      const auto placed = w.place(timing->start, timing->end);
      if (!placed) continue;
      for (auto line = block.begin(); line != block.end(); ++line) {
        if (line == timing_line) {
          out += clock_text(placed->first, '.', false) + " --> " +
                 clock_text(placed->second, '.', false) + std::string(timing->rest) + "\n";
        } else {
          out += std::string(*line) + "\n";
        }
      }
      out += "\n";
      continue;
    }
    for (auto line : block)
      out += std::string(line) + "\n";
    out += "\n";
  }
  return out;
}

// The fields of an event line after "Dialogue:", the last one (the text) holding the rest.
std::vector<std::string_view> event_fields(std::string_view rest, std::size_t count) {
  // Splits at no more than count - 1 commas, so commas in the last field (the dialogue text) stay
  // in it; with SIZE_MAX every comma splits. A line with fewer commas gives fewer fields.
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const auto comma = rest.find(',');
    if (comma == std::string_view::npos) break;
    fields.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  fields.push_back(rest);
  return fields;
}

std::string cut_ass(std::string_view text, const Window& w) {
  std::string out;
  bool events = false;
  // Ten fields, with Start at 1 and End at 2, hold until a Format line in [Events] names the
  // fields.
  std::size_t field_count = 10;
  std::size_t start_field = 1;
  std::size_t end_field = 2;
  for (auto line : split_lines(text)) {
    const std::string_view trimmed = trim_blanks(line);
    // Each section header switches events on or off, so Dialogue lines outside [Events] are copied
    // unchanged.
    if (trimmed.starts_with("[")) events = equals_ignore_ascii_case(trimmed, "[Events]");
    if (events && trimmed.starts_with("Format:")) {
      // The 7 skips "Format:". The names' positions set where the times are read and how many
      // fields each event splits into.
      const auto names = event_fields(trimmed.substr(7), SIZE_MAX);
      field_count = names.size();
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (equals_ignore_ascii_case(trim_blanks(names[i]), "Start")) start_field = i;
        if (equals_ignore_ascii_case(trim_blanks(names[i]), "End")) end_field = i;
      }
    }
    // Every line that is no event, the Format line included, is copied as it is.
    if (!events || !trimmed.starts_with("Dialogue:")) {
      out += std::string(line) + "\n";
      continue;
    }
    // Events are rebuilt from the trimmed line, so blanks before "Dialogue:" are not kept.
    auto fields = event_fields(trimmed.substr(9), field_count);
    // An event needs at least one field after the later time field, so with Start 1 and End 2 a
    // line of three fields or fewer is dropped.
    if (std::max(start_field, end_field) + 1 >= fields.size()) continue;
    const auto start = parse_clock(trim_blanks(fields[start_field]));
    const auto end = parse_clock(trim_blanks(fields[end_field]));
    const auto placed = start && end ? w.place(*start, *end) : std::nullopt;
    if (!placed) continue;
    // ASS times carry centiseconds and unpadded hours, so 3723.456 seconds becomes 1:02:03.46.
    const std::string start_text = clock_text(placed->first, '.', true);
    const std::string end_text = clock_text(placed->second, '.', true);
    fields[start_field] = start_text;
    fields[end_field] = end_text;
    std::string event = "Dialogue:";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) event += ",";
      event += fields[i];
    }
    out += event + "\n";
  }
  return out;
}

}  // namespace

// The marks are checked before validity, so a marked file loses its mark. After the UTF-8 mark the
// rest goes through utf8::to_valid, never the Windows-1252 fallback; valid UTF-8 without a mark is
// returned byte for byte.
std::string decode_subtitle_bytes(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    return utf8::to_valid(bytes.substr(3));
  }
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") {
    return decode_utf16(bytes.substr(2), true);
  }
  if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") {
    return decode_utf16(bytes.substr(2), false);
  }
  if (utf8::is_valid(bytes)) return std::string(bytes);
  return decode_cp1252(bytes);
}

// Only these exact lower-case extensions match; any other gives none.
std::optional<SubtitleFormat> subtitle_format(std::string_view ext) {
  if (ext == "srt") return SubtitleFormat::Srt;
  if (ext == "ass" || ext == "ssa") return SubtitleFormat::Ass;
  if (ext == "vtt") return SubtitleFormat::Vtt;
  return std::nullopt;
}

std::string cut_subtitles(std::string_view text, SubtitleFormat format, double from, double to,
                          double shift) {
  const Window w{from, to, shift};
  switch (format) {
    case SubtitleFormat::Srt:
      return cut_srt(text, w);
    case SubtitleFormat::Ass:
      return cut_ass(text, w);
    case SubtitleFormat::Vtt:
      return cut_vtt(text, w);
  }
  // Reached only for a value outside the enum, which gets the text back unchanged.
  return std::string(text);
}

}  // namespace zuvan
