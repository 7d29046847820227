#include "player/resume_entries.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>
#include <utility>

#include "core/files.h"
#include "core/text.h"
#include "engine/player_state.h"

namespace zuvan {

namespace {

// An entry holds a few "name=value" lines; anything larger is not the engine's.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

bool present(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

std::filesystem::path resume_entry_path(const std::filesystem::path& data_dir,
                                        std::string_view media_path) {
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(media_path.data()), media_path.size());
  std::string name(digest);
  g_free(digest);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return data_dir / "watch_later" / name;
}

void keep_resume_entry(PlayerState& state, const std::string& media_path) {
  auto text = read_regular_file(resume_entry_path(state.data_dir, media_path), kMaxEntryBytes);
  if (!text) return;
  // Taken as it is on disk unless a copy is kept already: then the engine may have taken the
  // entry during an earlier open, and what is on disk now is not newer than the copy.
  state.kept_resume_entries.with([&](std::map<std::string, std::string>& kept) {
    kept.try_emplace(media_path, std::move(text).value());
  });
}

void put_back_resume_entries(PlayerState& state) {
  // Under the lock, so that a position written or deleted meanwhile is never followed by an
  // older copy.
  state.kept_resume_entries.with([&](const std::map<std::string, std::string>& kept) {
    for (const auto& [media_path, text] : kept) {
      const auto path = resume_entry_path(state.data_dir, media_path);
      if (present(path)) continue;
      // Created only where no entry is: one the engine writes at the same moment stays.
      const Status written = write_new_file(path, text, 0600);
      if (!written && !present(path)) {
        log_stderr("could not keep the resume position of " + media_path + ": " + written.error());
      }
    }
  });
}

void forget_resume_entry(PlayerState& state, const std::string& media_path) {
  state.kept_resume_entries.with(
      [&](std::map<std::string, std::string>& kept) { kept.erase(media_path); });
}

}  // namespace zuvan
