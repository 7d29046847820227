/*
 * Turns the subtitle files a user adds into ffmpeg command-line arguments. added_subtitle_ext
 * decides which files are taken. subtitle_demuxer and added_subtitle_inputs put a named reader
 * before each copy's "-i". subtitle_metadata_args gives each added output subtitle stream a title,
 * plus a language code when the file name's last dotted part matches a key in kLanguages.
 */
#include "editor/model/added_subtitles.h"

#include <array>

#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "editor/model/output_names.h"

namespace zuvan {

namespace {

// Keys are compared exactly against an already lower-cased part; unused slots of the fixed array
// stay empty.
struct Language {
  std::string_view code;
  std::array<std::string_view, 5> keys;  // an empty key is no key
};

constexpr auto kLanguages = std::to_array<Language>({
    {"eng", {"en", "eng", "english"}},
    {"ben", {"bn", "ben", "bengali", "bangla"}},
    {"hin", {"hi", "hin", "hindi"}},
    {"tam", {"ta", "tam", "tamil"}},
    {"tel", {"te", "tel", "telugu"}},
    {"urd", {"ur", "urd", "urdu"}},
    {"spa", {"es", "spa", "spanish"}},
    {"fra", {"fr", "fre", "fra", "french"}},
    {"deu", {"de", "ger", "deu", "german"}},
    {"jpn", {"ja", "jpn", "japanese"}},
    {"kor", {"ko", "kor", "korean"}},
    {"zho", {"zh", "chi", "zho", "chinese"}},
    {"ara", {"ar", "ara", "arabic"}},
    {"rus", {"ru", "rus", "russian"}},
});

// A linear scan that returns the first language with a matching key, so "fre" gives "fra". An
// empty key returns nothing at once, so the empty padding slots never match.
std::string_view language_code(std::string_view key) {
  if (key.empty()) return {};
  for (const auto& language : kLanguages) {
    for (std::string_view k : language.keys) {
      if (k == key) return language.code;
    }
  }
  return {};
}

}  // namespace

std::optional<std::string> added_subtitle_ext(std::string_view path) {
  const auto ext = path_extension(path);
  if (!ext) return std::nullopt;
  std::string lower = to_ascii_lower(*ext);
  // Lower-cased first, so "Movie.SRT" is taken and gives "srt".
  if (lower == "srt" || lower == "ass" || lower == "ssa" || lower == "vtt") return lower;
  return std::nullopt;
}

std::string_view subtitle_demuxer(std::string_view copy_path) {
  const auto ext = path_extension(copy_path);
  // The extension is compared as it is, without lowering; anything that is neither "vtt", "ass"
  // nor "ssa" gets the SubRip reader.
  if (ext == "vtt") return "webvtt";
  if (ext == "ass" || ext == "ssa") return "ass";
  return "srt";
}

std::vector<std::string> added_subtitle_inputs(const std::vector<std::string>& copy_args) {
  std::vector<std::string> args;
  for (const auto& copy : copy_args) {
    args.insert(args.end(), {"-f", std::string(subtitle_demuxer(copy)), "-i", copy});
  }
  return args;
}

std::vector<std::string> subtitle_metadata_args(const std::vector<std::string>& paths,
                                                std::size_t first) {
  std::vector<std::string> args;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Streams are counted from `first`: with first = 2 and two paths, the tags go to
    // "-metadata:s:s:2" and "-metadata:s:s:3".
    const std::string stream = "-metadata:s:s:" + numbers::integer(std::uint64_t{first + i});
    const std::string stem = split_file_name(paths[i]);
    const std::string lower = to_ascii_lower(stem);
    // "movie.en" gives the key "en" and so "eng". A stem without a dot is a key as a whole, so
    // "English" gives "eng" as well.
    const auto dot = lower.rfind('.');
    const std::string_view key = dot == std::string::npos ? std::string_view(lower)
                                                          : std::string_view(lower).substr(dot + 1);
    if (const auto code = language_code(key); !code.empty()) {
      args.insert(args.end(), {stream, "language=" + std::string(code)});
    }
    // The title keeps the stem's own case; only the key lookup is lower-cased.
    args.insert(args.end(), {stream, "title=" + stem});
  }
  return args;
}

}  // namespace zuvan
