// The page's time: its monotonic clock, and the one-slot timeout that the page's messages,
// hints and delayed actions run on.

/** The page's monotonic clock in milliseconds, the one that measures frame and event times. */
export type Clock = () => number;

export const monotonicNow: Clock = () => performance.now();

/** One waiting body at most: a newer start replaces the waiting one. */
export class Timeout {
  #id: ReturnType<typeof setTimeout> | undefined;

  /** A body is waiting to run. */
  get pending(): boolean {
    return this.#id !== undefined;
  }

  /** Runs body after the given time, in place of a body still waiting. */
  start(milliseconds: number, body: () => void): void {
    this.cancel();
    this.#id = setTimeout(() => {
      this.#id = undefined;
      body();
    }, milliseconds);
  }

  cancel(): void {
    if (this.#id !== undefined) clearTimeout(this.#id);
    this.#id = undefined;
  }
}
