// The player's one shared record: the engine, start-up problems, live settings, the last
// value of every observed engine property, timing marks, the outcome of the last open, the
// current file and its neighbours, the raw-stream slot, seek and load bookkeeping and flags.
//
// Each field group has its own mutex (Guarded); counters and flags are atomics. Every lock of
// the record has a rank (player_lock below), and where several are held at once they are taken
// by rank, lowest first; debug builds check it (core/lock_rank.h). Outside the record, the mini
// player's switch (commands/mini_state.h) and the settings save lock (settings/
// settings_file.h) come before all of them, and a RawIndex's lock (raw/raw_stream.h) after
// them; each has its rank where it is declared. The engine handle's read lock is held only
// across one engine call.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/change_signal.h"
#include "core/guarded.h"
#include "core/join_handle.h"
#include "core/result.h"
#include "core/thread_owner.h"
#include "engine/engine_api.h"
#include "engine/neighbors_record.h"
#include "engine/playback_error.h"
#include "engine/property_cache.h"
#include "engine/ready_report.h"
#include "engine/startup_audio.h"
#include "raw/raw_stream.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "shell/app_handle.h"

namespace zuvan {

// The launcher progress last sent: percent, state (255: nothing sent yet), when.
struct LauncherProgress {
  std::uint64_t percent = 0;
  std::uint8_t state = 255;
  std::optional<std::chrono::steady_clock::time_point> sent;
};

// The video filter chain as wanted: the deinterlacing mode the page chose ("auto", "yes" or
// "no"), whether the current file has shown a frame marked interlaced, and the chain last sent
// to the engine (none before the first).
struct VideoFilters {
  std::string deinterlace = "auto";
  bool interlaced = false;
  std::optional<std::string> sent;
};

// Which engine playlist entry the current open is. Each load request makes it pending until
// the engine's reply to that request names the entry; an end-of-file error of any other entry
// belongs to a file already left. `loading` stays set from a load request until its entry has
// loaded or ended (or the request failed, or the engine stopped): some commands must not
// reach the engine in that time.
struct LoadTracking {
  enum class Entry { Unknown, Pending, Known };
  std::uint64_t requests_sent = 0;  // "loadfile" requests the engine accepted for sending
  std::uint64_t replies_seen = 0;   // their replies, seen by the event loop
  Entry entry = Entry::Unknown;
  std::int64_t entry_id = 0;  // when Known
  bool loading = false;
  // The entry that loaded or ended last (none when the engine did not say which), as its
  // reply may come after it.
  std::optional<std::int64_t> settled_entry;
};

// The editor's preview: the file whose parts playback jumps over and the parts (from, to in
// seconds, ascending and apart), the stretches of it whose sound is silenced (the same way),
// as the page gave them, the position last seen while playing, from which the pace of the
// positions is read, and the audio track that the sound was last silenced for
// (player/preview_skips.h).
struct PreviewSkips {
  std::string path;
  std::vector<std::array<double, 2>> parts;
  std::vector<std::array<double, 2>> muted;
  std::optional<double> last_position;
  std::optional<std::string> muted_track;
};

// The engine's own version texts, read once when it has started; none before and after.
struct EngineVersions {
  std::optional<std::string> mpv;
  std::optional<std::string> ffmpeg;
};

class PlayerHooks;

// The ranks of the player state's locks.
namespace player_lock {
// Held across engine calls. An open holds open_lock from the save of the file being left to its
// load request; the two filter chains are each held while built and sent, and never together.
inline constexpr LockRank kOpen{10, "open_lock"};
inline constexpr LockRank kAudioChain{20, "af_chain"};
inline constexpr LockRank kVideoFilters{20, "video_filters"};
// The field groups that the snapshot holds together, in this order.
inline constexpr LockRank kEngineError{30, "engine_error"};
inline constexpr LockRank kWarnings{31, "warnings"};
inline constexpr LockRank kProps{32, "props"};
inline constexpr LockRank kSettings{33, "settings"};
inline constexpr LockRank kLastReady{34, "last_ready"};
inline constexpr LockRank kLastError{35, "last_error"};
inline constexpr LockRank kOpening{36, "opening"};
inline constexpr LockRank kMarks{37, "marks"};
inline constexpr LockRank kNeighbors{38, "neighbors"};
inline constexpr LockRank kRaw{39, "raw"};
// A raw seek's reopen sets the target under the raw lock.
inline constexpr LockRank kSeekTarget{40, "seek_target"};
// Groups that take no other lock of the state while held: any of them may be taken last, one
// at a time.
inline constexpr LockRank kEngineVersions{50, "engine_versions"};
inline constexpr LockRank kCurrentPath{50, "current_path"};
inline constexpr LockRank kAudioStatus{50, "audio_status"};
inline constexpr LockRank kPreviousScan{50, "previous_scan"};
inline constexpr LockRank kPendingCommands{50, "pending_commands"};
inline constexpr LockRank kEventThreadDone{50, "event_thread_done"};
inline constexpr LockRank kHrSeekOffset{50, "hr_seek_offset"};
inline constexpr LockRank kSeekStarted{50, "seek_started"};
inline constexpr LockRank kBackSteps{50, "back_steps"};
inline constexpr LockRank kLoadTracking{50, "load_tracking"};
inline constexpr LockRank kLauncherProgress{50, "launcher_progress"};
inline constexpr LockRank kLaunchReport{50, "launch_report"};
inline constexpr LockRank kPreviewSkips{50, "preview_skips"};
// Held over file writes; an open keeps its file's entry under open_lock.
inline constexpr LockRank kKeptResumeEntries{50, "kept_resume_entries"};
inline constexpr LockRank kAddedSubtitles{50, "added_subtitles"};
// Held across the engine calls that write one resume entry (player/open_file.h).
inline constexpr LockRank kResumeWrite{50, "resume_write"};
// The seek watchdog's slot (SeekWatchSlot): taken to hand a seek over and to wait for a newer
// one, with no other lock taken while held.
inline constexpr LockRank kSeekWatch{50, "seek_watch"};

// The locks outside the record that are held with its own.
static_assert(kSettingsSaveLock.order < kOpen.order);
static_assert(kRawIndexLock.order > kRaw.order && kRawIndexLock.order > kSeekWatch.order);
}  // namespace player_lock

// The page's steps one frame back. The engine drops a back step that comes while it is still
// seeking (a seek's, or the back step's before it), so one goes to it at a time, once no seek
// is on its way, and the others wait for the restarts.
struct BackSteps {
  bool running = false;       // one was sent and its restart has not come yet
  std::uint32_t waiting = 0;  // asked for since, to be sent one after the other
};

// The seek watchdog's one thread and the newest seek it has still to watch (a newer seek
// replaces an older one that was not taken yet; a taken one ends at its next check).
struct SeekWatchSlot {
  struct Job {
    std::uint64_t generation = 0;
    double target = 0;
    // How the watchdog waits; empty: really, ending early when a newer seek comes.
    std::function<void(std::chrono::milliseconds)> sleep;
  };
  RankedMutex mutex{player_lock::kSeekWatch};
  std::condition_variable_any newer;  // notified when `next` is filled
  std::optional<Job> next;
  bool running = false;  // the thread runs (it ends when it finds no job)
};

// The start-up file's ready report in the window program, which waits for the first frame,
// the first picture on the screen and the page taking the keys (player/first_frame.h).
struct LaunchReport {
  bool waits_for_screen = false;  // set before the player starts
  bool screen_done = false;       // the picture is on the screen, or is no longer waited for
  bool waits_for_keys = false;    // set before the player starts
  bool keys_done = false;         // the page takes the keys, or they are no longer waited for
  // Whether the report is still held back by the picture or the keys.
  bool waits() const {
    return (waits_for_screen && !screen_done) || (waits_for_keys && !keys_done);
  }
  std::optional<ReadyReport> held;  // made at the first frame, sent once nothing holds it back
  std::chrono::steady_clock::time_point held_since{};  // when `held` was made
};

class PlayerState {
 public:
  PlayerState(std::shared_ptr<EngineApi> engine, std::optional<std::string> engine_error,
              std::vector<std::string> warnings, std::filesystem::path data_dir, Settings settings);

  // Never change after construction; read without a lock. The engine stays (library loaded)
  // after its instance has been destroyed.
  const std::shared_ptr<EngineApi> engine;
  const std::filesystem::path data_dir;

  Guarded<std::optional<std::string>> engine_error{player_lock::kEngineError};
  Guarded<EngineVersions> engine_versions{player_lock::kEngineVersions};
  Guarded<std::vector<std::string>> warnings{player_lock::kWarnings};
  Guarded<PropertyCache> props{player_lock::kProps};
  Guarded<Settings> settings{player_lock::kSettings};
  Guarded<std::optional<ReadyReport>> last_ready{player_lock::kLastReady};
  Guarded<LaunchReport> launch_report{player_lock::kLaunchReport};
  // Told after what the window's start-up waits for has changed (app/setup.cpp): an engine error
  // or a playback error was kept, or the start-up file's report was held or let go.
  ChangeSignal launch_changed;
  Guarded<std::optional<PlaybackError>> last_error{player_lock::kLastError};
  Guarded<std::optional<std::string>> opening{player_lock::kOpening};
  Guarded<TimingMarks> marks{player_lock::kMarks};
  Guarded<Neighbors> neighbors{player_lock::kNeighbors};
  Guarded<std::optional<std::string>> current_path{player_lock::kCurrentPath};
  Guarded<StartupAudioStatus> audio_status{player_lock::kAudioStatus};
  // The start-up read-ahead thread, which also found the start-up file's neighbours.
  Guarded<std::optional<JoinHandle<ReadAheadResult>>> previous_scan{player_lock::kPreviousScan};
  AppCell app;
  // Reply id -> command name.
  Guarded<std::map<std::uint64_t, std::string>> pending_commands{player_lock::kPendingCommands};
  std::atomic<std::uint64_t> next_reply_id{1000};
  // The main window's video surface exists (the engine draws into it).
  std::atomic<bool> video_surface{false};
  // Set once the event thread's loop has ended.
  Guarded<std::shared_ptr<OneShot>> event_thread_done{player_lock::kEventThreadDone};
  Guarded<std::string> hr_seek_offset{player_lock::kHrSeekOffset, std::string("0")};
  // Held while the video filter chain is built from it and the engine's picture levels and
  // sent, so that concurrent changes never send a chain that lacks one of them.
  Guarded<VideoFilters> video_filters{player_lock::kVideoFilters};
  Guarded<std::optional<double>> seek_target{player_lock::kSeekTarget};
  Guarded<std::optional<std::chrono::steady_clock::time_point>> seek_started{
      player_lock::kSeekStarted};
  Guarded<BackSteps> back_steps{player_lock::kBackSteps};
  std::atomic<std::uint64_t> seek_generation{0};
  std::atomic<std::uint64_t> restart_generation{0};
  // Playback was asked to start inside a part that the editor's preview removes: it starts once
  // the seek to the part's end has landed (player/player_commands.h).
  std::atomic<bool> play_after_seek{false};
  SeekWatchSlot seek_watch;
  Guarded<std::optional<RawStream>> raw{player_lock::kRaw};
  std::atomic<std::uint64_t> load_generation{0};
  Guarded<LoadTracking> load_tracking{player_lock::kLoadTracking};
  // Notified after `loading` of load_tracking was cleared.
  std::condition_variable load_settled;
  // Copies of the resume entries that opens handed to the engine (file path -> entry text),
  // put back while the engine may have taken them (player/resume_entries.h).
  Guarded<std::map<std::string, std::string>> kept_resume_entries{player_lock::kKeptResumeEntries};
  // The subtitle files added to the file playing now (add_subtitle), which a later open of
  // it does not load again.
  Guarded<std::vector<std::string>> added_subtitles{player_lock::kAddedSubtitles};
  // Held while a resume entry is written with the engine's list of options to keep changed
  // for it, so that no other write meets the changed list.
  RankedMutex resume_write{player_lock::kResumeWrite};
  Guarded<LauncherProgress> launcher_progress{player_lock::kLauncherProgress};
  // The player's reactions to the engine's events (engine/player_hooks.h): none until the
  // player registers its own before the event loop starts.
  std::atomic<const PlayerHooks*> hooks;

  std::atomic<bool> quitting{false};
  std::atomic<bool> audio_list_observed{false};
  std::atomic<bool> audio_list_pending{false};
  std::atomic<bool> audio_fallback{false};
  std::atomic<bool> engine_initialized{false};
  std::atomic<bool> awaiting_first_frame{false};
  std::atomic<bool> window_revealed{false};
  std::atomic<bool> ts_like{false};
  std::atomic<bool> edit_preview_on{false};
  // The editor's preview filter is silenced (the marked stretch being played is cut).
  std::atomic<bool> edit_preview_muted{false};
  Guarded<PreviewSkips> preview_skips{player_lock::kPreviewSkips};
  // Held while the audio filter chain is built from the flags above and nightMode and sent,
  // so that concurrent switches never send a chain that lacks one of them. Held across the
  // engine call.
  RankedMutex af_chain{player_lock::kAudioChain};
  // Held by an open from the save of the file being left until its load request has been
  // sent, so that the open that records its file last is the one the engine loads last (and
  // its generation is the newest). Held across engine calls.
  RankedMutex open_lock{player_lock::kOpen};
  std::atomic<bool> raw_reloading{false};

  // The player's threads: the engine's event thread, the player's start, the neighbours' scans,
  // the seek watchdog, the delayed audio observation, raw-stream indexes, opens of later launches,
  // the media buttons' actions and the quit's last engine calls. The quit stops and joins them once
  // the engine has stopped; last, so that they are joined before anything else of the state goes.
  ThreadOwner threads;
};

// A player state for a loaded engine, or for the text of why there is none (then the
// warnings are whatever the caller passes: none after a failed load).
std::shared_ptr<PlayerState> new_player_state(Result<std::shared_ptr<EngineApi>> engine,
                                              std::vector<std::string> warnings,
                                              std::filesystem::path data_dir, Settings settings);

// Stores the loader's audio status and the read-ahead thread of the start-up file; a thread
// held before is joined by the state's threads, without waiting for it.
void store_startup_handles(PlayerState& state, StartupAudioStatus status,
                           std::optional<JoinHandle<ReadAheadResult>> read_ahead);

}  // namespace zuvan
