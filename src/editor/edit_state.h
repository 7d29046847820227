// The editor's managed state, one per process: the slot of the one running edit job, which
// the quit sequence cancels, and the one-entry probe cache.
//
// Lock order: `job` before `probe_cache`, and `job` before a job's `child` slot; never the
// other way round. The probe cache is never locked while a tool runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/guarded.h"
#include "editor/jobs/edit_job.h"
#include "editor/model/media_info.h"
#include "editor/run/file_identity.h"

namespace zuvan {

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

// The last successful probe: the path as it was asked for, the file's identity (which file,
// its size and last-write time) read just before the probe, and what the probe found.
struct ProbeCacheEntry {
  std::string path;
  FileIdentity identity;
  MediaInfo info;
};

struct EditState {
  JobSlot job;  // empty while no edit job runs
  Guarded<std::optional<ProbeCacheEntry>> probe_cache;
};

}  // namespace zuvan
