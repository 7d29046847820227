// What the editor's tools found out about files, kept for as long as each file stays the one
// they looked at: a probe or a packet listing is asked for again by the save that follows the
// page's questions, and a file with the same identity (which file, its size and last-write
// time) gives the same answer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/file_identity.h"

namespace zuvan {

// Up to `capacity` answers by key; a full store forgets the answer it took in first.
template <class Key, class Value>
class FileResults {
 public:
  explicit FileResults(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

  // The answer kept for `key`, when the file it came from still has `identity`.
  std::optional<Value> find(const Key& key, const FileIdentity& identity) const {
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.identity != identity) return std::nullopt;
    return it->second.value;
  }

  // Keeps `value` for `key`, found in the file as it was at `identity`.
  void store(Key key, const FileIdentity& identity, Value value) {
    entries_.erase(key);
    if (entries_.size() >= capacity_) {
      const auto oldest = std::min_element(
          entries_.begin(), entries_.end(),
          [](const auto& a, const auto& b) { return a.second.stored < b.second.stored; });
      entries_.erase(oldest);
    }
    entries_.emplace(std::move(key), Entry{identity, std::move(value), next_++});
  }

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    FileIdentity identity;
    Value value;
    std::uint64_t stored = 0;
  };
  std::size_t capacity_;
  std::uint64_t next_ = 0;
  std::map<Key, Entry> entries_;
};

}  // namespace zuvan
