/*
 * Lists the sound server's sinks with a one-shot PulseAudio main loop driven by hand until both
 * queries have answered or the time runs out. The sink and card queries write into a Listing
 * through their callbacks, and pending counts the queries still answering, so the loop ends when
 * it drops to zero. Afterwards each sink on a Bluetooth card whose active profile is a call
 * profile is marked, on top of what the sink's own properties told.
 */
#include "sound/sound_server.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>

#include <cstdint>
#include <map>
#include <memory>

#include "core/identity.h"
#include "core/text.h"

namespace zuvan {

bool is_call_profile(std::string_view profile) {
  // Lower case and dashes for underscores make the spellings comparable: "HandsFree_Head_Unit"
  // becomes "handsfree-head-unit" and matches, while "a2dp_sink" becomes "a2dp-sink" and does not.
  std::string name = to_ascii_lower(profile);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name.starts_with("headset-head-unit") || name.find("handsfree") != std::string::npos ||
         name.find("hands-free") != std::string::npos;
}

namespace {

std::string_view prop(const pa_proplist* list, const char* key) {
  // A missing list or key gives an empty view; the view points into the list, so it holds only
  // while the list lives.
  const char* value = list != nullptr ? pa_proplist_gets(list, key) : nullptr;
  return value != nullptr ? std::string_view(value) : std::string_view();
}

struct CardInfo {
  bool bluetooth = false;
  std::string active_profile;
};

// What one listing gathers while the main loop runs; a failure is the sink query's.
struct Listing {
  std::vector<SoundSink> sinks;
  std::vector<std::uint32_t> sink_cards;  // each sink's card, PA_INVALID_INDEX when none
  std::map<std::uint32_t, CardInfo> cards;
  int pending = 0;  // queries still answering
  bool asked = false;
  std::string failure;
};

void on_card(pa_context*, const pa_card_info* card, int eol, void* data) {
  auto& listing = *static_cast<Listing*>(data);
  if (eol != 0) {
    --listing.pending;  // a failed card query leaves the cards unknown, never the sinks
    return;
  }
  CardInfo info;
  const std::string_view name = card->name != nullptr ? card->name : "";
  // A card counts as Bluetooth by its name prefix or by either bus property; cards are keyed by
  // index, so the sinks' card numbers can find them after the loop.
  info.bluetooth = name.starts_with("bluez_card.") ||
                   prop(card->proplist, "device.bus") == "bluetooth" ||
                   prop(card->proplist, "device.api") == "bluez5";
  if (card->active_profile2 != nullptr && card->active_profile2->name != nullptr) {
    info.active_profile = card->active_profile2->name;
  }
  listing.cards[card->index] = std::move(info);
}

void on_sink(pa_context* context, const pa_sink_info* sink, int eol, void* data) {
  auto& listing = *static_cast<Listing*>(data);
  // eol is negative when the query failed and positive at its normal end; either way this query
  // stops answering.
  if (eol < 0) listing.failure = pa_strerror(pa_context_errno(context));
  if (eol != 0) {
    --listing.pending;
    return;
  }
  SoundSink s;
  s.name = sink->name != nullptr ? sink->name : "";
  s.description = sink->description != nullptr ? sink->description : "";
  // A Bluetooth sink names its profile itself (PulseAudio and PipeWire each by their key).
  s.call_profile = is_call_profile(prop(sink->proplist, "bluetooth.protocol")) ||
                   is_call_profile(prop(sink->proplist, "api.bluez5.profile"));
  listing.sinks.push_back(std::move(s));
  listing.sink_cards.push_back(sink->card);
}

void ask(pa_context* context, Listing& listing) {
  listing.asked = true;
  pa_operation* sinks = pa_context_get_sink_info_list(context, on_sink, &listing);
  // A sink query that can't start leaves pending at zero, so the loop stops at once and the
  // failure text becomes an error.
  if (sinks == nullptr) {
    listing.failure = pa_strerror(pa_context_errno(context));
    return;
  }
  ++listing.pending;
  pa_operation_unref(sinks);
  // Without the cards, only the sinks' own Bluetooth profile tells a call profile.
  if (pa_operation* cards = pa_context_get_card_info_list(context, on_card, &listing)) {
    ++listing.pending;
    pa_operation_unref(cards);
  }
}

struct LoopFree {
  void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
struct ContextEnd {
  void operator()(pa_context* c) const {
    pa_context_disconnect(c);
    pa_context_unref(c);
  }
};

}  // namespace

Result<std::optional<std::vector<SoundSink>>> list_sound_sinks(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  // Declared first so that it outlives the connection, whose queries write into it.
  Listing listing;
  // The context is declared after the loop so it is destroyed first, disconnecting while the loop
  // it runs on still exists.
  std::unique_ptr<pa_mainloop, LoopFree> loop(pa_mainloop_new());
  if (!loop) return error("the sound server could not be asked");
  const std::string client(kProductName);
  std::unique_ptr<pa_context, ContextEnd> context(
      pa_context_new(pa_mainloop_get_api(loop.get()), client.c_str()));
  if (!context) return error("the sound server could not be asked");
  // Never starts a server: without one there is simply no list.
  using Sinks = std::optional<std::vector<SoundSink>>;
  if (pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return Sinks();
  }

  while (!listing.asked || listing.pending > 0) {
    const pa_context_state_t state = pa_context_get_state(context.get());
    // The connection failed or ended: no server (any more).
    if (!PA_CONTEXT_IS_GOOD(state)) return Sinks();
    if (state == PA_CONTEXT_READY && !listing.asked) {
      ask(context.get(), listing);
      if (listing.pending == 0) break;
      continue;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return error("the sound server did not answer in time");
    // The wait is bounded by what is left of the deadline, in microseconds, so one slow answer
    // can't hold the loop past `limit`.
    if (pa_mainloop_prepare(loop.get(), static_cast<int>(left.count())) < 0 ||
        pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0) {
      return error("the sound server could not be asked");
    }
  }
  if (!listing.failure.empty()) {
    return error("the sound server's outputs could not be read: " + listing.failure);
  }

  for (std::size_t i = 0; i < listing.sinks.size(); ++i) {
    // A sink without a card carries PA_INVALID_INDEX, which no card has, so find leaves its flag
    // as the sink's own properties set it.
    const auto card = listing.cards.find(listing.sink_cards[i]);
    if (card != listing.cards.end() && card->second.bluetooth &&
        is_call_profile(card->second.active_profile)) {
      listing.sinks[i].call_profile = true;
    }
  }
  return Sinks(std::move(listing.sinks));
}

}  // namespace zuvan
