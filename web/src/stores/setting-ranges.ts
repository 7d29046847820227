// The ranges and choice lists the native side keeps the settings to, in one place for the
// whole page: the sliders, the typed skip amounts and their note, and the subtitle style
// panel's quick styles, fonts and colours are drawn from them. tests/native-protocol.test.ts
// checks them against what the native headless program reports.

import type { SubStylePreset } from "../bridge/records";

export interface Limit {
  readonly min: number;
  readonly max: number;
  /** The value is rounded to a whole multiple of this. */
  readonly step: number;
}

export const SettingRanges = Object.freeze({
  volume: { min: 0, max: 130, step: 1 },
  subScale: { min: 0.3, max: 3, step: 0.01 },
  /** Each of the six skip amounts, in seconds. */
  skip: { min: 0.1, max: 3600, step: 0.1 },
  /** The subtitle outline's thickness. */
  outline: { min: 0, max: 6, step: 0.5 },
  /** The subtitle box's darkness, in percent. */
  boxStrength: { min: 0, max: 100, step: 1 },
} satisfies Record<string, Limit>);

/** The subtitle style's lists, in the order the panel offers them. */
export const SubStyleChoices = Object.freeze({
  preset: Object.freeze(["classic", "boxed", "yellow", "large", "custom"] as const satisfies readonly SubStylePreset[]),
  font: Object.freeze(["", "Segoe UI", "Arial", "Nirmala UI"] as const),
  color: Object.freeze(["#FFFFFF", "#FFE14D", "#7FE7FF", "#9BFF8A"] as const),
});

export type SubFont = (typeof SubStyleChoices.font)[number];
export type SubColour = (typeof SubStyleChoices.color)[number];
