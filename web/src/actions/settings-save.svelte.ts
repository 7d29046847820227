// Saving the settings record: a change shows at once and the whole record is sent a moment
// later, so a burst of changes becomes one save. At most one save is on its way at a time;
// a change made meanwhile is sent after its answer, so saves reach the disk in the order
// the changes were made, and only the answer to the latest change is taken over.

import { Api, type ApiTable } from "../bridge/api";
import type { Settings } from "../bridge/records";
import { round } from "../format";
import { player as pagePlayer, ui as pageUi, type PlayerMirror, type UiState } from "../stores";
import { Timeout } from "../stores/clock";
import { toastError as pageToastError } from "./messages";

export const SAVE_DELAY_MS = 400;
export const PLAYER_SETTINGS_DELAY_MS = 800;

/** What the settings panel reports about the saves of the page. */
export class SaveStatus {
  /** A change waits to be sent or is on its way. */
  saving = $state(false);
  /** Milliseconds since 1970 of the last save that succeeded; 0 before the first. */
  savedAt = $state(0);
  /** The last answered save failed: the shown settings are not on disk until one succeeds. */
  failed = $state(false);
}

/** The read-out of the save status: "Saving…", "Not saved", "Saved" or nothing. */
export function saveStatusText(status: Pick<SaveStatus, "saving" | "savedAt" | "failed">): string {
  if (status.saving) return "Saving\u2026";
  if (status.failed) return "Not saved";
  return status.savedAt > 0 ? "Saved" : "";
}

/**
 * A save's answer with the page's own values of the members that their own commands set and
 * answer (set_sub_style, set_night_mode, set_audio_device). A save keeps the stored ones
 * whatever it sends, so its answer holds them as they were when the native side took the
 * save: older than the page's when one of those commands was answered meanwhile.
 */
function withOwnCommandMembers(stored: Settings, page: Settings): Settings {
  return { ...stored, subStyle: page.subStyle, nightMode: page.nightMode, audioDevice: page.audioDevice };
}

export interface SettingsSaver {
  readonly status: SaveStatus;
  /** Applies change to the page's settings now and saves the whole record after delay ms. */
  saveSettingsSoon(change: (settings: Settings) => void, delay?: number): void;
  /** Keeps volume, mute and subtitle size of the settings in step with the engine's. */
  persistPlayerSettings(): void;
}

export interface SettingsSaverDeps {
  ui: UiState;
  player: PlayerMirror;
  api: Pick<ApiTable, "saveSettings">;
  toastError(failure: unknown): void;
  /** Wall-clock milliseconds since 1970. */
  wallNow?: () => number;
}

export function createSettingsSaver({ ui, player, api, toastError, wallNow = Date.now }: SettingsSaverDeps): SettingsSaver {
  const status = new SaveStatus();
  let sequence = 0;
  const delayedSend = new Timeout();
  let sending = false;
  /** The delay of a change ran out while a save was on its way: send once it is answered. */
  let sendAfterAnswer = false;

  async function send() {
    const number = sequence;
    sending = true;
    try {
      const stored = await api.saveSettings(ui.settings);
      // A change made since this record was sent must not be undone by its answer.
      if (number === sequence && stored) ui.settings = withOwnCommandMembers(stored, ui.settings);
      status.savedAt = wallNow();
      status.failed = false;
    } catch (failure) {
      status.failed = true;
      toastError(failure);
    }
    sending = false;
    if (sendAfterAnswer) {
      sendAfterAnswer = false;
      void send();
    } else if (!delayedSend.pending) {
      status.saving = false;
    }
  }

  function saveSettingsSoon(change: (settings: Settings) => void, delay = SAVE_DELAY_MS) {
    change(ui.settings);
    sequence += 1;
    status.saving = true;
    delayedSend.start(delay, () => {
      if (sending) sendAfterAnswer = true;
      else void send();
    });
  }

  function persistPlayerSettings() {
    const volume = round(player.volume);
    const muted = player.mute;
    const subScale = round(player.subScale * 100) / 100;
    const settings = ui.settings;
    if (settings.volume === volume && settings.muted === muted && settings.subScale === subScale) return;
    saveSettingsSoon((record) => {
      record.volume = volume;
      record.muted = muted;
      record.subScale = subScale;
    }, PLAYER_SETTINGS_DELAY_MS);
  }

  return { status, saveSettingsSoon, persistPlayerSettings };
}

export const settingsSaver = createSettingsSaver({ ui: pageUi, player: pagePlayer, api: Api, toastError: pageToastError });
export const { saveSettingsSoon, persistPlayerSettings } = settingsSaver;
export const saveStatus = settingsSaver.status;
