// The file that the last probe read in this process opened, kept open for the packet listing
// that follows it: the page's plan or the save lists the packets of the file it has just
// probed. Opening a file as ffprobe opens it decodes its first pictures, which at 1080p costs
// more than the listing of a short stretch. The listing on the kept opening is the one that
// ffprobe gives: ffprobe too lists on the file it opened and probed, seeking to each stretch of
// its read intervals in turn.
//
// A file is held only while an answer or a save that may list it runs (each holds a Use): once
// the last of them ends the file is closed, so that nothing keeps its disk busy (a USB stick
// can be ejected). The page's questions and the save keep what identifies the file and what was
// read of it (the probe cache), not the opening.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/file_identity.h"
#include "editor/run/demux_input.h"

namespace zuvan {

// One opened file, from the path it was opened by, as it was when it was opened.
struct OpenedFile {
  std::string path;
  FileIdentity identity;
  DemuxInput input;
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

  // Holds `file` in place of the one held; closes it at once when no use runs.
  void keep(OpenedFile file);
  // The file held for `path`, taken out (one reader at a time), when what `path` names still
  // has the identity it had when it was opened; none otherwise.
  std::optional<OpenedFile> take(const std::string& path);
  // Gives a file that was taken back, unless another was kept in the meantime.
  void give_back(OpenedFile file);

 private:
  std::mutex mutex_;
  std::optional<OpenedFile> held_;
  int uses_ = 0;
};

}  // namespace zuvan
