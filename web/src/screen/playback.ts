// What the screen does with the outcome of an open (the ready report, a playback error, the
// facts of a raw stream) and with files dropped on the window.

import type { PlaybackError, RawInfo, ReadyReport } from "../bridge/records";
import { formatTime, isSubtitleFile, roundTenths } from "../format";
import { isLongFormat } from "../controls/model";
import { keyHint } from "../input/key-hints";
import { player as pagePlayer, ui as pageUi, type PlayerMirror, type UiState } from "../stores";
import { Timeout } from "../stores/clock";
import { showToast as pageShowToast, type Messages } from "../actions/messages";
import { loadSubtitle as pageLoadSubtitle, openPath as pageOpenPath } from "../actions/open";
import { wakeControls as pageWakeControls } from "./controls.svelte";

export const RESUME_OFFER_MS = 8000;
export const RAW_NOTE_MS = 7000;
export const EARLY_END_NOTE_MS = 8000;
/** An end this far before the stated length (and 1% of it) is the data stopping, not rounding. */
const EARLY_END_SECONDS = 1;
export const ONE_VIDEO_AT_A_TIME = `Opened the first video. Zuvan plays one video at a time: press ${keyHint("nextFile")} for the next one in its folder.`;
export const SUBTITLE_NEEDS_VIDEO = "Open a video first, then drop the subtitle file onto it.";

export interface PlaybackHandlers {
  onReady(report: ReadyReport): void;
  onPlaybackError(error: PlaybackError): void;
  onRawInfo(info: RawInfo | null): void;
  /** The file has played to its end (the engine's end of file, with the position it stopped at). */
  onEnd(): void;
  onDropPaths(paths: string[]): Promise<void>;
}

export interface PlaybackDeps {
  ui: UiState;
  player: PlayerMirror;
  showToast: Messages["showToast"];
  wakeControls(): void;
  openPath(path: string): Promise<boolean>;
  loadSubtitle(path: string): Promise<boolean>;
}

export function createPlaybackHandlers(deps: PlaybackDeps): PlaybackHandlers {
  const { ui, player, showToast, wakeControls } = deps;
  const resumeOfferEnd = new Timeout();
  let rawNotePath: string | null = null;
  let earlyEndPath: string | null = null;
  /**
   * Subtitle files dropped together with a video. They belong to that video: they are added
   * when its first frame shows, and dropped when its open fails or another file shows first.
   */
  let pendingSubtitles: { video: string; subtitles: string[] } | null = null;

  function onReady(report: ReadyReport) {
    ui.ready = report;
    ui.opening = null;
    ui.error = null;
    resumeOfferEnd.cancel();
    ui.resumeOffer = report.resumedFrom ?? null;
    if (ui.resumeOffer !== null) resumeOfferEnd.start(RESUME_OFFER_MS, () => (ui.resumeOffer = null));
    const pending = pendingSubtitles;
    pendingSubtitles = null;
    if (pending && pending.video === report.path) {
      void (async () => {
        for (const path of pending.subtitles) await deps.loadSubtitle(path);
      })();
    }
    wakeControls();
  }

  function onPlaybackError(error: PlaybackError) {
    ui.error = error;
    ui.opening = null;
    pendingSubtitles = null;
  }

  function onRawInfo(info: RawInfo | null) {
    ui.raw = info;
    const path = player.path;
    if (info && info.complete && path !== null && path !== rawNotePath) {
      rawNotePath = path;
      let text = "This is a raw video stream: skips land on the nearest key point";
      if (typeof info.keypointInterval === "number" && Number.isFinite(info.keypointInterval)) {
        text += ` (about every ${roundTenths(info.keypointInterval)} s)`;
      }
      showToast(`${text}.`, "info", RAW_NOTE_MS);
    }
  }

  // A file whose data stops before the length its index states (an unfinished download) ends
  // there without an error of the engine's: said once per file.
  function onEnd() {
    const { path, timePos, duration } = player;
    if (path === null || path === earlyEndPath || timePos === null || duration === null) return;
    const missing = duration - timePos;
    if (missing <= EARLY_END_SECONDS || missing <= duration / 100) return;
    earlyEndPath = path;
    const long = isLongFormat(duration);
    showToast(
      `This file ends at ${formatTime(timePos, long)} of the ${formatTime(duration, long)} it says it lasts: its data stops early (it may be an unfinished download).`,
      "info",
      EARLY_END_NOTE_MS,
    );
  }

  async function onDropPaths(paths: string[]) {
    if (ui.engineError) return;
    const subtitles = paths.filter((path) => isSubtitleFile(path));
    const videos = paths.filter((path) => !isSubtitleFile(path));
    if (videos.length > 0) {
      const video = videos[0];
      pendingSubtitles = subtitles.length > 0 ? { video, subtitles } : null;
      const opening = deps.openPath(video);
      if (videos.length > 1) showToast(ONE_VIDEO_AT_A_TIME, "info", 6000);
      const accepted = await opening;
      if (!accepted && pendingSubtitles?.video === video) pendingSubtitles = null;
      return;
    }
    if (subtitles.length === 0) return;
    if (player.hasFile) {
      for (const path of subtitles) await deps.loadSubtitle(path);
    } else {
      showToast(SUBTITLE_NEEDS_VIDEO, "info", 4000);
    }
  }

  return { onReady, onPlaybackError, onRawInfo, onEnd, onDropPaths };
}

export const playbackHandlers = createPlaybackHandlers({
  ui: pageUi,
  player: pagePlayer,
  showToast: pageShowToast,
  wakeControls: pageWakeControls,
  openPath: pageOpenPath,
  loadSubtitle: pageLoadSubtitle,
});
