// The editor's time texts (tenths of a second) and the words of its operations. The notes of a
// plan (the cut points it moved to a key frame among them) come with the native plan.

import type { EditOp } from "../bridge/records";
import { formatTime, round } from "../format";
import type { Range } from "./ranges";

const EN_DASH = "\u2013";

/** m:ss.t, or h:mm:ss.t from an hour on (or always with `long`); 0 for anything not above 0. */
export function formatEditTime(t: number, long = false): string {
  const tenths = Number.isFinite(t) && t > 0 ? round(t * 10) : 0;
  const whole = Math.floor(tenths / 10);
  return `${formatTime(whole, long)}.${tenths - whole * 10}`;
}

export function formatEditRange([from, to]: Range, long = false): string {
  return `${formatEditTime(from, long)} ${EN_DASH} ${formatEditTime(to, long)}`;
}

export const OpLabels: Readonly<Record<EditOp["type"], string>> = Object.freeze({
  remove: "Removed",
  keep: "Kept only",
  mute: "Muted",
});

/** An amount of seconds with one decimal. */
export function oneDecimal(x: number): string {
  return (round(x * 10) / 10).toFixed(1);
}
