#include "editor/run/held_input.h"

#include <utility>

namespace zuvan {

HeldInput::Use::Use(HeldInput& held) : held_(&held) {
  std::lock_guard lock(held.mutex_);
  ++held.uses_;
}

void HeldInput::Use::end() {
  if (held_ == nullptr) return;
  std::optional<OpenedFile> closed;
  {
    std::lock_guard lock(held_->mutex_);
    if (--held_->uses_ == 0) closed = std::exchange(held_->held_, std::nullopt);
  }
  held_ = nullptr;
  // The file is closed outside the lock.
}

void HeldInput::keep(OpenedFile file) {
  std::optional<OpenedFile> old(std::move(file));
  {
    std::lock_guard lock(mutex_);
    if (uses_ > 0) std::swap(held_, old);
  }
  // The file that was held (or this one, with no use to serve) is closed outside the lock.
}

std::optional<OpenedFile> HeldInput::take(const std::string& path) {
  // Looked at before the lock: a stat of a slow disk holds no one up.
  const auto now = file_identity(path);
  if (!now) return std::nullopt;
  std::optional<OpenedFile> taken;
  {
    std::lock_guard lock(mutex_);
    if (!held_ || held_->path != path) return std::nullopt;
    taken = std::exchange(held_, std::nullopt);
  }
  // A file changed since it was opened is closed: its opening is no longer the file.
  if (taken->identity != *now) return std::nullopt;
  return taken;
}

void HeldInput::give_back(OpenedFile file) {
  std::optional<OpenedFile> extra(std::move(file));
  std::lock_guard lock(mutex_);
  if (!held_ && uses_ > 0) std::swap(held_, extra);
}

}  // namespace zuvan
