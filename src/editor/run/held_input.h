// The files that the probes and packet listings of the answers and saves now running opened,
// kept open for the listings that follow: the page's plan or the save lists the packets of the
// file it has just probed, window after window. Opening a file as ffprobe opens it reads its
// whole index and decodes its first pictures (a three-hour MP4's index is some 12 MB), which
// costs more than the listing of a short stretch. The listing on a kept opening is the one that
// ffprobe gives: ffprobe too lists on the file it opened and probed, seeking to each stretch of
// its read intervals in turn.
//
// A file is held only while an answer or a save that may list it runs (each holds a Use): once
// the last of them ends every file held is closed, so that nothing keeps its disk busy (a USB
// stick can be ejected). The page's questions and the save keep what identifies the file and
// what was read of it (the probe cache), not the opening. Of a file whose opening reads an index
// of every packet (an MP4's, some 12 MB on a three-hour file), what the opening read is kept
// with the file let go (its descriptor closed, DemuxInput::let_go_of_file): the next answer
// takes it up again where the file still has the identity it had, instead of reading the index
// anew.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_identity.h"
#include "editor/run/demux_input.h"

namespace zuvan {

// One opened file, from the path it was opened by, as it was when it was opened.
struct OpenedFile {
  std::string path;
  FileIdentity identity;
  DemuxInput input;
  // Nothing has read it since its probe, whose packets it gives back to be read again
  // (DemuxInput::keep_unread): a reading from where the file was opened can be made on it.
  bool as_opened = false;
};

class HeldInput {
 public:
  // Held by an answer or a save from its start to its end; the file held is closed when the
  // last one ends.
  class Use {
   public:
    explicit Use(HeldInput& held);
    Use(Use&& other) noexcept : held_(std::exchange(other.held_, nullptr)) {}
    Use& operator=(Use&&) = delete;
    Use(const Use&) = delete;
    ~Use() { end(); }
    // Ends the use now (before the answer or the save's final event is sent).
    void end();

   private:
    HeldInput* held_;
  };

  // At most this many openings are held (listings side by side each need one of their own);
  // past it the one held longest is closed.
  static constexpr std::size_t kMostHeld = 8;
  // At most this many openings let go of are kept between answers (each holds its file's index:
  // tens of megabytes for a film of hours); past it the one let go of first is closed.
  static constexpr std::size_t kMostLetGo = 2;

  // Holds `file` (a probe's opening) in place of those held for its path; closes it at once
  // when no use runs.
  void keep(OpenedFile file);
  // A file held for `path`, taken out (one reader at a time), when what `path` names still
  // has the identity it had when it was opened; none otherwise. One let go of at the end of an
  // earlier answer is taken up again (its file opened again) when its file is unchanged.
  std::optional<OpenedFile> take(const std::string& path);
  // take, of an opening that is still as_opened only (which it stays): none otherwise.
  std::optional<OpenedFile> take_as_opened(const std::string& path);
  // Gives a file that was taken, or that its reader opened, back beside those held (a listing
  // side by side holds another of the same file); closes it when no use runs.
  void give_back(OpenedFile file);

 private:
  void hold(OpenedFile file, bool in_place);
  std::optional<OpenedFile> take_where(const std::string& path, bool as_opened);

  std::mutex mutex_;
  std::vector<OpenedFile> held_;    // the one held longest first
  std::vector<OpenedFile> let_go_;  // the one let go of first first
  int uses_ = 0;
};

}  // namespace zuvan
