// The editor's time texts (tenths of a second), the words of its operations, and the notes on
// cut points that the native plan moved to a key frame.

import type { EditOp, EditPlan } from "../bridge/records";
import { formatTime, round } from "../format";
import type { Range } from "./ranges";

const EN_DASH = "\u2013";
/** A cut moved by less than this is not worth a note. */
const NOTE_THRESHOLD = 0.05;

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

/** One sentence per kept stretch whose start the plan moved to a key frame. */
export function landingNotes(plan: EditPlan, long = false): string[] {
  const notes: string[] = [];
  for (const { start, wanted } of plan.segments) {
    const d = start - wanted;
    if (Math.abs(d) < NOTE_THRESHOLD) continue;
    const from = `The part from ${formatEditTime(wanted, long)} starts at ${formatEditTime(start, long)}`;
    notes.push(
      d > 0
        ? `${from}: ${oneDecimal(d)} s more is removed (the nearest key frame).`
        : `${from}: ${oneDecimal(-d)} s more is kept (the nearest key frame).`,
    );
  }
  return notes;
}
