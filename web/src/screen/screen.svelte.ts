// The player screen's own state: the shared hover flag of the bottom bar, the up-next
// countdown at the end of a file, and the file whose slow-motion note was closed.

import { baseName } from "../format";

export const UP_NEXT_SECONDS = 10;
const TICK_MS = 1000;

/** Counts down from 10 while it is wanted and calls onElapsed when it reaches 0. */
export class UpNextCountdown {
  /** Seconds left, or null while no countdown runs. */
  seconds = $state<number | null>(null);
  #wanted = false;
  #interval: ReturnType<typeof setInterval> | undefined;
  readonly #onElapsed: () => void;

  constructor(onElapsed: () => void) {
    this.#onElapsed = onElapsed;
  }

  /** Starts over at 10 when it becomes wanted; stops when it no longer is. */
  setWanted(wanted: boolean): void {
    if (wanted === this.#wanted) return;
    this.#wanted = wanted;
    this.#stop();
    if (!wanted) {
      this.seconds = null;
      return;
    }
    this.seconds = UP_NEXT_SECONDS;
    this.#interval = setInterval(() => {
      const left = (this.seconds ?? 1) - 1;
      if (left > 0) {
        this.seconds = left;
        return;
      }
      this.#stop();
      this.seconds = null;
      this.#onElapsed();
    }, TICK_MS);
  }

  #stop(): void {
    if (this.#interval !== undefined) clearInterval(this.#interval);
    this.#interval = undefined;
  }
}

export class ScreenState {
  /** The pointer is over the bottom bar; the controls bar sets it. */
  hovering = $state(false);
  /** The countdown was cancelled for this end of the file. */
  upNextDismissed = $state(false);
  /** The file for which the slow-motion note was closed. */
  slowNoteDismissedPath = $state<string | null>(null);
}

/** The window title: the media title, else the file name, then " – Zuvan"; "Zuvan" alone without. */
export function windowTitle(hasFile: boolean, mediaTitle: string, path: string | null): string {
  const name = hasFile ? mediaTitle || baseName(path) : "";
  return name ? `${name} \u2013 Zuvan` : "Zuvan";
}
