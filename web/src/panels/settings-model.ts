// What the settings panel edits: the three rows of skip amounts and how a typed amount is read.

import type { SkipSettings } from "../bridge/records";
import { SkipKeys } from "../input/keys";
import { SettingRanges } from "../stores";

export const SKIP_MIN = SettingRanges.skip.min;
export const SKIP_MAX = SettingRanges.skip.max;

/** The skip amounts' range as the settings panel tells it: "0.1 to 3600". */
export const SKIP_RANGE_TEXT = `${SKIP_MIN} to ${SKIP_MAX}`;

export interface SkipRow {
  label: string;
  keys: string;
  back: keyof SkipSettings;
  forward: keyof SkipSettings;
}

/** The panel's name of each of the arrow keys' skips, by the amount it skips back. */
const SKIP_LABELS: Partial<Record<keyof SkipSettings, string>> = {
  arrowBack: "Arrow keys",
  shiftBack: "With Shift",
  ctrlBack: "With Ctrl",
};

/** The rows in the order of the keys' table, with the keys as it writes them. */
export const SkipRows: readonly SkipRow[] = Object.freeze(
  SkipKeys.map(({ keys, back, forward }) => ({ label: SKIP_LABELS[back] ?? keys, keys, back, forward })),
);

/**
 * A skip amount as typed: the first comma counts as a decimal point and the number is read
 * from the start of the text (leading blanks skipped, stopping where it can't go on). Null
 * unless it is finite and within SKIP_MIN to SKIP_MAX seconds.
 */
export function readSkipAmount(text: string): number | null {
  const seconds = Number.parseFloat(text.replace(",", "."));
  return Number.isFinite(seconds) && seconds >= SKIP_MIN && seconds <= SKIP_MAX ? seconds : null;
}
