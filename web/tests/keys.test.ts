// The key map: which action each key stands for, with and without modifiers, in edit mode,
// for media keys as WebKitGTK reports them, and which actions a held key repeats.
import { describe, expect, it } from "vitest";
import type { SkipSettings } from "../src/bridge/records";
import { mapKey, NonRepeatingActions, type KeyAction, type KeyInput } from "../src/input/keys";

const skip: SkipSettings = { arrowBack: 4, arrowForward: 6, shiftBack: 25, shiftForward: 35, ctrlBack: 50, ctrlForward: 70 };

/** "Ctrl+Shift+ArrowRight" → a key input; "Meta" counts as Ctrl. */
function press(combo: string): KeyInput {
  const parts = combo === "+" ? ["+"] : combo.split(/\+(?!$)/);
  const key = parts.pop()!;
  return {
    key,
    ctrlKey: parts.includes("Ctrl"),
    metaKey: parts.includes("Meta"),
    shiftKey: parts.includes("Shift"),
    altKey: parts.includes("Alt"),
  };
}

const t = (type: string) => ({ type }) as KeyAction;

describe("mapKey", () => {
  it.each<[string, KeyAction | null]>([
    // Skips by the three amounts; Ctrl wins over Shift; Alt alone is the web view's back and forward.
    ["ArrowRight", { type: "skip", seconds: 6 }],
    ["ArrowLeft", { type: "skip", seconds: -4 }],
    ["Shift+ArrowRight", { type: "skip", seconds: 35 }],
    ["Shift+ArrowLeft", { type: "skip", seconds: -25 }],
    ["Ctrl+ArrowRight", { type: "skip", seconds: 70 }],
    ["Meta+ArrowLeft", { type: "skip", seconds: -50 }],
    ["Ctrl+Shift+ArrowRight", { type: "skip", seconds: 70 }],
    ["Alt+ArrowRight", t("swallow")],
    ["Alt+ArrowLeft", t("swallow")],
    ["Alt+Ctrl+ArrowLeft", { type: "skip", seconds: -50 }],
    ["Alt+Shift+ArrowRight", { type: "skip", seconds: 35 }],

    // With Ctrl.
    ["Ctrl+o", t("open")],
    ["Ctrl+O", t("open")],
    ["Ctrl+Shift+O", t("open")],
    ["Ctrl+,", t("settings")],
    ["Ctrl+m", t("mini")],
    ["Meta+m", t("mini")],
    ...["r", "p", "f", "g", "j", "h", "u", "s", "n", "w", "+", "=", "-", "0", "R", "F"].map(
      (key): [string, KeyAction | null] => [`Ctrl+${key}`, t("swallow")],
    ),
    ["Ctrl+k", null],
    ["Ctrl+z", null],
    ["Ctrl+ArrowUp", null],
    ["Ctrl+ ", null],

    // Alt with anything else belongs to the window.
    ["Alt+f", null],
    ["Alt+ ", null],

    // Plain keys.
    [" ", t("togglePause")],
    ["k", t("togglePause")],
    ["K", t("togglePause")],
    ["ArrowUp", { type: "volume", delta: 5 }],
    ["ArrowDown", { type: "volume", delta: -5 }],
    ["m", t("mute")],
    ["M", t("mute")],
    ["f", t("fullscreen")],
    ["F", t("fullscreen")],
    ["F11", t("fullscreen")],
    ["Escape", t("escape")],
    [".", { type: "frame", dir: 1 }],
    [",", { type: "frame", dir: -1 }],
    ["]", { type: "speed", delta: 0.25 }],
    ["[", { type: "speed", delta: -0.25 }],
    ["Backspace", t("speedReset")],
    ["x", { type: "subDelay", delta: 0.1 }],
    ["Shift+X", { type: "audioDelay", delta: 0.1 }],
    ["z", { type: "subDelay", delta: -0.1 }],
    ["Shift+Z", { type: "audioDelay", delta: -0.1 }],
    ["n", t("nextFile")],
    ["N", t("nextFile")],
    ["p", t("prevFile")],
    ["P", t("prevFile")],
    ["PageDown", { type: "chapter", dir: 1 }],
    ["PageUp", { type: "chapter", dir: -1 }],
    ["d", t("nightMode")],
    ["L", t("lock")],
    ["e", t("edit")],
    ["s", { type: "screenshot", withSubtitles: true }],
    ["Shift+S", { type: "screenshot", withSubtitles: false }],
    ["c", t("cycleSub")],
    ["v", t("toggleSubs")],
    ["a", t("cycleAudio")],
    ["i", t("info")],
    ["I", t("info")],
    ["Shift+?", t("help")],
    ["F1", t("help")],
    ["F3", t("swallow")],
    ["F5", t("swallow")],
    ["F7", t("swallow")],
    ["0", { type: "percent", value: 0 }],
    ["5", { type: "percent", value: 50 }],
    ["9", { type: "percent", value: 90 }],
    ["o", null],
    ["Delete", null],
    ["Enter", null],
    ["F2", null],
    ["Shift+%", null],

    // Media keys, including the names WebKitGTK gives the play and pause keys.
    ["MediaPlayPause", t("togglePause")],
    ["MediaPlay", t("togglePause")],
    ["MediaPause", t("pause")],
    ["MediaStop", t("pause")],
    ["MediaTrackNext", t("nextFile")],
    ["MediaTrackPrevious", t("prevFile")],
  ])("%s", (combo, action) => {
    expect(mapKey(press(combo), skip)).toEqual(action);
  });

  it.each<[string, KeyAction | null]>([
    ["i", t("markIn")],
    ["Shift+I", t("markIn")],
    ["o", t("markOut")],
    ["O", t("markOut")],
    ["Delete", t("removePart")],
    ["Shift+Delete", t("removePart")],
    ["Ctrl+z", t("undo")],
    ["Ctrl+Z", t("undo")],
    ["Meta+z", t("undo")],
    ["Ctrl+Shift+Z", null],
    ["Alt+i", null],
    ["Ctrl+i", null],
    ["ArrowRight", { type: "skip", seconds: 6 }],
    ["e", t("edit")],
    [" ", t("togglePause")],
  ])("in edit mode: %s", (combo, action) => {
    expect(mapKey(press(combo), skip, true)).toEqual(action);
  });

  it("repeats only the actions that make sense held down", () => {
    const repeating = ["skip", "volume", "frame", "speed", "subDelay", "audioDelay", "undo", "swallow"];
    const held = (combo: string, editMode = false) => {
      const action = mapKey(press(combo), skip, editMode)!;
      return !NonRepeatingActions.has(action.type);
    };
    expect(held("ArrowRight")).toBe(true);
    expect(held(" ")).toBe(false);
    expect(held("MediaPlay")).toBe(false);
    expect(held("5")).toBe(false);
    expect(held("Ctrl+z", true)).toBe(true);
    expect(held("i", true)).toBe(false);
    for (const type of repeating) expect(NonRepeatingActions.has(type as KeyAction["type"]), type).toBe(false);
  });
});
