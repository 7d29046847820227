#include "core/thread_owner.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/caught.h"
#include "core/join_handle.h"

namespace zuvan {

// Kept by the owner and by each of its threads, so that a thread that drops the last reference to
// its owner's holder (and so destroys the owner) still ends safely.
struct ThreadOwner::Shared {
  struct Entry {
    std::thread thread;
    std::string name;
    bool ended = false;
  };

  std::mutex mutex;
  std::condition_variable ended_cv;
  std::list<Entry> entries;
  std::stop_source stop;
  std::atomic<bool> stopping{false};

  // Joins the threads that have ended. They have left everything that needs the lock behind.
  // (The calling thread is never one of them: a thread is marked ended only in its last step.)
  void reap_locked() {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->ended) {
        if (it->thread.joinable()) it->thread.join();
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }
};

ThreadOwner::ThreadOwner() : shared_(std::make_shared<Shared>()) {}

ThreadOwner::~ThreadOwner() {
  stop_and_join();
  // A thread of this owner that destroys it is ending: it goes on alone for its last steps, which
  // touch only the shared part it keeps.
  std::lock_guard lock(shared_->mutex);
  for (auto& entry : shared_->entries) {
    if (entry.thread.joinable()) entry.thread.detach();
  }
}

Status ThreadOwner::start_body(std::string name, Body body) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->stopping) return error("the program is closing");
  shared_->reap_locked();
  auto& entry = shared_->entries.emplace_back();
  entry.name = name;
  const auto it = std::prev(shared_->entries.end());
  try {
    entry.thread =
        std::thread([shared = shared_, it, name = std::move(name),
                     token = shared_->stop.get_token(), body = std::move(body)]() mutable {
          (void)pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
          try {
            body(token);
          } catch (...) {
            log_caught(name);
          }
          // What the body captured goes now, while the thread still counts as running: when that
          // destroys the owner, the owner leaves this thread to end by itself.
          body = nullptr;
          std::lock_guard done(shared->mutex);
          it->ended = true;
          shared->ended_cv.notify_all();
        });
  } catch (const std::system_error& e) {
    shared_->entries.erase(it);
    return error(std::string("failed to spawn thread: ") + e.what());
  }
  return {};
}

void ThreadOwner::request_stop() {
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->stop.request_stop();
}

bool ThreadOwner::stop_requested() const {
  return shared_->stopping.load();
}

std::vector<std::string> ThreadOwner::join_until(Clock::time_point deadline) {
  std::unique_lock lock(shared_->mutex);
  const auto self = std::this_thread::get_id();
  const auto others_ended = [&] {
    for (const auto& entry : shared_->entries) {
      if (!entry.ended && entry.thread.get_id() != self) return false;
    }
    return true;
  };
  if (deadline == Clock::time_point::max()) {
    shared_->ended_cv.wait(lock, others_ended);
  } else {
    (void)shared_->ended_cv.wait_until(lock, deadline, others_ended);
  }
  shared_->reap_locked();
  std::vector<std::string> running;
  for (const auto& entry : shared_->entries) {
    if (entry.thread.get_id() != self) running.push_back(entry.name);
  }
  return running;
}

void ThreadOwner::stop_and_join() {
  request_stop();
  (void)join_until(Clock::time_point::max());
}

std::size_t ThreadOwner::running() const {
  std::lock_guard lock(shared_->mutex);
  std::size_t count = 0;
  for (const auto& entry : shared_->entries) {
    if (!entry.ended) ++count;
  }
  return count;
}

bool run_with_limit(ThreadOwner& owner, std::string name, std::function<void()> work,
                    std::chrono::milliseconds limit) {
  auto done = std::make_shared<OneShot>();
  const Status started =
      owner.start(std::move(name), [work = std::move(work), done](std::stop_token) {
        try {
          work();
        } catch (...) {
          log_caught("work with a time limit failed");
        }
        done->set();
      });
  return started && done->wait_for(limit);
}

bool wait_unless_stopped(const std::stop_token& stop, std::chrono::milliseconds duration) {
  std::mutex mutex;
  std::condition_variable_any cv;
  std::unique_lock lock(mutex);
  (void)cv.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace zuvan
