// Keeping the engine's resume entries (its "watch later" files) safe. The engine takes a file's
// entry out of its store as soon as it loads the file, and writes one only when told to: a
// file left before it has loaded, or a crash or kill while it plays, would lose the position
// saved in an earlier run. So an open keeps a copy of the entry it is about to hand to the
// engine, and the copy is put back whenever the engine may have taken the entry (once the file
// has loaded, when a file ends, when the engine has stopped) until a position of that file is
// written or deleted again.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zuvan {

class PlayerState;

// Where the engine keeps the entry of `media_path` (as it was handed to the engine): the
// MD5 digest of the path in upper-case hexadecimal, in the data folder's "watch_later".
std::filesystem::path resume_entry_path(const std::filesystem::path& data_dir,
                                        std::string_view media_path);

// Before the engine is asked to load `media_path`: keeps a copy of its entry (a copy kept
// before, whose entry the engine may have taken meanwhile, stays).
void keep_resume_entry(PlayerState& state, const std::string& media_path);

// Puts back every kept entry that is missing from the store. Never replaces an entry.
void put_back_resume_entries(PlayerState& state);

// Before a position of `media_path` is written or deleted: its copy is no longer wanted.
void forget_resume_entry(PlayerState& state, const std::string& media_path);

}  // namespace zuvan
