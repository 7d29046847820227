// The record of the work folders a save has open, kept in the data folder, so that the next
// start removes the folders of a process that was killed in the middle of a save.
//
// Each open work folder has one record file in "{data folder}/.edit-work", named like the
// folder ("{pid}-{n}") and holding its path. The process that made it keeps the file locked
// (flock) until the folder has been removed; the system drops the lock when the process ends,
// however it ends. A record that can be locked therefore belongs to a process that is gone,
// and only then is its folder removed, and only when it is what the record says: a folder
// (not a link) of this user named ".zuvan-edit-{pid}-{n}" as the record is.
//
// While a save gives its finished files their names in the output folder, the record also lists
// those names with the file each stands for (its device and inode): a process killed in the
// middle leaves a set of which some have their names, and the next start removes them too,
// each only while its name still stands for the file that was listed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/unique_fd.h"

namespace zuvan {

// From now on this process records its work folders under `data_dir`; nothing is recorded
// before, nor after a call with an empty path.
void keep_work_folder_records(const std::filesystem::path& data_dir);

// A name that a save's file is about to take, with the file (its device and inode).
struct ListedName {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::filesystem::path path;
};

// One work folder's record, held from before the folder is made until after it was removed.
class WorkFolderRecord {
 public:
  WorkFolderRecord() = default;  // no record
  WorkFolderRecord(WorkFolderRecord&&) noexcept = default;
  WorkFolderRecord& operator=(WorkFolderRecord&& other) noexcept;
  WorkFolderRecord(const WorkFolderRecord&) = delete;
  ~WorkFolderRecord();

  // Records `work_dir` (".zuvan-edit-{pid}-{n}") when records are kept (no record otherwise).
  // Fails when the record can't be written, in the words of record_refused_error: a save
  // without its record would leave its folder for good if it were killed.
  static Result<WorkFolderRecord> open(const std::filesystem::path& work_dir);

  const std::filesystem::path& file() const { return file_; }

  // Lists the names that the save's files are about to take; false when the record could not
  // be written (or there is none), which leaves the names unlisted (the save goes on).
  bool list_names(const std::vector<ListedName>& names);
  // Empties the list: the files have their names for good, or none of them any more.
  void clear_names();
  // Whether names are listed now.
  bool lists_names() const { return listing_; }

  // Lets go of the record and leaves its file, for a folder that could not be removed: a later
  // start (of any process of this user) finds it without a lock and removes the folder.
  void leave();

 private:
  void drop();

  bool rewrite(const std::string& text);

  std::filesystem::path file_;
  std::filesystem::path work_dir_;
  UniqueFd lock_;
  bool listing_ = false;
};

// Removes the work folders recorded under `data_dir` whose process no longer runs, and the
// names their saves had listed; a record goes once nothing of it is left (a folder that can't
// be removed yet, its output folder read-only say, keeps its record for a later start). Gives how
// many folders were removed. Run at start: the folders of running processes stay.
int remove_abandoned_work_folders(const std::filesystem::path& data_dir);

}  // namespace zuvan
