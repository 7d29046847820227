#include "editor/run/held_input.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "editor/model/format_traits.h"

namespace zuvan {

namespace {

// Whether what the opening of `file` read is worth keeping with its file let go: an opening
// that read an index of every packet.
bool worth_keeping(const OpenedFile& file) {
  const AVInputFormat* format = file.input.context()->iformat;
  return format != nullptr && format_traits(format->name).every_packet_indexed;
}

// Takes out of `files` the last one of `path` (as_opened where `as_opened`), if any.
std::optional<OpenedFile> take_last(std::vector<OpenedFile>& files, const std::string& path,
                                    bool as_opened = false) {
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (it->path != path || (as_opened && !it->as_opened)) continue;
    OpenedFile taken = std::move(*it);
    files.erase(std::next(it).base());
    return taken;
  }
  return std::nullopt;
}

}  // namespace

HeldInput::Use::Use(HeldInput& held) : held_(&held) {
  std::lock_guard lock(held.mutex_);
  ++held.uses_;
}

void HeldInput::Use::end() {
  if (held_ == nullptr) return;
  HeldInput& held = *std::exchange(held_, nullptr);
  std::vector<OpenedFile> ended;
  {
    std::lock_guard lock(held.mutex_);
    if (--held.uses_ == 0) ended = std::exchange(held.held_, {});
  }
  // The last opening of each file worth keeping is let go of (its descriptor closed) and kept;
  // the others are closed, outside the lock.
  std::vector<OpenedFile> kept;
  for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
    const bool again = std::any_of(kept.begin(), kept.end(),
                                   [&](const OpenedFile& k) { return k.path == it->path; });
    if (!again && worth_keeping(*it) && it->input.let_go_of_file()) {
      kept.insert(kept.begin(), std::move(*it));
    }
  }
  if (kept.empty()) return;
  std::vector<OpenedFile> closed;
  std::lock_guard lock(held.mutex_);
  for (auto& file : kept) {
    if (auto older = take_last(held.let_go_, file.path)) closed.push_back(std::move(*older));
    held.let_go_.push_back(std::move(file));
  }
  while (held.let_go_.size() > kMostLetGo) {
    closed.push_back(std::move(held.let_go_.front()));
    held.let_go_.erase(held.let_go_.begin());
  }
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
    // A new opening of the file stands for it in place of the one let go of.
    if (in_place) {
      if (auto older = take_last(let_go_, closed.front().path)) closed.push_back(std::move(*older));
    }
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
  auto taken = take_where(path, false);
  // Whoever takes it reads elsewhere than where it was opened.
  if (taken && taken->as_opened) {
    taken->input.forget_unread();
    taken->as_opened = false;
  }
  return taken;
}

std::optional<OpenedFile> HeldInput::take_as_opened(const std::string& path) {
  return take_where(path, true);
}

std::optional<OpenedFile> HeldInput::take_where(const std::string& path, bool as_opened) {
  // Looked at before the lock: a stat of a slow disk holds no one up.
  const auto now = file_identity(path);
  if (!now) return std::nullopt;
  std::optional<OpenedFile> taken;
  {
    std::lock_guard lock(mutex_);
    // The one kept last.
    taken = take_last(held_, path, as_opened);
    if (!taken) taken = take_last(let_go_, path, as_opened);
  }
  // A file changed since it was opened is closed: its opening is no longer the file.
  if (!taken || taken->identity != *now) return std::nullopt;
  if (taken->input.file_let_go() && !taken->input.take_up_file(taken->identity)) {
    return std::nullopt;
  }
  return taken;
}

}  // namespace zuvan
