// The ranges the page keeps the engine's adjustable values in, and the steps it rounds them
// to, in one table: the actions clamp with them and the controls draw their sliders from them.
// Those that are settings too come from the settings' ranges.

import { clamp, round } from "../../format";
import { SettingRanges, type Limit } from "../../stores";

export type { Limit };

export const Limits = Object.freeze({
  volume: SettingRanges.volume,
  speed: { min: 0.1, max: 4, step: 0.001 },
  /** The subtitle and the sound delay, in seconds. */
  delay: { min: -600, max: 600, step: 0.1 },
  subScale: SettingRanges.subScale,
  subPos: { min: 0, max: 150, step: 1 },
  /** Brightness and contrast. */
  pictureLevel: { min: -100, max: 100, step: 1 },
} satisfies Record<string, Limit>);

/** value held within the limit and rounded to its step (the page's rounding, see format). */
export function fit(value: number, limit: Limit): number {
  const scale = Math.round(1 / limit.step);
  return round(clamp(value, limit.min, limit.max) * scale) / scale;
}
