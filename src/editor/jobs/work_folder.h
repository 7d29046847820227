// The hidden work folder of a save, beside the video or in the fallback folder, and the moves
// that take finished results out of it under names that are free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/unique_fd.h"
#include "editor/jobs/work_records.h"

namespace zuvan {

// The removal of one work folder, shared by its WorkFolder and by whoever may have to remove
// it before the flow that made it ends (the cancel of its job, edit_job.h).
class WorkFolderRemoval {
 public:
  // `out_folder`: a descriptor of the folder that holds `work_dir`, through which the folder is
  // found also when that folder (or one above it) was renamed or moved in the meantime; without
  // one (not valid) the folder is removed by its path.
  WorkFolderRemoval(std::filesystem::path work_dir, UniqueFd out_folder, WorkFolderRecord record)
      : work_dir_(std::move(work_dir)),
        out_folder_(std::move(out_folder)),
        record_(std::move(record)) {}
  WorkFolderRemoval(const WorkFolderRemoval&) = delete;
  WorkFolderRemoval& operator=(const WorkFolderRemoval&) = delete;

  // Removes the folder with whatever is in it, then its record; once only, from any thread.
  // A flow whose folder was removed under it finds its writes there failing. A folder that
  // stays (the folder that holds it was made read-only, say) keeps its record, so that a later
  // start removes it.
  void remove();
  bool removed() const;
  // Whether the folder was gone when it was to be removed: someone else deleted it (or the
  // folder that held it) while the save ran.
  bool vanished() const;
  const std::filesystem::path& work_dir() const { return work_dir_; }

  // The names the save's files are about to take in the output folder, listed in the folder's
  // record until clear_names (work_records.h); false when nothing could be listed. While names
  // are listed, remove() leaves the record for the next start, which removes them.
  bool list_names(const std::vector<ListedName>& names);
  void clear_names();

 private:
  mutable std::mutex mutex_;
  std::filesystem::path work_dir_;
  UniqueFd out_folder_;
  WorkFolderRecord record_;  // goes after the folder
  bool removed_ = false;
  bool vanished_ = false;
};

// Everything a save writes goes into `work_dir` first; results reach `out_dir` only by a
// rename. Removing the value removes `work_dir` with whatever is still in it, then its record,
// unless that was done already (`removal`).
class WorkFolder {
 public:
  WorkFolder(std::filesystem::path work_dir, std::filesystem::path out_dir, bool fallback,
             std::shared_ptr<WorkFolderRemoval> removal)
      : work_dir_(std::move(work_dir)),
        out_dir_(std::move(out_dir)),
        fallback_(fallback),
        removal_(std::move(removal)) {}
  WorkFolder(WorkFolder&& other) noexcept = default;
  WorkFolder& operator=(WorkFolder&&) = delete;
  WorkFolder(const WorkFolder&) = delete;
  ~WorkFolder();

  const std::filesystem::path& work_dir() const { return work_dir_; }
  const std::filesystem::path& out_dir() const { return out_dir_; }
  // The video's folder could not take the work folder; the results go to the fallback folder.
  bool fallback() const { return fallback_; }
  // For another thread that may have to remove the folder while its flow still runs.
  const std::shared_ptr<WorkFolderRemoval>& removal() const { return removal_; }

 private:
  std::filesystem::path work_dir_;
  std::filesystem::path out_dir_;
  bool fallback_ = false;
  std::shared_ptr<WorkFolderRemoval> removal_;
};

// "Zuvan" in the user's Videos folder (XDG_VIDEOS_DIR, else ~/Videos).
std::filesystem::path fallback_folder();

// A new work folder ".zuvan-edit-{pid}-{n}" (mode 0700) in the video's folder, or, when that
// folder refuses it, in the fallback folder, recorded (work_records.h) before it is made. Failures:
// the record's (record_refused_error), "could not create {folder}: {}", "could not create a work
// folder: {}".
Result<WorkFolder> create_work_folder(std::string_view video_path);

// The first of "{stem} ({label}).{ext}", "{stem} ({label} 2).{ext}", … in `out_dir` under
// which nothing exists (a dangling link counts), after the stem's clean-up, the stem cut so
// that the name fits the folder's file system (a 250-byte source name, say).
std::filesystem::path unique_output_path(const std::filesystem::path& out_dir,
                                         std::string_view stem, std::string_view label,
                                         std::string_view ext);

// `count` part names of one label that are all free, cut to fit as above.
std::vector<std::filesystem::path> name_split_parts(const std::filesystem::path& out_dir,
                                                    std::string_view stem, std::string_view ext,
                                                    std::size_t count);

// Moves `file` into `out_dir` under the first free result name. The move never replaces
// anything: a name taken between the choice and the move makes it take the next one. Failure:
// "could not save the result: {}", or unwritable_folder_error when `out_dir` no longer takes
// new entries.
Result<std::filesystem::path> save_result(const std::filesystem::path& file,
                                          const std::filesystem::path& out_dir,
                                          std::string_view stem, std::string_view label,
                                          std::string_view ext);

// Whether `folder` no longer lets this process add entries to it: its rights were taken away, or
// its disk is mounted read-only. Asked after a move into it failed.
bool refuses_new_entries(const std::filesystem::path& folder);

// Whether the disk that holds `folder` has next to no room left (less than a mebibyte that
// this process may use): then a write that failed failed for want of room.
bool volume_nearly_full(const std::filesystem::path& folder);

// Renames `from` to `to` unless something exists there: true when renamed, false when the name
// is taken; other failures give the system's text. Nothing is flushed.
Result<bool> rename_if_free(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `from` to `to` unless something exists there, as rename_if_free does. The file is
// flushed to the disk before the move, and `to`'s folder after it.
Result<bool> move_if_free(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace zuvan
