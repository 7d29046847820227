// The player's keyboard: one table of shortcuts, each a row of the list the user is shown
// with the key bindings it stands for, and one pure function that turns a key-down event
// (with the skip amounts and whether edit mode's keys are on) into the action it stands for.

import type { SkipSettings } from "../bridge/records";
import type { ResizeDirection } from "../bridge/shell";
import { formatTenths } from "../format";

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

/**
 * One key binding. Ctrl means Ctrl or Meta. With Ctrl held the key value is compared
 * lower-cased; otherwise exactly.
 */
export interface KeyBinding {
  /** The key values it answers to. */
  keys: readonly string[];
  /** Ctrl must be held (true) or must not be (absent or false). */
  ctrl?: boolean;
  /** Shift must be held (true) or must not be (false); absent: either. */
  shift?: boolean;
  /** Alt must be held (true) or must not be (false); absent: not held, except with Ctrl, where it does not matter. */
  alt?: boolean | "either";
  /** Only while edit mode's keys are on; such bindings come before all others. */
  editMode?: boolean;
  /** The action, or the function that makes it from the key value and the skip amounts. */
  action: KeyAction | ((key: string, skip: SkipSettings) => KeyAction);
}

/** One row of the shortcuts list and the key bindings it describes. */
export interface Shortcut {
  /** The keys as the list writes them; null for bindings the list leaves out (keys kept from the web view). */
  keys: string | null;
  /** What the row says they do; the skip rows write in the user's own amounts. */
  text: string | ((skip: SkipSettings) => string);
  /** Pointer rules and the like have no bindings: the row only describes them. */
  bindings: readonly KeyBinding[];
}

const simple = (type: Extract<KeyAction, { type: string }>["type"]) => ({ type }) as KeyAction;
const ARROWS = ["ArrowLeft", "ArrowRight"];
/** A skip amount as the list writes it: 5 s, 7.5 s. */
const amount = (seconds: number) => `${formatTenths(seconds)} s`;
const backForward = (back: number, forward: number) => `Back ${amount(back)} / forward ${amount(forward)}`;
const skipBy = (back: keyof SkipSettings, forward: keyof SkipSettings) => (key: string, skip: SkipSettings) =>
  ({ type: "skip", seconds: key.toLowerCase() === "arrowright" ? skip[forward] : -skip[back] }) as KeyAction;
const DOT = "   \u00b7   ";

/** The arrow keys' three skips: the keys as the lists write them, and the amounts each uses. */
export interface SkipKeyRow {
  keys: string;
  modifiers: Pick<KeyBinding, "shift" | "ctrl" | "alt">;
  back: keyof SkipSettings;
  forward: keyof SkipSettings;
}

export const SkipKeys: readonly SkipKeyRow[] = Object.freeze([
  { keys: "\u2190 / \u2192", modifiers: { shift: false }, back: "arrowBack", forward: "arrowForward" },
  { keys: "Shift + \u2190 / \u2192", modifiers: { shift: true, alt: "either" }, back: "shiftBack", forward: "shiftForward" },
  { keys: "Ctrl + \u2190 / \u2192", modifiers: { ctrl: true }, back: "ctrlBack", forward: "ctrlForward" },
] satisfies SkipKeyRow[]);

/** The player's shortcuts, in the order the list shows them. */
export const Shortcuts: readonly Shortcut[] = Object.freeze([
  { keys: "Space / K", text: "Play or pause", bindings: [{ keys: [" ", "k", "K"], action: simple("togglePause") }] },
  ...SkipKeys.map(({ keys, modifiers, back, forward }) => ({
    keys,
    text: (skip: SkipSettings) => backForward(skip[back], skip[forward]),
    bindings: [{ keys: ARROWS, ...modifiers, action: skipBy(back, forward) }],
  })),
  {
    keys: "0 \u2013 9",
    text: "Jump to 0 % \u2013 90 % of the video",
    bindings: [
      {
        keys: ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"],
        action: (key: string) => ({ type: "percent", value: Number(key) * 10 }),
      },
    ],
  },
  {
    keys: ", / .",
    text: "One frame back / forward (pauses)",
    bindings: [
      { keys: [","], action: { type: "frame", dir: -1 } },
      { keys: ["."], action: { type: "frame", dir: 1 } },
    ],
  },
  {
    keys: "\u2191 / \u2193",
    text: "Volume up / down",
    bindings: [
      { keys: ["ArrowUp"], action: { type: "volume", delta: 5 } },
      { keys: ["ArrowDown"], action: { type: "volume", delta: -5 } },
    ],
  },
  { keys: "M", text: "Mute", bindings: [{ keys: ["m", "M"], action: simple("mute") }] },
  {
    keys: "[ / ]",
    text: `Slower / faster${DOT}Backspace: normal speed`,
    bindings: [
      { keys: ["["], action: { type: "speed", delta: -0.25 } },
      { keys: ["]"], action: { type: "speed", delta: 0.25 } },
      { keys: ["Backspace"], action: simple("speedReset") },
    ],
  },
  { keys: "C", text: "Next subtitle track", bindings: [{ keys: ["c", "C"], action: simple("cycleSub") }] },
  { keys: "V", text: "Show / hide subtitles", bindings: [{ keys: ["v", "V"], action: simple("toggleSubs") }] },
  {
    keys: "Z / X",
    text: "Subtitles earlier / later by 0.1 s",
    bindings: [
      { keys: ["z", "Z"], shift: false, action: { type: "subDelay", delta: -0.1 } },
      { keys: ["x", "X"], shift: false, action: { type: "subDelay", delta: 0.1 } },
    ],
  },
  {
    keys: "Shift + Z / X",
    text: "Sound earlier / later by 0.1 s",
    bindings: [
      { keys: ["z", "Z"], shift: true, action: { type: "audioDelay", delta: -0.1 } },
      { keys: ["x", "X"], shift: true, action: { type: "audioDelay", delta: 0.1 } },
    ],
  },
  { keys: "A", text: "Next audio track", bindings: [{ keys: ["a", "A"], action: simple("cycleAudio") }] },
  { keys: "D", text: "Night mode on / off", bindings: [{ keys: ["d", "D"], action: simple("nightMode") }] },
  {
    keys: "N / P",
    text: "Next / previous video in the folder",
    bindings: [
      { keys: ["n", "N"], action: simple("nextFile") },
      { keys: ["p", "P"], action: simple("prevFile") },
    ],
  },
  {
    keys: "Page Down / Page Up",
    text: "Next / previous chapter",
    bindings: [
      { keys: ["PageDown"], action: { type: "chapter", dir: 1 } },
      { keys: ["PageUp"], action: { type: "chapter", dir: -1 } },
    ],
  },
  {
    keys: "S",
    text: `Screenshot (with subtitles)${DOT}Shift + S: picture only`,
    bindings: [
      { keys: ["s", "S"], shift: false, action: { type: "screenshot", withSubtitles: true } },
      { keys: ["s", "S"], shift: true, action: { type: "screenshot", withSubtitles: false } },
    ],
  },
  { keys: "Ctrl + M", text: "Mini player on / off", bindings: [{ keys: ["m"], ctrl: true, action: simple("mini") }] },
  {
    keys: "L",
    text: "Lock / unlock the controls (taps and mouse moves won't show them)",
    bindings: [{ keys: ["l", "L"], action: simple("lock") }],
  },
  {
    keys: "E",
    text: "Edit mode on / off (trim, cut out parts, mute, GIF, clip\u2026)",
    bindings: [{ keys: ["e", "E"], action: simple("edit") }],
  },
  {
    keys: "I / O (edit mode)",
    text: "Mark the start / end of a part",
    bindings: [
      { keys: ["i", "I"], editMode: true, action: simple("markIn") },
      { keys: ["o", "O"], editMode: true, action: simple("markOut") },
    ],
  },
  {
    keys: "Delete (edit mode)",
    text: "Remove the marked part",
    bindings: [{ keys: ["Delete"], editMode: true, action: simple("removePart") }],
  },
  {
    keys: "Ctrl + Z (edit mode)",
    text: "Undo the last change",
    bindings: [{ keys: ["z"], ctrl: true, shift: false, alt: false, editMode: true, action: simple("undo") }],
  },
  { keys: "F / double-click", text: "Full screen", bindings: [{ keys: ["f", "F", "F11"], action: simple("fullscreen") }] },
  { keys: "Scroll wheel", text: "Volume (over the video)", bindings: [] },
  {
    keys: "Scroll wheel over the progress bar",
    text: (skip: SkipSettings) => backForward(skip.arrowBack, skip.arrowForward),
    bindings: [],
  },
  {
    keys: "Media keys",
    text: "Play / pause, next and previous video, stop (pauses)",
    bindings: [
      // WebKitGTK reports the keyboard's play/pause key as "MediaPlay" (the X key
      // XF86AudioPlay, which desktops treat as play/pause) and a pause key as "MediaPause".
      { keys: ["MediaPlayPause", "MediaPlay"], action: simple("togglePause") },
      { keys: ["MediaPause", "MediaStop"], action: simple("pause") },
      { keys: ["MediaTrackNext"], action: simple("nextFile") },
      { keys: ["MediaTrackPrevious"], action: simple("prevFile") },
    ],
  },
  { keys: "Ctrl + O", text: "Open a file", bindings: [{ keys: ["o"], ctrl: true, action: simple("open") }] },
  { keys: "I", text: "File info and open-speed details", bindings: [{ keys: ["i", "I"], action: simple("info") }] },
  { keys: "Ctrl + ,", text: "Settings", bindings: [{ keys: [","], ctrl: true, action: simple("settings") }] },
  { keys: "? / F1", text: "This list", bindings: [{ keys: ["?", "F1"], action: simple("help") }] },
  {
    keys: "Esc",
    text: "Close panel / leave edit mode / leave full screen",
    bindings: [{ keys: ["Escape"], action: simple("escape") }],
  },
  {
    // Keys the web view would act on by itself: reloading, printing, finding, zooming, caret
    // browsing, going back and forward.
    keys: null,
    text: "",
    bindings: [
      { keys: ["r", "p", "f", "g", "j", "h", "u", "s", "n", "w", "+", "=", "-", "0"], ctrl: true, action: simple("swallow") },
      { keys: ["F3", "F5", "F7"], action: simple("swallow") },
      { keys: ARROWS, shift: false, alt: true, action: simple("swallow") },
    ],
  },
] satisfies Shortcut[]);

function matches(binding: KeyBinding, event: KeyInput): boolean {
  const ctrl = event.ctrlKey || event.metaKey;
  if ((binding.ctrl ?? false) !== ctrl) return false;
  if (binding.shift !== undefined && binding.shift !== event.shiftKey) return false;
  const alt = binding.alt ?? (ctrl ? "either" : false);
  if (alt !== "either" && alt !== event.altKey) return false;
  return ctrl
    ? binding.keys.some((key) => key.toLowerCase() === event.key.toLowerCase())
    : binding.keys.includes(event.key);
}

/** The action of a key-down: the first binding of the table that matches, edit mode's first. */
export function mapKey(
  event: KeyInput,
  skip: SkipSettings,
  editMode = false,
  shortcuts: readonly Shortcut[] = Shortcuts,
): KeyAction | null {
  const bindings = shortcuts.flatMap((shortcut) => shortcut.bindings);
  const candidates = editMode
    ? [...bindings.filter((binding) => binding.editMode), ...bindings.filter((binding) => !binding.editMode)]
    : bindings.filter((binding) => !binding.editMode);
  const binding = candidates.find((candidate) => matches(candidate, event));
  if (!binding) return null;
  return typeof binding.action === "function" ? binding.action(event.key, skip) : binding.action;
}
