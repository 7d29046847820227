// The window: the controls lock, full screen and the mini player.

import { Timeout } from "../../stores/clock";
import { hideTooltip } from "../../theme/tooltip.svelte";
import type { ActionContext } from "./context";

export const UNLOCK_HINT_MS = 3000;

export interface WindowActions {
  showUnlockHint(): void;
  setLocked(on: boolean): void;
  toggleFullscreen(state?: boolean): Promise<void>;
  setMiniMode(on: boolean): Promise<void>;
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

  async function setMiniMode(on: boolean) {
    if (on === ui.mini) return;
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

  return { showUnlockHint, setLocked, toggleFullscreen, setMiniMode };
}
