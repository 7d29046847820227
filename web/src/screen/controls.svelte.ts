// Whether the controls are awake: set by pointer activity, at the end of start-up and by a
// ready report, and cleared 2,500 ms after the last wake.

export const CONTROLS_AWAKE_MS = 2500;

export class ControlsWake {
  awake = $state(true);
  #timer: ReturnType<typeof setTimeout> | undefined;

  wake = (): void => {
    this.awake = true;
    if (this.#timer !== undefined) clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = undefined;
      this.awake = false;
    }, CONTROLS_AWAKE_MS);
  };
}

export const controls = new ControlsWake();
export const wakeControls = controls.wake;
