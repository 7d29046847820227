// The editor's managed state, one per process: the slot of the one running edit job, which
// the quit sequence cancels, and what the tools found out about files (probes and packet
// listings), kept while the files stay as they were, the files opened for the answers and saves
// that run, and the page's plans that run.
//
// Lock order: `job` before `probes`, `packet_lists`, `track_spans` or `damaged_entries`, and `job`
// before a job's `child` slot; never the other way round. No store is locked while a tool runs.
//
// The tool-running machinery (run/) takes the state and fills its stores, and the save jobs
// (jobs/) build on that machinery: the state includes only the records (model/) and run/'s held
// openings, and names a save's job by a declaration alone.
#pragma once

#include <sys/types.h>
#include <atomic>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_identity.h"
#include "core/guarded.h"
#include "core/thread_owner.h"
#include "editor/model/file_results.h"
#include "editor/model/key_frames.h"
#include "editor/model/media_info.h"
#include "editor/model/track_spans.h"
#include "editor/run/held_input.h"

namespace zuvan {

struct EditJob;  // editor/jobs/edit_job.h

// The slot of the one running job. A save claims it (the lock held only to look and to put the
// job in) before it checks its request, so that a cancel or the quit finds it at once while its
// probes run.
class JobSlot {
 public:
  using Job = std::shared_ptr<EditJob>;

  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(job_);
  }
  // Runs `f` with the slot when its lock comes free before `deadline`; true when it ran.
  template <class F>
  bool try_with_until(std::chrono::steady_clock::time_point deadline, F&& f) {
    std::unique_lock lock(mutex_, deadline);
    if (!lock) return false;
    std::forward<F>(f)(job_);
    return true;
  }
  Job copy() {
    return with([](const Job& job) { return job; });
  }
  void set(Job job) {
    with([&](Job& held) { held = std::move(job); });
  }

  // The slot with its lock held until the returned object goes away.
  class Locked {
   public:
    explicit Locked(JobSlot& slot) : lock_(slot.mutex_), job_(slot.job_) {}
    Job& operator*() const { return job_; }
    void unlock() { lock_.unlock(); }

   private:
    std::unique_lock<std::timed_mutex> lock_;
    Job& job_;
  };
  Locked lock() { return Locked(*this); }

 private:
  std::timed_mutex mutex_;
  Job job_;
};

// A listing of a video stream's packets: the file as it was asked for, the stream, and the
// stretch of its time line.
struct PacketListKey {
  std::string path;
  std::uint64_t stream = 0;
  double from = 0;
  double to = 0;

  friend auto operator<=>(const PacketListKey&, const PacketListKey&) = default;
};

// What stops a plan of the page's: its cancel flag and the slot of the tool it runs (one at a
// time), which the stop kills.
struct PlanStop {
  std::atomic<bool> cancel{false};
  Guarded<std::optional<pid_t>> child;
};

// A plan of the page's now running: its place in the order the calls came in, and its stop.
struct RunningPlan {
  std::uint64_t arrival = 0;
  std::shared_ptr<PlanStop> stop;
};

// Where a file's tracks were read from: its path, and the time its tracks' times are counted
// from.
using TrackSpansKey = std::pair<std::string, double>;

// Enough for the inputs of a large join, and for the stretches of several files' plans.
inline constexpr std::size_t kKeptProbes = 512;
inline constexpr std::size_t kKeptPacketLists = 64;
inline constexpr std::size_t kKeptTrackSpans = 16;

struct EditState {
  JobSlot job;  // empty while no edit job runs
  Guarded<FileResults<std::string, MediaInfo>> probes{
      FileResults<std::string, MediaInfo>(kKeptProbes)};
  Guarded<FileResults<PacketListKey, std::vector<VideoPacket>>> packet_lists{
      FileResults<PacketListKey, std::vector<VideoPacket>>(kKeptPacketLists)};
  // Where the tracks of the files planned begin and end, which each plan reads (for where a
  // file's data ends) on an opening of its own.
  Guarded<FileResults<TrackSpansKey, std::vector<TrackSpan>>> track_spans{
      FileResults<TrackSpansKey, std::vector<TrackSpan>>(kKeptTrackSpans)};
  // The entries of the planned files' indexes that can't be given whole, read once a file.
  Guarded<FileResults<TrackSpansKey, DamagedEntries>> damaged_entries{
      FileResults<TrackSpansKey, DamagedEntries>(kKeptTrackSpans)};
  // The files the probes and listings of the running answers and saves opened, for the
  // listings that follow.
  HeldInput held_input;
  // The page's plans now running, by path: a newer plan of a file stops the older one, whose
  // answer the page no longer waits for (it asks again at each change of the marks).
  Guarded<std::map<std::string, RunningPlan>> plans;
  // The page's plans of splits now running, by path, apart from those of cuts: each kind of plan
  // stops only the older one of its own kind.
  Guarded<std::map<std::string, RunningPlan>> split_plans;
  // The save's thread (one at a time). The quit cancels the job and joins it; last, so that it
  // is joined before anything else of the state goes.
  ThreadOwner threads;
};

}  // namespace zuvan
