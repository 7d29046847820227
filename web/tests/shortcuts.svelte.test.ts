// The shortcuts list comes from the key dispatcher's own table: every listed row with the
// user's skip amounts, no key that acts without being listed, and no key press that two
// bindings could claim.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { mapKey, Shortcuts, type KeyInput, type Shortcut } from "../src/input/keys";
import { shortcutList } from "../src/panels/shortcuts";
import ShortcutsPanel from "../src/panels/ShortcutsPanel.svelte";
import { copyDefaultSettings, ui } from "../src/stores";
import { resetStores } from "./support/page-stores";

const skip = copyDefaultSettings().skip;
const SEP = "   \u00b7   ";

describe("shortcutList", () => {
  it("lists the 33 rows in order, with the default skip amounts", () => {
    const list = shortcutList(skip);
    expect(list.map((line) => line.keys)).toEqual([
      "Space / K", "\u2190 / \u2192", "Shift + \u2190 / \u2192", "Ctrl + \u2190 / \u2192", "0 \u2013 9", ", / .",
      "\u2191 / \u2193", "M", "[ / ]", "C", "V", "Z / X", "Shift + Z / X", "A", "D", "N / P", "Page Down / Page Up", "S",
      "Ctrl + M", "L", "E", "I / O (edit mode)", "Delete (edit mode)", "Ctrl + Z (edit mode)", "F / double-click",
      "Scroll wheel", "Scroll wheel over the progress bar", "Media keys", "Ctrl + O", "I", "Ctrl + ,", "? / F1", "Esc",
    ]);
    const text = (keys: string) => list.find((line) => line.keys === keys)!.text;
    expect(text("\u2190 / \u2192")).toBe("Back 5 s / forward 5 s");
    expect(text("Shift + \u2190 / \u2192")).toBe("Back 30 s / forward 30 s");
    expect(text("Ctrl + \u2190 / \u2192")).toBe("Back 60 s / forward 60 s");
    expect(text("Scroll wheel over the progress bar")).toBe("Back 5 s / forward 5 s");
    expect(text("0 \u2013 9")).toBe("Jump to 0 % \u2013 90 % of the video");
    expect(text("[ / ]")).toBe(`Slower / faster${SEP}Backspace: normal speed`);
    expect(text("S")).toBe(`Screenshot (with subtitles)${SEP}Shift + S: picture only`);
  });

  it("writes the user's amounts to one decimal", () => {
    const list = shortcutList({ arrowBack: 7.5, arrowForward: 12, shiftBack: 2.25, shiftForward: 0.1, ctrlBack: 3600, ctrlForward: 59.96 });
    expect(list.slice(1, 4).map((line) => line.text)).toEqual([
      "Back 7.5 s / forward 12 s",
      "Back 2.3 s / forward 0.1 s",
      "Back 3600 s / forward 60 s",
    ]);
  });

  it("lists a key added to the table, which the dispatcher then maps", () => {
    const added: Shortcut = { keys: "T", text: "Show the time", bindings: [{ keys: ["t", "T"], action: { type: "toggleSubs" } }] };
    const table = [...Shortcuts, added];
    expect(shortcutList(skip, table).at(-1)).toEqual({ keys: "T", text: "Show the time" });
    const t: KeyInput = { key: "t", ctrlKey: false, metaKey: false, shiftKey: false, altKey: false };
    expect(mapKey(t, skip, false, table)).toEqual({ type: "toggleSubs" });
    expect(mapKey(t, skip)).toBeNull();
  });

  it("lists every key that acts: only the keys kept from the web view go unlisted", () => {
    for (const shortcut of Shortcuts.filter((row) => row.keys === null)) {
      for (const binding of shortcut.bindings) expect(binding.action).toEqual({ type: "swallow" });
    }
  });

  it("lets no two bindings claim the same key press", () => {
    const presses: KeyInput[] = [];
    const keys = new Set(Shortcuts.flatMap((row) => row.bindings.flatMap((binding) => binding.keys)));
    for (const key of keys) {
      for (let mods = 0; mods < 8; mods++) {
        presses.push({ key, ctrlKey: (mods & 1) !== 0, metaKey: false, shiftKey: (mods & 2) !== 0, altKey: (mods & 4) !== 0 });
      }
    }
    for (const editMode of [false, true]) {
      for (const press of presses) {
        // Each binding alone, as a table of one row: how many would answer this press.
        const claims = Shortcuts.flatMap((row) => row.bindings)
          .filter((binding) => Boolean(binding.editMode) === editMode)
          .filter((binding) => mapKey(press, skip, editMode, [{ keys: null, text: "", bindings: [binding] }]) !== null);
        expect(claims.length, `${JSON.stringify(press)} in edit mode ${editMode}`).toBeLessThanOrEqual(1);
      }
    }
  });
});

describe("ShortcutsPanel", () => {
  let component: ReturnType<typeof mount> | null = null;
  beforeEach(() => resetStores());
  afterEach(() => {
    if (component) unmount(component);
    component = null;
  });

  it("shows every listed row of the table and follows changed skip amounts at once", () => {
    component = mount(ShortcutsPanel, { target: document.body, props: { onclose: () => {} } });
    flushSync();
    expect(document.querySelector('[role="dialog"]')!.getAttribute("aria-label")).toBe("Keyboard shortcuts");
    const shown = () => [...document.querySelectorAll("dt")].map((dt) => [dt.textContent, dt.nextElementSibling!.textContent]);
    expect(shown()).toEqual(shortcutList(skip).map((line) => [line.keys, line.text]));
    ui.settings.skip.arrowBack = 7.5;
    ui.settings.skip.arrowForward = 12;
    flushSync();
    expect(shown()[1]).toEqual(["\u2190 / \u2192", "Back 7.5 s / forward 12 s"]);
    expect(document.querySelector(".note")!.textContent).toBe("Skip amounts can be changed in Settings.");
  });
});
