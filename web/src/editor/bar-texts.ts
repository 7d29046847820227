// What the edit bar says: the result line, the Save button's label and tips, and why an
// action button is off.

import type { EditOp } from "../bridge/records";
import { isLongFormat } from "../controls/model";
import { keyHint } from "../input/key-hints";
import { formatEditTime } from "./edit-texts";
import type { ExportTab } from "./store.svelte";

/** A removed total this small is not worth mentioning. */
const REMOVED_WORTH_SAYING = 0.05;

export const NO_MARK_TIP = "Mark a part first: I at its start, O at its end";

/** "Result: 4:12.6 long, 1:03.0 removed, 2 muted parts." */
export function resultText(keptLength: number, duration: number, mutedCount: number): string {
  const long = isLongFormat(duration);
  let text = `Result: ${formatEditTime(keptLength, long)} long`;
  const removed = duration - keptLength;
  if (removed > REMOVED_WORTH_SAYING) text += `, ${formatEditTime(removed, long)} removed`;
  if (mutedCount > 0) text += `, ${mutedCount} muted ${mutedCount === 1 ? "part" : "parts"}`;
  return `${text}.`;
}

export function saveButton(raw: boolean, soundFile: boolean): { label: string; tip: string } {
  if (raw) return { label: "Save as MP4", tip: "Save this raw stream as an MP4 file" };
  return {
    label: "Save",
    tip: soundFile
      ? "Save the edited sound as a new file (the original is never changed)"
      : "Save the edited video as a new file (the original is never changed)",
  };
}

export interface ActionState {
  /** A part is marked. */
  marked: boolean;
  raw: boolean;
  soundFile: boolean;
  hasVideo: boolean;
}

/** Remove, Keep and Mute work on the marked part; a raw stream takes no changes. */
export function partActionsEnabled(state: ActionState): boolean {
  return state.marked && !state.raw;
}

/** GIF and Clip need a marked part and a picture. */
export function pictureActionsEnabled(state: ActionState): boolean {
  return state.marked && !state.raw && state.hasVideo && !state.soundFile;
}

/** The GIF and Clip tips: why they are off, or what they make. */
export function pictureActionTip(kind: "gif" | "clip", state: ActionState): string {
  if (state.soundFile) return `This file has no picture, so it can't make a ${kind === "gif" ? "GIF" : "clip"}`;
  if (!state.marked) return NO_MARK_TIP;
  return kind === "gif"
    ? "Make an animated GIF of the marked part (up to 30 s)"
    : "Make a short MP4 clip of the marked part, to share (up to 5 min)";
}

/** The actions on the marked part, with their long and short labels. */
export const PartActions: readonly {
  type: EditOp["type"];
  icon: string;
  long: string;
  short: string;
  tip: string;
  key?: string;
}[] = Object.freeze([
  { type: "remove", icon: "scissors", long: "Remove this part", short: "Remove", tip: "Cut the marked part out of the video", key: keyHint("removePart") },
  { type: "keep", icon: "keep", long: "Keep only this part", short: "Keep", tip: "Keep only the marked part (trim). Mark several parts to keep them all." },
  { type: "mute", icon: "mute", long: "Mute this part", short: "Mute", tip: "Silence the sound in the marked part (the picture stays)" },
]);

/** The saves of the marked part as a picture. */
export const PictureActions: readonly { tab: "gif" | "clip"; icon: string; label: string }[] = Object.freeze([
  { tab: "gif", icon: "gif", label: "GIF" },
  { tab: "clip", icon: "film", label: "Clip" },
]);

/** The saves of the whole file, which need no marked part. */
export const WholeFileSaves: readonly { tab: ExportTab; icon: string; label: string; tip: string }[] = Object.freeze([
  { tab: "audio", icon: "music", label: "Sound only", tip: "Save only the sound (with your changes), without re-encoding" },
  { tab: "split", icon: "split", label: "Split", tip: "Split the video into parts: at chosen points or every few minutes" },
  { tab: "join", icon: "join", label: "Join", tip: "Join this video with others of the same format" },
]);
