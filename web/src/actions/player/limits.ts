// The ranges the page keeps the engine's adjustable values in, and the steps it rounds them
// to, in one table: the actions clamp with them and the controls draw their sliders from them.

import { clamp, round } from "../../format";

export interface Limit {
  readonly min: number;
  readonly max: number;
  /** The value is rounded to a whole multiple of this. */
  readonly step: number;
}

export const Limits = Object.freeze({
  volume: { min: 0, max: 130, step: 1 },
  speed: { min: 0.1, max: 4, step: 0.001 },
  /** The subtitle and the sound delay, in seconds. */
  delay: { min: -600, max: 600, step: 0.1 },
  subScale: { min: 0.3, max: 3, step: 0.01 },
  subPos: { min: 0, max: 150, step: 1 },
  /** Brightness and contrast. */
  pictureLevel: { min: -100, max: 100, step: 1 },
} satisfies Record<string, Limit>);

/** value held within the limit and rounded to its step (the page's rounding, see format). */
export function fit(value: number, limit: Limit): number {
  const scale = Math.round(1 / limit.step);
  return round(clamp(value, limit.min, limit.max) * scale) / scale;
}
