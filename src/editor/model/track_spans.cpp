#include "editor/model/track_spans.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "editor/model/tool_failure.h"

namespace zuvan {

namespace {

// What a length may be off beyond its packets: the rounding of the times written.
constexpr double kSlack = 0.002;
// How far a track's data may end before its stated end: more than its packets can be off.
constexpr double kEarlyEnd = 0.5;

const TrackSpan* span_of(const std::vector<TrackSpan>& spans, std::uint64_t index) {
  for (const auto& s : spans) {
    if (s.index == index) return &s;
  }
  return nullptr;
}

bool counted(StreamKind kind) {
  return kind == StreamKind::Video || kind == StreamKind::Audio;
}

// The spans of `kind`, in the file's order.
std::vector<const TrackSpan*> of_kind(const std::vector<TrackSpan>& spans, StreamKind kind) {
  std::vector<const TrackSpan*> out;
  for (const auto& s : spans) {
    if (s.kind == kind) out.push_back(&s);
  }
  return out;
}

}  // namespace

std::optional<double> early_data_end(const std::vector<TrackSpan>& source) {
  double end = 0;
  double stated = 0;
  for (const auto& s : source) {
    if (s.first) end = std::max(end, s.end);
    if (s.stated_end) stated = std::max(stated, *s.stated_end);
  }
  // A file whose tracks end apart (sound that stops before the picture) is whole while its
  // longest track lasts what the file says.
  if (stated - end <= kEarlyEnd) return std::nullopt;
  return end;
}

namespace {

// The start of the sentences about a source whose data ends early, up to what follows of it.
std::string data_ends_early(double end, double stated) {
  return "This file's data ends at " + numbers::fixed_decimals(end, 2) + " s of the " +
         numbers::fixed_decimals(stated, 2) +
         " s it says it lasts (it may be an unfinished download), so ";
}

}  // namespace

std::string early_end_note(double end, double stated) {
  return data_ends_early(end, stated) + "the plan ends there.";
}

std::string early_end_split_error(double end, double stated) {
  return data_ends_early(end, stated) + "no split point lies in what it holds.";
}

namespace {

// How many of `times` (in order) fall in `segments` (in order, apart).
std::size_t held_in(const std::vector<double>& times, const std::vector<PlanSegment>& segments) {
  std::size_t count = 0;
  for (const auto& s : segments) {
    const auto from = std::lower_bound(times.begin(), times.end(), s.start);
    const auto to = std::lower_bound(from, times.end(), s.end);
    count += static_cast<std::size_t>(to - from);
  }
  return count;
}

}  // namespace

std::vector<std::string> damaged_source_notes(const DamagedEntries& damaged,
                                              const std::vector<PlanSegment>& segments,
                                              bool sound_only) {
  const std::size_t pictures = sound_only ? 0 : held_in(damaged.pictures, segments);
  const std::size_t sound = held_in(damaged.sound, segments);
  std::vector<std::string> notes;
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return numbers::integer(std::uint64_t{n}) + " " + (n == 1 ? one : many);
  };
  if (pictures > 0) {
    notes.push_back(
        count(pictures, "picture of the kept video is", "pictures of the kept video are") +
        " damaged in the source.");
  }
  if (sound > 0) {
    notes.push_back(count(sound, "packet of the kept sound is", "packets of the kept sound are") +
                    " damaged in the source.");
  }
  for (const auto& gap : damaged.missing) {
    const bool kept = std::any_of(segments.begin(), segments.end(), [&](const PlanSegment& s) {
      return gap.start < s.end && gap.end > s.start;
    });
    if (!kept) continue;
    notes.push_back("The source's data is missing from " + edit_time_text(gap.start, false) +
                    " to " + edit_time_text(gap.end, false) +
                    ", in a kept part, so the result has the same gap.");
  }
  return notes;
}

std::vector<PlannedTrack> planned_tracks(const std::vector<TrackSpan>& source,
                                         const std::vector<KeptStream>& kept,
                                         const std::vector<PlanSegment>& segments,
                                         double planned_end) {
  // A plan that took the source to last past its data (one made without reading it).
  double data = 0;
  for (const auto& s : source)
    data = std::max(data, s.end);
  const bool past_data = planned_end - data > kEarlyEnd;
  std::vector<PlannedTrack> out;
  for (const auto& k : kept) {
    const TrackSpan* span = span_of(source, k.index);
    if (span == nullptr || !counted(span->kind)) continue;
    double end = span->end;
    if (past_data && span->stated_end && *span->stated_end - end > kEarlyEnd) {
      end = std::max(end, std::min(*span->stated_end, planned_end));
    }
    double length = 0;
    for (const auto& s : segments) {
      // A track that holds no packet that can be read (its index damaged) is still the
      // source's: the result must hold it whole, which its tool can't give.
      const double from = span->first ? *span->first : s.start;
      length += std::max(0.0, std::min(s.end, span->first ? end : s.end) - std::max(s.start, from));
    }
    out.push_back({span->kind, length});
  }
  return out;
}

std::vector<PlannedTrack> planned_join_tracks(const std::vector<std::vector<TrackSpan>>& inputs,
                                              const std::vector<double>& durations) {
  std::vector<PlannedTrack> out;
  if (inputs.empty() || durations.size() != inputs.size()) return out;
  double before_last = 0;
  for (std::size_t i = 0; i + 1 < durations.size(); ++i)
    before_last += durations[i];
  for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
    const auto firsts = of_kind(inputs.front(), kind);
    const auto lasts = of_kind(inputs.back(), kind);
    for (std::size_t n = 0; n < firsts.size(); ++n) {
      const TrackSpan* last = n < lasts.size() ? lasts[n] : nullptr;
      const double begins = firsts[n]->first.value_or(0.0);
      const double ends = before_last + (last != nullptr && last->first ? last->end : 0.0);
      out.push_back({kind, std::max(0.0, ends - begins)});
    }
  }
  return out;
}

Status check_against_plan(const std::vector<PlannedTrack>& planned,
                          const std::vector<TrackSpan>& result, std::size_t stretches) {
  double longest = 0;
  for (const auto& t : result)
    longest = std::max(longest, t.longest);
  const double within =
      2 * longest * static_cast<double>(std::max<std::size_t>(stretches, 1)) + kSlack;
  for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
    std::vector<double> wanted;
    for (const auto& p : planned) {
      if (p.kind == kind) wanted.push_back(p.length);
    }
    std::vector<double> held;
    for (const auto* t : of_kind(result, kind))
      held.push_back(t->length());
    // A track with next to nothing to hold may have been left out by the tool.
    if (held.size() < wanted.size()) {
      std::erase_if(wanted, [&](double length) { return length <= within; });
    }
    if (held.size() < wanted.size()) return error(damaged_file_error());
    for (std::size_t n = 0; n < wanted.size(); ++n) {
      if (std::fabs(held[n] - wanted[n]) > within) return error(damaged_file_error());
    }
  }
  return {};
}

}  // namespace zuvan
