// The player's keyboard, as one pure function: a key-down event (with the skip amounts and
// whether edit mode's keys are on) gives the action it stands for, or null.

import type { SkipSettings } from "../bridge/records";
import type { ResizeDirection } from "../bridge/shell";

export type KeyAction =
  | {
      type:
        | "togglePause"
        | "pause"
        | "mute"
        | "fullscreen"
        | "escape"
        | "speedReset"
        | "cycleSub"
        | "toggleSubs"
        | "cycleAudio"
        | "open"
        | "help"
        | "info"
        | "settings"
        | "nextFile"
        | "prevFile"
        | "nightMode"
        | "mini"
        | "lock"
        | "edit"
        | "markIn"
        | "markOut"
        | "removePart"
        | "undo"
        | "swallow";
    }
  | { type: "skip"; seconds: number }
  | { type: "volume"; delta: 5 | -5 }
  | { type: "frame"; dir: 1 | -1 }
  | { type: "speed"; delta: 0.25 | -0.25 }
  | { type: "subDelay" | "audioDelay"; delta: 0.1 | -0.1 }
  | { type: "chapter"; dir: 1 | -1 }
  | { type: "percent"; value: number }
  | { type: "screenshot"; withSubtitles: boolean };

export type KeyActionType = KeyAction["type"];

/** Actions that a held key (an auto-repeated key-down) does not repeat. */
export const NonRepeatingActions: ReadonlySet<KeyActionType> = new Set<KeyActionType>([
  "togglePause", "mute", "fullscreen", "escape", "cycleSub", "toggleSubs", "cycleAudio", "percent",
  "speedReset", "open", "help", "info", "settings", "nextFile", "prevFile", "chapter", "nightMode",
  "screenshot", "mini", "pause", "lock", "edit", "markIn", "markOut", "removePart",
]);

/** The mini window's eight resize edges: the shell's direction and the handle's class suffix. */
export const ResizeHandles: readonly { direction: ResizeDirection; suffix: string }[] = Object.freeze([
  { direction: "North", suffix: "n" },
  { direction: "South", suffix: "s" },
  { direction: "East", suffix: "e" },
  { direction: "West", suffix: "w" },
  { direction: "NorthEast", suffix: "ne" },
  { direction: "NorthWest", suffix: "nw" },
  { direction: "SouthEast", suffix: "se" },
  { direction: "SouthWest", suffix: "sw" },
]);

/** What mapKey reads of a key-down event. */
export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** Keys that the web view would act on by itself with Ctrl held (reload, print, find, zoom …). */
const CTRL_SWALLOWED = new Set(["r", "p", "f", "g", "j", "h", "u", "s", "n", "w", "+", "=", "-", "0"]);
/** Keys the web view acts on by itself (caret browsing, find, reload). */
const SWALLOWED = new Set(["F3", "F5", "F7"]);

const simple = (type: Extract<KeyAction, { type: string }>["type"]) => ({ type }) as KeyAction;

/** Actions by exact key value, with no modifier rule of their own. */
const PLAIN_KEYS: Readonly<Record<string, KeyAction>> = Object.freeze({
  " ": simple("togglePause"),
  k: simple("togglePause"),
  K: simple("togglePause"),
  MediaPlayPause: simple("togglePause"),
  // WebKitGTK reports the keyboard's play/pause key as "MediaPlay" (the X key XF86AudioPlay,
  // which desktops treat as play/pause) and a pause key as "MediaPause".
  MediaPlay: simple("togglePause"),
  MediaPause: simple("pause"),
  MediaTrackNext: simple("nextFile"),
  MediaTrackPrevious: simple("prevFile"),
  MediaStop: simple("pause"),
  ArrowUp: { type: "volume", delta: 5 },
  ArrowDown: { type: "volume", delta: -5 },
  m: simple("mute"),
  M: simple("mute"),
  f: simple("fullscreen"),
  F: simple("fullscreen"),
  F11: simple("fullscreen"),
  Escape: simple("escape"),
  ".": { type: "frame", dir: 1 },
  ",": { type: "frame", dir: -1 },
  "]": { type: "speed", delta: 0.25 },
  "[": { type: "speed", delta: -0.25 },
  Backspace: simple("speedReset"),
  n: simple("nextFile"),
  N: simple("nextFile"),
  p: simple("prevFile"),
  P: simple("prevFile"),
  PageDown: { type: "chapter", dir: 1 },
  PageUp: { type: "chapter", dir: -1 },
  d: simple("nightMode"),
  D: simple("nightMode"),
  l: simple("lock"),
  L: simple("lock"),
  e: simple("edit"),
  E: simple("edit"),
  c: simple("cycleSub"),
  C: simple("cycleSub"),
  v: simple("toggleSubs"),
  V: simple("toggleSubs"),
  a: simple("cycleAudio"),
  A: simple("cycleAudio"),
  i: simple("info"),
  I: simple("info"),
  "?": simple("help"),
  F1: simple("help"),
});

export function mapKey(event: KeyInput, skip: SkipSettings, editMode = false): KeyAction | null {
  const { key } = event;
  const ctrl = event.ctrlKey || event.metaKey;
  const shift = event.shiftKey;
  const alt = event.altKey;

  // The rules are tried in this order, and the first that matches decides. Edit mode's own
  // keys come first: they take Ctrl+Z, I, O and Delete from the player.
  if (editMode && !alt) {
    if (ctrl && !shift && (key === "z" || key === "Z")) return simple("undo");
    if (!ctrl) {
      if (key === "i" || key === "I") return simple("markIn");
      if (key === "o" || key === "O") return simple("markOut");
      if (key === "Delete") return simple("removePart");
    }
  }

  // The arrows skip with every modifier; Alt alone would be the web view's back and forward.
  if (key === "ArrowLeft" || key === "ArrowRight") {
    if (alt && !ctrl && !shift) return simple("swallow");
    const right = key === "ArrowRight";
    const amount = ctrl
      ? right ? skip.ctrlForward : skip.ctrlBack
      : shift
        ? right ? skip.shiftForward : skip.shiftBack
        : right ? skip.arrowForward : skip.arrowBack;
    return { type: "skip", seconds: right ? amount : -amount };
  }

  // With Ctrl only the player's own shortcuts act; those the web view would act on are swallowed.
  if (ctrl) {
    const lower = key.toLowerCase();
    if (lower === "o") return simple("open");
    if (lower === ",") return simple("settings");
    if (lower === "m") return simple("mini");
    if (CTRL_SWALLOWED.has(lower)) return simple("swallow");
    return null;
  }

  // Alt with anything else is the window's.
  if (alt) return null;

  // Then the key value itself, with no modifier rule of its own.
  if (Object.hasOwn(PLAIN_KEYS, key)) return PLAIN_KEYS[key];
  switch (key) {
    case "x":
    case "X":
      return { type: shift ? "audioDelay" : "subDelay", delta: 0.1 };
    case "z":
    case "Z":
      return { type: shift ? "audioDelay" : "subDelay", delta: -0.1 };
    case "s":
    case "S":
      return { type: "screenshot", withSubtitles: !shift };
  }
  if (SWALLOWED.has(key)) return simple("swallow");

  // A digit jumps to its tenth of the file.
  if (/^[0-9]$/.test(key)) return { type: "percent", value: Number(key) * 10 };
  return null;
}
