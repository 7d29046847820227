// What a save checks of the file it wrote before it hands it over: the tool can end well and
// still leave out a track it could not read (a video whose index is damaged comes out as a
// sound-only file), copy less than the source's index promised (a cut-off download), start
// the picture where no picture can start (an index that calls other pictures key frames), or
// leave out, add or move packets inside what it copied.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "editor/model/edit_plan.h"
#include "editor/model/media_info.h"
#include "editor/model/track_selection.h"
#include "editor/model/track_spans.h"
#include "editor/run/edit_tools.h"
#include "editor/run/timed_packets.h"
#include "editor/run/tool_process.h"

namespace zuvan {

// Probes `result` and fails with the damaged-file text when it holds fewer moving-picture or
// sound tracks than `expected`; a probe that fails is the error.
Status check_result_tracks(const EditTools& tools, const std::filesystem::path& result,
                           const TrackCount& expected);

// The moving-picture and sound tracks of `path` (cover pictures left out) as its packets give
// them (read_track_ends), in stream order, on a time line that begins at `origin` (the file's
// start as its probe gives it).
Result<std::vector<TrackSpan>> read_track_spans(const EditTools& tools, const std::string& path,
                                                double origin, const ToolLimits& limits = {});

// The check of a save's results, made once per save from what was read of its sources: each
// result (and each piece that a result is joined from) is asked whether it holds what its plan
// copies. The file is read once, whole: it passes when its tracks last what the plan says of
// the stretches laid end to end (check_against_plan), its first picture decodes as a key frame
// (only that picture is decoded), and every kept track that it copies holds, packet for packet,
// the source's packets over each planned stretch laid end to end (holds_stretches; read without
// decoding). Sound encoded anew (a mute's) and sound a save encodes again to cut it to the
// sample (FLAC, ALAC, PCM) are measured by their length alone. Fails with the damaged file's
// sentence.
class ResultCheck {
 public:
  // A save of stretches of the source at `path` (its tracks `spans`, read on the time line from
  // `origin`), whose results keep its tracks `kept` in their order. `planned_end` is where the
  // plan takes the source to end; `encoded_sound`: the results' sound is encoded anew.
  ResultCheck(const EditTools& tools, const ToolLimits& limits, const std::string& path,
              double origin, std::vector<TrackSpan> spans, std::vector<KeptStream> kept,
              double planned_end, bool encoded_sound);

  // A save of `segments` of the source at `path` whose packets around `segments` are read by
  // read_ahead, with its tracks' ends where `spans` does not give them (other arguments as
  // above).
  static ResultCheck reading_ahead(const EditTools& tools, const ToolLimits& limits,
                                   const std::string& path, double origin,
                                   std::optional<std::vector<TrackSpan>> spans,
                                   std::vector<KeptStream> kept, double planned_end,
                                   bool encoded_sound, std::vector<PlanSegment> segments);

  // What a check reading ahead compares its results with: where the source's tracks end and
  // its packets around the planned segments, read once for every check that follows (each
  // result or piece would read them again), beside the runs that write the results, which do
  // not need them. Read once: a call while another reads waits for that reading, and a check
  // that comes first reads them itself. Nothing for a check that does not read ahead.
  Status read_ahead() const;

  // A join of `inputs`, each whole, one after the other; their tracks read here, their packets
  // by read_ahead.
  static Result<ResultCheck> of_join(const EditTools& tools, const ToolLimits& limits,
                                     const std::vector<MediaInfo>& inputs);
  // By input of a join: its length where its packets reach past what its header says (a
  // recording whose header was written before its end, a header that leaves out the sound's
  // delay), which the join is to lay the next file after; none for the others.
  std::vector<std::optional<double>> join_lengths() const;

  // The result at `result` holds `segments` of the source one after the other.
  Status check(const std::filesystem::path& result, const std::vector<PlanSegment>& segments) const;
  // A join's result holds the inputs one after the other.
  Status check_join(const std::filesystem::path& result) const;
  // A piece of a save that holds `segment`, joined later, by the same rule as a result: the
  // join's result is compared again, but only a piece's own check sees its first picture (the
  // result's decodes only the first piece's), its lengths within a frame (the join places each
  // piece at its planned length, so a piece a few pictures short leaves a gap that the result's
  // comparison, loose near each stretch's ends, lets pass), and its sound where the result's is
  // encoded anew from it (a mute's).
  Status check_piece(const std::filesystem::path& piece, const PlanSegment& segment) const;

 private:
  struct Source {
    std::string path;
    double origin = 0;
    double duration = 0;
    std::vector<TrackSpan> spans;
    std::vector<KeptStream> kept;
  };
  // One stretch of a source that a result copies.
  struct Copied {
    std::size_t source = 0;
    TimeRange stretch;
  };
  // What read_ahead read, once.
  struct Ahead {
    std::vector<PlanSegment> segments;  // of the first source
    bool whole_sources = false;         // a join's: every source read whole
    std::once_flag once;
    Status read;
    std::vector<TrackSpan> spans;
    bool spans_given = false;                     // by the caller, not read ahead
    std::vector<std::vector<TimeRange>> windows;  // by source, of `packets`
    std::vector<FilePackets> packets;             // by source
  };
  ResultCheck(const EditTools& tools, const ToolLimits& limits) : tools_(tools), limits_(limits) {}
  // The source's track spans: read ahead, or given.
  const std::vector<TrackSpan>& spans() const;
  // The file at `result` lasts what `planned` says of the stretches `copied` laid end to end
  // and holds their packets; its sound only by its length where `encoded_sound`.
  Status check_copies(const std::filesystem::path& result, const std::vector<PlannedTrack>& planned,
                      const std::vector<Copied>& copied, bool encoded_sound) const;
  Status same_packets(const FilePackets& made, const std::vector<Copied>& copied,
                      bool encoded_sound) const;

  EditTools tools_;
  ToolLimits limits_;
  std::vector<Source> sources_;
  double planned_end_ = 0;
  bool encoded_sound_ = false;
  bool joined_ = false;           // a join of whole files by the concat demuxer
  std::vector<bool> longer_;      // by source of a join: its packets reach past its header's length
  std::shared_ptr<Ahead> ahead_;  // set where the check reads ahead
};

}  // namespace zuvan
