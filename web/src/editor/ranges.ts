// The editor's range algebra: the user's operations become the stretches kept, removed and
// muted, exactly as the native planner's first stage makes them (its cuts then move to key
// frames). Also the choice between these exact cuts and the native plan for display, whether
// the preview's position is in a stretch, and the marked part. Every function is pure.

import type { EditOp, EditPlan } from "../bridge/records";

/** [from, to] in seconds of the file, from below to. */
export type Range = readonly [number, number];

/** The shortest piece that is kept, and the shortest marked part. */
export const MIN_PIECE = 0.1;
/** Instants this close count as one; ranges this close touch. */
export const TOLERANCE = 0.0005;

/** Float slack of the marked part's length, so that marks set 0.1 s apart count as a part. */
const MARK_SLACK = 1e-9;
/** A plan speaks of the editor's file when its duration is at most this much longer than the editor's. */
const PLAN_DURATION_SLACK = 0.5;

/** from..to (in either order) within [0, duration]; null when not finite or no longer than the tolerance. */
export function clampRange(from: number, to: number, duration: number): Range | null {
  if (!Number.isFinite(from) || !Number.isFinite(to)) return null;
  const low = Math.max(0, Math.min(from, to));
  const high = Math.min(duration, Math.max(from, to));
  return high - low > TOLERANCE ? [low, high] : null;
}

/** Sorted by start, with ranges that overlap or touch (within the tolerance) joined. */
export function mergeRanges(list: readonly Range[]): Range[] {
  const sorted = [...list].sort((a, b) => a[0] - b[0]);
  const out: [number, number][] = [];
  for (const [start, end] of sorted) {
    const last = out[out.length - 1];
    if (last && start <= last[1] + TOLERANCE) last[1] = Math.max(last[1], end);
    else out.push([start, end]);
  }
  return out;
}

function clampedOf(ops: readonly EditOp[], type: EditOp["type"], duration: number): Range[] {
  const out: Range[] = [];
  for (const op of ops) {
    if (op.type !== type) continue;
    const range = clampRange(op.from, op.to, duration);
    if (range) out.push(range);
  }
  return out;
}

/** The stretches kept: the keeps (or the whole file), with each remove cut out, pieces under 0.1 s dropped. */
export function keptRanges(ops: readonly EditOp[], duration: number): Range[] {
  const keeps = clampedOf(ops, "keep", duration);
  let pieces: Range[] = keeps.length > 0 ? mergeRanges(keeps) : [[0, duration]];
  for (const op of ops) {
    if (op.type !== "remove") continue;
    const cut = clampRange(op.from, op.to, duration);
    if (!cut) continue;
    const [a, b] = cut;
    pieces = pieces.flatMap(([s, e]): Range[] => {
      if (b <= s || a >= e) return [[s, e]];
      const left: Range[] = a > s ? [[s, a]] : [];
      return b < e ? [...left, [b, e]] : left;
    });
  }
  return pieces.filter(([s, e]) => e - s >= MIN_PIECE);
}

/** The stretches silenced: the mutes, merged; removes do not cut them. */
export function mutedRanges(ops: readonly EditOp[], duration: number): Range[] {
  return mergeRanges(clampedOf(ops, "mute", duration));
}

/** The gaps between the kept stretches (and before and after them) that are longer than the tolerance. */
export function removedRanges(kept: readonly Range[], duration: number): Range[] {
  const out: Range[] = [];
  let cursor = 0;
  for (const [s, e] of kept) {
    if (s - cursor > TOLERANCE) out.push([cursor, s]);
    cursor = Math.max(cursor, e);
  }
  if (duration - cursor > TOLERANCE) out.push([cursor, duration]);
  return out;
}

/**
 * The plan when it speaks of the editor's file of `duration` s, else null: a plan of that length,
 * or a shorter one, which the native side makes of a file whose data stops before the length its
 * index states (an unfinished download): it ends where the data does.
 */
export function planOfFile(plan: EditPlan | null, duration: number): EditPlan | null {
  return plan !== null && plan.duration - duration < PLAN_DURATION_SLACK ? plan : null;
}

/**
 * What the editor shows as kept: the native plan's segments (its cuts lie on key frames) when
 * the plan speaks of this file, else the exact cuts of the operations.
 */
export function effectiveKept(ops: readonly EditOp[], duration: number, plan: EditPlan | null): Range[] {
  const planned = planOfFile(plan, duration);
  if (planned) return planned.segments.map((segment): Range => [segment.start, segment.end]);
  return keptRanges(ops, duration);
}

export function totalLength(list: readonly Range[]): number {
  return list.reduce((sum, [from, to]) => sum + (to - from), 0);
}

export function inRanges(position: number, list: readonly Range[]): boolean {
  return list.some(([a, b]) => a <= position && position < b);
}

/** The marked part: the two marks in order when both are set and at least 0.1 s apart. */
export function selectionRange(markIn: number | null, markOut: number | null): Range | null {
  if (markIn === null || markOut === null || !Number.isFinite(markIn) || !Number.isFinite(markOut)) return null;
  const low = Math.min(markIn, markOut);
  const high = Math.max(markIn, markOut);
  return high - low >= MIN_PIECE - MARK_SLACK ? [low, high] : null;
}
