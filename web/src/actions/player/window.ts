// The window: the controls lock, full screen and the mini player.

import { Timeout } from "../../stores/clock";
import { hideTooltip } from "../../theme/tooltip.svelte";
import type { ActionContext } from "./context";

export const UNLOCK_HINT_MS = 3000;

export interface WindowActions {
  showUnlockHint(): void;
  setLocked(on: boolean): void;
  toggleFullscreen(state?: boolean): Promise<void>;
  /** Ends when mini mode is as asked last: a switch on its way goes on to a newer wish. */
  setMiniMode(on: boolean): Promise<void>;
  /** Mini mode on or off, from the mode asked for last (a switch may still be on its way). */
  toggleMiniMode(): Promise<void>;
}

export function createWindowActions({ ui, player, api, shell, messages }: ActionContext): WindowActions {
  const { showOsd, toastError } = messages;
  const unlockHintEnd = new Timeout();

  function showUnlockHint() {
    ui.unlockHint = true;
    unlockHintEnd.start(UNLOCK_HINT_MS, () => (ui.unlockHint = false));
  }

  function setLocked(on: boolean) {
    if (on === ui.locked) return;
    if (on && (!player.hasFile || ui.mini)) return;
    ui.locked = on;
    ui.menu = null;
    hideTooltip();
    if (on) {
      showOsd("Controls locked", "lock");
      showUnlockHint();
    } else {
      unlockHintEnd.cancel();
      ui.unlockHint = false;
      showOsd("Controls unlocked", "unlock");
    }
  }

  async function toggleFullscreen(state?: boolean) {
    const target = state ?? !ui.fullscreen;
    try {
      await shell.setFullscreen(target);
      ui.fullscreen = target;
    } catch (failure) {
      toastError(failure);
    }
  }

  /** While a switch is on its way: the mode asked for last, which it goes on to. */
  let miniWanted: boolean | null = null;
  let miniSwitching: Promise<void> | null = null;

  function setMiniMode(on: boolean): Promise<void> {
    if (miniSwitching !== null) {
      miniWanted = on;
      return miniSwitching;
    }
    if (on === ui.mini) return Promise.resolve();
    miniWanted = on;
    miniSwitching = switchMini();
    return miniSwitching;
  }

  async function switchMini() {
    try {
      while (miniWanted !== null && miniWanted !== ui.mini) {
        const on = miniWanted;
        ui.menu = null;
        ui.panel = null;
        const { width, height } = player;
        const aspect = width && height ? width / height : null;
        try {
          ui.mini = (await api.setMini(on, aspect)) === true;
        } catch (failure) {
          toastError(failure);
          return;
        }
        if (on) ui.fullscreen = false;
      }
    } finally {
      miniWanted = null;
      miniSwitching = null;
    }
  }

  function toggleMiniMode() {
    return setMiniMode(!(miniWanted ?? ui.mini));
  }

  return { showUnlockHint, setLocked, toggleFullscreen, setMiniMode, toggleMiniMode };
}
