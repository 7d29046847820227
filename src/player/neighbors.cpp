#include "player/neighbors.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/json_record.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/utf8.h"
#include "engine/events.h"
#include "engine/player_state.h"

namespace zuvan {

namespace {

// The extensions that make a folder entry count as a video (ASCII case-insensitive).
constexpr std::array<std::string_view, 37> kVideoExtensions = {
    "mp4", "m4v",  "mkv",  "webm", "avi", "mov",  "wmv",  "asf",  "flv",  "f4v",
    "ts",  "m2ts", "mts",  "m2t",  "tp",  "trp",  "mpg",  "mpeg", "mpe",  "m2v",
    "vob", "3gp",  "3g2",  "ogv",  "ogm", "divx", "xvid", "rm",   "rmvb", "dv",
    "mxf", "y4m",  "hevc", "h265", "265", "h264", "264"};

// Natural order -------------------------------------------------------------------------------

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Takes the character at the front of `text`; an invalid sequence reads as U+FFFD.
char32_t take_char(std::string_view& text) {
  const utf8::Decoded d = utf8::decode_front(text);
  text.remove_prefix(d.length);
  return d.code_point.value_or(U'\uFFFD');
}

// Takes the run of ASCII digits at the front of `text`.
std::string_view take_digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && is_ascii_digit(text[n]))
    ++n;
  const std::string_view run = text.substr(0, n);
  text.remove_prefix(n);
  return run;
}

// Two digit runs by value (of any length), then the run with fewer leading zeros first.
std::strong_ordering compare_digit_runs(std::string_view a, std::string_view b) {
  const std::size_t a_zeros = std::min(a.find_first_not_of('0'), a.size());
  const std::size_t b_zeros = std::min(b.find_first_not_of('0'), b.size());
  const std::string_view a_value = a.substr(a_zeros);
  const std::string_view b_value = b.substr(b_zeros);
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  if (const auto by_digits = a_value <=> b_value; by_digits != 0) return by_digits;
  return a.size() <=> b.size();
}

// The full Unicode lower case of one character: at most two characters.
struct LowerCase {
  std::array<char32_t, 2> chars{};
  std::size_t size = 1;

  std::strong_ordering operator<=>(const LowerCase& other) const {
    return std::lexicographical_compare_three_way(
        chars.begin(), chars.begin() + size, other.chars.begin(), other.chars.begin() + other.size);
  }
};

LowerCase lower_case(char32_t c) {
  // Below U+00C0 only A-Z have a different lower case.
  if (c < 0xC0) return {{c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c, 0}, 1};
  // The one character whose full lower case is two characters (the simple mapping that GLib
  // gives drops the dot).
  if (c == 0x130) return {{U'i', 0x307}, 2};
  return {{static_cast<char32_t>(g_unichar_tolower(static_cast<gunichar>(c))), 0}, 1};
}

// Folder listing ------------------------------------------------------------------------------

// The entry's name when it is a regular file with a video extension. Folders, symbolic links
// and special files (pipes, sockets, devices, which the player would refuse to open) are
// skipped; the entry's type is read without following links, with lstat when the listing
// does not give it.
std::optional<std::string_view> video_entry_name(DIR* dir, const dirent& entry) {
  const std::string_view name = entry.d_name;
  if (!is_video_name(name)) return std::nullopt;
  if (entry.d_type == DT_UNKNOWN) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode)) return std::nullopt;
  } else if (entry.d_type != DT_REG) {
    return std::nullopt;
  }
  return name;
}

// The names of the folder's videos in listing order; none when the folder can't be listed.
std::optional<std::vector<std::string>> list_video_names(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    const dirent* entry = ::readdir(dir);
    // The end of the listing, or a listing error: keep what was read so far.
    if (entry == nullptr) break;
    if (auto name = video_entry_name(dir, *entry)) names.emplace_back(*name);
  }
  ::closedir(dir);
  return names;
}

// A path split into its folder and its last component. A path with no folder part (a bare
// name) lives in the working folder, listed as "." and joined as the name alone.
struct SplitPath {
  std::string folder;  // empty for a bare name
  std::string name;
};

std::optional<SplitPath> split_path(std::string_view path) {
  // Separators at the end do not start an empty component.
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A root, an empty path, or a path ending in "." or ".." names no file.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::string_view folder =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  while (folder.size() > 1 && folder.back() == '/')
    folder.remove_suffix(1);
  return SplitPath{std::string(folder), std::string(name)};
}

std::string join_path(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string out = folder;
  if (out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The scan thread -----------------------------------------------------------------------------

// The start-up read-ahead's neighbours when it scanned exactly this path; none when it found
// nothing (a shortcut), scanned another path or failed.
std::optional<Neighbors> take_read_ahead(JoinHandle<ReadAheadResult>& read_ahead,
                                         const std::string& path) {
  Result<ReadAheadResult> joined = read_ahead.join();
  if (!joined.ok() || !joined->has_value()) return std::nullopt;
  ScannedNeighbors& scanned = **joined;
  if (scanned.path != path) return std::nullopt;
  return std::move(scanned.neighbors);
}

void scan_thread_body(PlayerState& state, const std::string& path,
                      std::optional<JoinHandle<ReadAheadResult>>& read_ahead,
                      std::uint64_t generation) {
  std::optional<Neighbors> found;
  if (read_ahead) found = take_read_ahead(*read_ahead, path);
  if (!found) found = find_neighbors(path);
  // The generation is checked, the pair stored and sent under the neighbours lock: a newer
  // open increments the generation before it starts its own scan, so an older scan either
  // stores before the newer one or sees the new generation and drops its result, and the
  // last pair sent is always the one stored. (An emit only queues the event for the page and
  // takes no lock of the player state.)
  state.neighbors.with([&](Neighbors& stored) {
    if (state.load_generation.load() != generation) return;
    stored = *found;
    emit_neighbors(state, stored);
  });
}

}  // namespace

std::strong_ordering natural_compare(std::string_view a, std::string_view b) {
  std::string_view x = a;
  std::string_view y = b;
  for (;;) {
    if (y.empty()) {
      if (!x.empty()) return std::strong_ordering::greater;
      break;
    }
    if (x.empty()) return std::strong_ordering::less;
    if (is_ascii_digit(x.front()) && is_ascii_digit(y.front())) {
      const std::string_view x_run = take_digits(x);
      const std::string_view y_run = take_digits(y);
      if (const auto order = compare_digit_runs(x_run, y_run); order != 0) return order;
      continue;
    }
    const LowerCase x_lower = lower_case(take_char(x));
    const LowerCase y_lower = lower_case(take_char(y));
    if (const auto order = x_lower <=> y_lower; order != 0) return order;
  }
  // Equal by the rules above (case or invalid bytes aside): the bytes decide, so that two
  // names are equal only when they are the same name.
  return a <=> b;
}

bool is_video_name(std::string_view name) {
  const auto extension = path_extension(name);
  if (!extension) return false;
  return std::any_of(kVideoExtensions.begin(), kVideoExtensions.end(),
                     [&](std::string_view e) { return equals_ignore_ascii_case(*extension, e); });
}

Neighbors find_neighbors(const std::string& path) {
  // A path with a NUL can't reach the system intact: refuse it before any call.
  if (path.find('\0') != std::string::npos) return {};
  const auto split = split_path(path);
  if (!split) return {};
  auto names = list_video_names(split->folder.empty() ? std::string(".") : split->folder);
  if (!names) return {};
  std::stable_sort(names->begin(), names->end(), [](const std::string& l, const std::string& r) {
    return natural_compare(l, r) < 0;
  });
  const auto current = std::find(names->begin(), names->end(), split->name);
  if (current == names->end()) return {};
  Neighbors result;
  if (current != names->begin()) result.prev = join_path(split->folder, *(current - 1));
  if (current + 1 != names->end()) result.next = join_path(split->folder, *(current + 1));
  return result;
}

Status start_neighbors_scan(std::shared_ptr<PlayerState> state, std::string path,
                            std::optional<JoinHandle<ReadAheadResult>> read_ahead,
                            std::uint64_t generation) {
  // Nobody waits for the scan: it ends after one scan, and the player's state joins it.
  PlayerState* owner = state.get();
  return owner->threads.start(
      "neighbors-scan", [state = std::move(state), path = std::move(path),
                         read_ahead = std::move(read_ahead), generation](std::stop_token) mutable {
        scan_thread_body(*state, path, read_ahead, generation);
      });
}

Neighbors rescan_neighbors(PlayerState& state) {
  const std::optional<std::string> path = state.current_path.copy();
  if (!path) return state.neighbors.copy();
  Neighbors found = find_neighbors(*path);
  // Compared, stored and sent under one lock, so that the last pair sent is the one stored
  // when a scan thread or another rescan runs at the same time.
  state.neighbors.with([&](Neighbors& stored) {
    const bool changed = stored != found;
    stored = found;
    if (changed) emit_neighbors(state, stored);
  });
  return found;
}

namespace {

constexpr json::RecordShape<Neighbors, 2> kNeighborsShape{"struct Neighbors",
                                                          {{
                                                              json::field<&Neighbors::prev>("prev"),
                                                              json::field<&Neighbors::next>("next"),
                                                          }}};

}  // namespace

void write_neighbors(json::Writer& out, const Neighbors& n) {
  json::write_record(out, n, kNeighborsShape);
}

void emit_neighbors(PlayerState& state, const Neighbors& n) {
  const std::shared_ptr<AppHandle> app = state.app.get();
  if (!app) return;
  json::Writer out;
  write_neighbors(out, n);
  app->emit(events::kNeighbors, out.take());
}

std::vector<json::RecordKeys> neighbors_record_keys() {
  return {json::keys_of(kNeighborsShape)};
}

}  // namespace zuvan
