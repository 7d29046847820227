// What the screen does with the outcome of an open: the ready report, a playback error and the
// facts of a raw stream.

import type { PlaybackError, RawInfo, ReadyReport } from "../bridge/records";
import { roundTenths } from "../format";
import { player as pagePlayer, ui as pageUi, type PlayerMirror, type UiState } from "../stores";
import { showToast as pageShowToast, type Messages } from "../actions/messages";
import { wakeControls as pageWakeControls } from "./controls.svelte";

export const RESUME_OFFER_MS = 8000;

export interface PlaybackHandlers {
  onReady(report: ReadyReport): void;
  onPlaybackError(error: PlaybackError): void;
  onRawInfo(info: RawInfo | null): void;
}

export interface PlaybackDeps {
  ui: UiState;
  player: PlayerMirror;
  showToast: Messages["showToast"];
  wakeControls(): void;
}

export function createPlaybackHandlers({ ui, player, showToast, wakeControls }: PlaybackDeps): PlaybackHandlers {
  let resumeTimer: ReturnType<typeof setTimeout> | undefined;
  let rawNotePath: string | null = null;

  function onReady(report: ReadyReport) {
    ui.ready = report;
    ui.opening = null;
    ui.error = null;
    if (resumeTimer !== undefined) clearTimeout(resumeTimer);
    resumeTimer = undefined;
    ui.resumeOffer = report.resumedFrom ?? null;
    if (ui.resumeOffer !== null) {
      resumeTimer = setTimeout(() => {
        resumeTimer = undefined;
        ui.resumeOffer = null;
      }, RESUME_OFFER_MS);
    }
    wakeControls();
  }

  function onPlaybackError(error: PlaybackError) {
    ui.error = error;
    ui.opening = null;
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
      showToast(`${text}.`, "info", 7000);
    }
  }

  return { onReady, onPlaybackError, onRawInfo };
}

export const playbackHandlers = createPlaybackHandlers({
  ui: pageUi,
  player: pagePlayer,
  showToast: pageShowToast,
  wakeControls: pageWakeControls,
});
