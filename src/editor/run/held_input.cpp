#include "editor/run/held_input.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zuvan {

HeldInput::Use::Use(HeldInput& held) : held_(&held) {
  std::lock_guard lock(held.mutex_);
  ++held.uses_;
}

void HeldInput::Use::end() {
  if (held_ == nullptr) return;
  std::vector<OpenedFile> closed;
  {
    std::lock_guard lock(held_->mutex_);
    if (--held_->uses_ == 0) closed = std::exchange(held_->held_, {});
  }
  held_ = nullptr;
  // The files are closed outside the lock.
}

void HeldInput::keep(OpenedFile file) {
  hold(std::move(file), true);
}

void HeldInput::give_back(OpenedFile file) {
  hold(std::move(file), false);
}

void HeldInput::hold(OpenedFile file, bool in_place) {
  std::vector<OpenedFile> closed;
  closed.push_back(std::move(file));
  {
    std::lock_guard lock(mutex_);
    if (uses_ > 0) {
      if (in_place) {
        const auto same = std::stable_partition(held_.begin(), held_.end(), [&](const auto& f) {
          return f.path != closed.front().path;
        });
        std::move(same, held_.end(), std::back_inserter(closed));
        held_.erase(same, held_.end());
      }
      held_.push_back(std::move(closed.front()));
      closed.erase(closed.begin());
      if (held_.size() > kMostHeld) {
        closed.push_back(std::move(held_.front()));
        held_.erase(held_.begin());
      }
    }
  }
  // What is no longer held (or this file, with no use to serve) is closed outside the lock.
}

std::optional<OpenedFile> HeldInput::take(const std::string& path) {
  // Looked at before the lock: a stat of a slow disk holds no one up.
  const auto now = file_identity(path);
  if (!now) return std::nullopt;
  std::optional<OpenedFile> taken;
  {
    std::lock_guard lock(mutex_);
    // The one kept last.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
      if (it->path != path) continue;
      taken = std::move(*it);
      held_.erase(std::next(it).base());
      break;
    }
  }
  // A file changed since it was opened is closed: its opening is no longer the file.
  if (!taken || taken->identity != *now) return std::nullopt;
  return taken;
}

}  // namespace zuvan
