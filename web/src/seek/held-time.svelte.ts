// The position a bar shows: the player's position while the bar is on screen, and while it is
// hidden the last one it showed, so that a hidden bar does not change the page (and make the
// web view draw again) with every position the player reports. Shown again, it reads the
// player's position at once.

export class HeldTime {
  #held: number | null = null;
  readonly #live: () => boolean;
  readonly #time: () => number | null;

  readonly value = $derived.by(() => {
    if (this.#live()) this.#held = this.#time();
    return this.#held;
  });

  constructor(live: () => boolean, time: () => number | null) {
    this.#live = live;
    this.#time = time;
  }
}
