// The keys that hints name beside a control and in the menus' help sentences: pressing the
// key a hint spells does the action the hint is for, so that no hint names a key that does
// something else or nothing.
import { flushSync, mount, unmount } from "svelte";
import { describe, expect, it } from "vitest";
import KeyHint from "../src/input/KeyHint.svelte";
import { keyHint } from "../src/input/key-hints";
import { mapKey, type KeyAction, type KeyInput } from "../src/input/keys";
import { copyDefaultSettings } from "../src/stores";

const skip = copyDefaultSettings().skip;

/** The key press a hint spells: "Shift + X", "Ctrl + O", "Page Down", "←". */
function pressOf(hint: string): KeyInput {
  const parts = hint.split(" + ");
  const name = parts.pop()!;
  const named: Record<string, string> = {
    Space: " ",
    "\u2190": "ArrowLeft",
    "\u2192": "ArrowRight",
    "\u2191": "ArrowUp",
    "\u2193": "ArrowDown",
    "Page Down": "PageDown",
    "Page Up": "PageUp",
    Esc: "Escape",
  };
  const shiftKey = parts.includes("Shift");
  // A letter comes as its upper case only with Shift held.
  const key = named[name] ?? (name.length === 1 && !shiftKey ? name.toLowerCase() : name);
  return { key, ctrlKey: parts.includes("Ctrl"), metaKey: false, shiftKey, altKey: false };
}

describe("keyHint", () => {
  it.each<[string, KeyAction, boolean]>([
    ["play or pause", { type: "togglePause" }, false],
    ["back by the arrow amount", { type: "skip", seconds: -skip.arrowBack }, false],
    ["one frame forward", { type: "frame", dir: 1 }, false],
    ["subtitles later", { type: "subDelay", delta: 0.1 }, false],
    ["subtitles earlier", { type: "subDelay", delta: -0.1 }, false],
    ["sound later", { type: "audioDelay", delta: 0.1 }, false],
    ["sound earlier", { type: "audioDelay", delta: -0.1 }, false],
    ["next audio track", { type: "cycleAudio" }, false],
    ["previous chapter", { type: "chapter", dir: -1 }, false],
    ["next chapter", { type: "chapter", dir: 1 }, false],
    ["slower", { type: "speed", delta: -0.25 }, false],
    ["faster", { type: "speed", delta: 0.25 }, false],
    ["normal speed", { type: "speedReset" }, false],
    ["next video", { type: "nextFile" }, false],
    ["open a file", { type: "open" }, false],
    ["the shortcuts list", { type: "help" }, false],
    ["mini player", { type: "mini" }, false],
    ["screenshot with subtitles", { type: "screenshot", withSubtitles: true }, false],
    ["close", { type: "escape" }, false],
    ["mark a part's start", { type: "markIn" }, true],
    ["mark a part's end", { type: "markOut" }, true],
    ["remove the part", { type: "removePart" }, true],
    ["undo", { type: "undo" }, true],
  ])("names a key that does it: %s", (_name, action, editMode) => {
    const hint = keyHint((a) => JSON.stringify(a) === JSON.stringify(action));
    expect(mapKey(pressOf(hint), skip, editMode), hint).toEqual(action);
  });

  it("refuses an action no key does", () => {
    expect(() => keyHint("swallow")).toThrow(/no key/);
  });
});

describe("KeyHint", () => {
  it.each<[string, string[], string]>([
    ["M", ["M"], "M"],
    ["Ctrl + O", ["Ctrl", "O"], "Ctrl + O"],
    ["Ctrl + ,", ["Ctrl", ","], "Ctrl + ,"],
    ["Page Down", ["Page Down"], "Page Down"],
  ])("puts each key of %s in a box of its own", (keys, boxes, text) => {
    const target = document.createElement("p");
    document.body.append(target);
    const component = mount(KeyHint, { target, props: { keys } });
    flushSync();
    expect([...target.querySelectorAll("kbd")].map((k) => k.textContent)).toEqual(boxes);
    expect(target.textContent).toBe(text);
    unmount(component);
    target.remove();
  });
});
