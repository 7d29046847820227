// Whether the controls are awake: set by pointer activity, at the end of start-up and by a
// ready report, and cleared 2,500 ms after the last wake.

import { Timeout } from "../stores/clock";

export const CONTROLS_AWAKE_MS = 2500;

export class ControlsWake {
  awake = $state(true);
  readonly #sleep = new Timeout();

  wake = (): void => {
    this.awake = true;
    this.#sleep.start(CONTROLS_AWAKE_MS, () => (this.awake = false));
  };
}

export const controls = new ControlsWake();
export const wakeControls = controls.wake;
