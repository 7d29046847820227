// A media file opened in this process through FFmpeg's demuxing library as ffprobe opens it,
// for the probe and the packet listing that stand in for ffprobe's runs: the same opening, the
// same stop (the job's cancel flag and the time limit) and the same failures in the words a
// failed ffprobe gives.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/file_identity.h"
#include "core/result.h"
#include "editor/run/demux_library.h"
#include "editor/run/tool_process.h"

namespace zuvan {

class DemuxInput {
 public:
  // Opens `path` as ffprobe opens it: by its tools' form (tool_path_argument), every program of
  // an MPEG transport stream read, then its streams read (avformat_find_stream_info) unless
  // `headers_only`, where the streams are as the file's headers declare them. Fails as ffprobe
  // fails: the file's own error, "Cancelled." when `limits.cancel` is set, the time limit's
  // text past `limits.time_limit`.
  static Result<DemuxInput> open(const DemuxLibrary& lib, const std::string& path,
                                 const ToolLimits& limits, bool headers_only = false);
  // The streams of an opening made with `headers_only` read as `open` reads them otherwise,
  // before anything else is read from it; fails as `open` fails.
  Status read_streams();
  // How many files `open` has opened in this process so far: what the tests count.
  static std::uint64_t openings();

  DemuxInput(DemuxInput&&) noexcept;
  DemuxInput& operator=(DemuxInput&&) noexcept;
  ~DemuxInput();

  const DemuxLibrary& library() const { return *lib_; }
  AVFormatContext* context() const { return context_.get(); }

  // Closes the file while what the library read of it (its index, its streams) stays, so that
  // nothing holds the file between answers; false where the file was not read through the
  // program's own descriptor (one that is no regular file), which can't be let go this way.
  bool let_go_of_file();
  // Whether the file was let go and not taken up again.
  bool file_let_go() const;
  // Opens the file again after let_go_of_file, for more reading from where the reading stood,
  // when what its path names is still the file with `identity`; fails otherwise, and then the
  // opening serves nothing more.
  Status take_up_file(const FileIdentity& identity);

  // The next packet of the file, as the library's av_read_frame gives it: those given back by
  // keep_unread first, in their order.
  int read_frame(AVPacket* packet);
  // Keeps a copy of `packet`, just read from the file as opened, to be read again by the next
  // reading from where the file was opened (read_frame), as if it had not been read.
  void keep_unread(const AVPacket* packet);
  // Drops the packets kept to be read again: a seek or a reading elsewhere comes next.
  void forget_unread();
  // Whether every packet given to keep_unread since the last forget_unread was kept.
  bool unread_whole() const { return unread_whole_; }

  // What stops the work from now on: the cancel flag and the time limit (counted from now) of
  // `limits`, in place of those it was opened with.
  void set_limits(const ToolLimits& limits);

  // Whether the cancel flag or the time limit asks to stop now, and the failure they give.
  bool stop_asked();
  Error stopped() const;
  // The failure of a library call that returned `code` (a stop asked for comes first).
  Error failed(int code);

 private:
  struct Stop;
  struct File;
  struct FileFree {
    void operator()(File* file) const;
  };
  struct Close {
    const DemuxLibrary* lib = nullptr;
    void operator()(AVFormatContext* context) const;
  };
  DemuxInput(const DemuxLibrary* lib, std::string url, std::unique_ptr<Stop> stop);

  const DemuxLibrary* lib_ = nullptr;
  std::string url_;
  // The library's interrupt callback holds the stop's address: the file is closed first.
  std::unique_ptr<Stop> stop_;
  // The file as the library reads it, where it is read through the program's own descriptor:
  // freed after the context that reads it.
  std::unique_ptr<File, FileFree> file_;
  std::unique_ptr<AVFormatContext, Close> context_;
  std::deque<OwnedPacket> unread_;
  bool unread_whole_ = true;
};

// A time as ffprobe writes it: "N/A" for none, else the seconds with six decimals.
std::string ffprobe_time(std::int64_t ts, AVRational base);
// The seconds of ffprobe_time's text as they read back, without the text: none for "N/A", the
// same double (to the sign of a zero) otherwise. A listing's packets are timed with it.
std::optional<double> ffprobe_seconds(std::int64_t ts, AVRational base);

}  // namespace zuvan
