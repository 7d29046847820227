// The key dispatcher (text fields, panels, the save dialog, held keys, Escape's order) and the
// pointer rules of the stage and the window.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMessages } from "../src/actions/messages";
import { createOpenActions } from "../src/actions/open";
import { createPlayerActions } from "../src/actions/player";
import { Api } from "../src/bridge/api";
import { Shell } from "../src/bridge/shell";
import { createKeyDispatch, isTextField, LOCK_IN_EDIT_MODE } from "../src/input/dispatch";
import { closeMenuOnOutsideClick, createStagePointer, releasePointerFocus, startResize } from "../src/input/pointer";
import type { EditorLink } from "../src/actions/editor-link";
import { PlayerMirror, UiState } from "../src/stores";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";

function fakeEditor(): EditorLink {
  return {
    active: false,
    dialogOpen: false,
    jobRunning: false,
    raw: false,
    setEditMode: vi.fn(async function (this: void, on: boolean) {
      editor.active = on;
    }),
    openSaveDialog: vi.fn(),
    closeDialog: vi.fn(() => {
      editor.dialogOpen = false;
    }),
    markStart: vi.fn(),
    markEnd: vi.fn(),
    addOp: vi.fn(),
    undoOp: vi.fn(),
    followPlayerPath: vi.fn(),
    previewTick: vi.fn(),
  };
}

let editor: EditorLink;

function setup(script?: (native: FakeNative) => void) {
  const native = installFakeNative(new FakeNative());
  script?.(native);
  const ui = new UiState();
  const player = new PlayerMirror(ui);
  const messages = createMessages(ui);
  const actions = createPlayerActions({ ui, player, api: Api, shell: Shell, messages });
  const open = createOpenActions({ ui, api: Api, shell: Shell, messages });
  editor = fakeEditor();
  const upNext = { seconds: null as number | null };
  const dismissUpNext = vi.fn(() => (upNext.seconds = null));
  const keys = createKeyDispatch({ ui, player, actions, open, messages, editor, upNext, dismissUpNext });
  window.addEventListener("keydown", keys.onKeyDown, true);
  cleanups.push(() => window.removeEventListener("keydown", keys.onKeyDown, true));
  const stage = createStagePointer({ ui, player, actions, shell: Shell });
  const withFile = () => {
    player.apply("path", "/v/film.mkv");
    player.apply("idle-active", false);
  };
  return { native, ui, player, actions, keys, stage, upNext, dismissUpNext, withFile };
}

const cleanups: (() => void)[] = [];
afterEach(() => {
  for (const cleanup of cleanups.splice(0)) cleanup();
});

/** Presses a key on target (the body by default); gives the event to check its default. */
function key(combo: string, options: { target?: Element; repeat?: boolean } = {}): KeyboardEvent {
  const parts = combo.split(/\+(?!$)/);
  const name = parts.pop()!;
  const event = new KeyboardEvent("keydown", {
    key: name,
    ctrlKey: parts.includes("Ctrl"),
    shiftKey: parts.includes("Shift"),
    altKey: parts.includes("Alt"),
    repeat: options.repeat ?? false,
    bubbles: true,
    cancelable: true,
  });
  (options.target ?? document.body).dispatchEvent(event);
  return event;
}

const sentCommands = (native: FakeNative) => native.calls.filter((call) => call.cmd !== "refresh_neighbors").map((call) => call.cmd === "mpv_command" ? (call.args.args as string[]).join(" ") : call.cmd);

describe("key dispatch", () => {
  it("leaves keys typed in a text field to the field; Escape only takes the focus away", async () => {
    const { native, ui } = setup();
    for (const html of ['<input type="text">', '<input type="search">', "<textarea></textarea>", '<div contenteditable="true"></div>']) {
      document.body.innerHTML = html;
      const field = document.body.firstElementChild as HTMLElement;
      // jsdom does not compute isContentEditable; a browser does.
      if (field.hasAttribute("contenteditable")) Object.defineProperty(field, "isContentEditable", { value: true });
      field.focus();
      expect(key("f", { target: field }).defaultPrevented).toBe(false);
      ui.panel = "settings";
      key("Escape", { target: field });
      expect(document.activeElement).not.toBe(field);
      expect(ui.panel).toBe("settings");
      ui.panel = null;
    }
    await settle();
    expect(native.calls).toEqual([]);
  });

  it("acts on keys over sliders and check boxes", async () => {
    const { native } = setup();
    document.body.innerHTML = '<input type="range"><input type="checkbox">';
    for (const field of document.querySelectorAll("input")) {
      expect(isTextField(field)).toBe(false);
      expect(key("f", { target: field }).defaultPrevented).toBe(true);
    }
    await settle();
    expect(native.callsOf("shell:window_set_fullscreen")).toHaveLength(2);
  });

  it("with a panel open, leaves the player's keys alone but switches and closes panels", async () => {
    const { native, ui, withFile } = setup();
    withFile();
    editor.active = true;
    ui.panel = "settings";
    expect(key(" ").defaultPrevented).toBe(false);
    expect(key("i").defaultPrevented).toBe(true); // edit mode's keys are off under a panel
    await settle();
    expect(ui.panel).toBe("info");
    expect(editor.markStart).not.toHaveBeenCalled();
    key("Shift+?");
    await settle();
    expect(ui.panel).toBe("help");
    key("Shift+?");
    await settle();
    expect(ui.panel).toBeNull();
    ui.panel = "settings";
    key("F5");
    key("Escape");
    expect(ui.panel).toBeNull();
    expect(native.calls).toEqual([]);
  });

  it("with the save dialog open, handles only Escape and the swallowed keys", async () => {
    const { native, withFile } = setup();
    withFile();
    editor.active = true;
    editor.dialogOpen = true;
    for (const combo of [" ", "ArrowRight", "i", "Ctrl+z", "f"]) expect(key(combo).defaultPrevented, combo).toBe(false);
    expect(key("Ctrl+r").defaultPrevented).toBe(true);
    key("Escape");
    expect(editor.closeDialog).toHaveBeenCalledTimes(1);
    expect(editor.active).toBe(true);
    await settle();
    expect(native.calls).toEqual([]);
  });

  it("holds no key back for a save-dialog flag with no dialog drawn", async () => {
    const { native, ui, withFile } = setup();
    withFile();
    ui.fullscreen = true;
    // The flag outside edit mode: nothing is drawn for it.
    editor.dialogOpen = true;
    expect(key(" ").defaultPrevented).toBe(true);
    key("Escape");
    await settle();
    expect(sentCommands(native)).toEqual(["set pause no", "shell:window_set_fullscreen"]);
    expect(ui.fullscreen).toBe(false);
  });

  it("in edit mode, marks and cuts instead of opening panels", () => {
    const { ui, withFile } = setup();
    withFile();
    editor.active = true;
    key("i");
    key("o");
    key("Delete");
    key("Ctrl+z");
    expect(ui.panel).toBeNull();
    expect(editor.markStart).toHaveBeenCalledTimes(1);
    expect(editor.markEnd).toHaveBeenCalledTimes(1);
    expect(editor.addOp).toHaveBeenCalledWith("remove");
    expect(editor.undoOp).toHaveBeenCalledTimes(1);
  });

  it("repeats a held skip but toggles a held Space once", async () => {
    const { native, withFile } = setup();
    withFile();
    key("ArrowRight");
    key("ArrowRight", { repeat: true });
    key("ArrowRight", { repeat: true });
    key(" ");
    expect(key(" ", { repeat: true }).defaultPrevented).toBe(true);
    await settle();
    expect(sentCommands(native)).toEqual(["seek 5 relative+exact", "seek 5 relative+exact", "seek 5 relative+exact", "set pause no"]);
  });

  it("prevents the web view's own keys and leaves unknown keys alone", async () => {
    const { native } = setup();
    expect(key("Ctrl+p").defaultPrevented).toBe(true);
    expect(key("Alt+ArrowLeft").defaultPrevented).toBe(true);
    expect(key("Enter").defaultPrevented).toBe(false);
    expect(key("Alt+f").defaultPrevented).toBe(false);
    await settle();
    expect(native.calls).toEqual([]);
  });

  it("keeps every key working while the controls are locked; L unlocks", async () => {
    const { ui, withFile, native } = setup();
    withFile();
    key("l");
    expect(ui.locked).toBe(true);
    key("m");
    key("L");
    expect(ui.locked).toBe(false);
    await settle();
    expect(sentCommands(native)).toEqual(["set mute yes"]);
  });

  it("refuses to lock in edit mode", () => {
    const { ui, withFile } = setup();
    withFile();
    editor.active = true;
    key("l");
    expect(ui.locked).toBe(false);
    expect(ui.toast).toEqual({ text: LOCK_IN_EDIT_MODE, kind: "info", actions: [] });
  });

  it("pauses with the pause keys only while playing", async () => {
    const { native, player, withFile } = setup();
    withFile();
    key("MediaPause");
    player.apply("pause", false);
    player.apply("eof-reached", true);
    key("MediaStop");
    player.apply("eof-reached", false);
    key("MediaPause");
    key("MediaPlay");
    await settle();
    expect(sentCommands(native)).toEqual(["set pause yes", "set pause no"]);
  });

  it("opens no file dialog while the engine is unusable", async () => {
    const { native, ui } = setup();
    ui.engineError = "mpv_initialize: failed";
    key("Ctrl+o");
    await settle();
    expect(native.calls).toEqual([]);
  });

  it("leaves mini mode before full screen, edit mode and panels", async () => {
    const { native, ui, withFile } = setup((n) => n.answer("set_mini", false));
    withFile();
    ui.mini = true;
    key("f");
    await settle();
    expect(native.calls.map((call) => [call.cmd, call.args])).toEqual([
      ["set_mini", { on: false, aspect: null }],
      ["shell:window_set_fullscreen", { fullscreen: true }],
    ]);
    ui.mini = true;
    key("e");
    await settle();
    expect(editor.setEditMode).toHaveBeenCalledWith(true);
    ui.mini = true;
    key("Ctrl+,");
    await settle();
    expect([ui.mini, ui.panel]).toEqual([false, "settings"]);
  });

  it.each([
    ["twice", ["Ctrl+m", "Ctrl+m"], [true, false], false],
    ["three times", ["Ctrl+m", "Ctrl+m", "Ctrl+m"], [true], true],
  ])("Ctrl+M %s while the first switch is on its way ends as the last press asked", async (_, presses, sent, mini) => {
    const { native, ui, withFile } = setup((n) => n.hold("set_mini").answer("set_mini", false));
    withFile();
    for (const combo of presses) key(combo);
    await settle();
    native.settle("set_mini", true);
    await settle();
    expect(native.callsOf("set_mini").map((call) => call.args.on)).toEqual(sent);
    expect(ui.mini).toBe(mini);
  });

  it("leaves edit mode before going mini", async () => {
    const { native, ui, withFile } = setup((n) => n.answer("set_mini", true));
    withFile();
    editor.active = true;
    key("Ctrl+m");
    await settle();
    expect(editor.setEditMode).toHaveBeenCalledWith(false);
    expect(native.callsOf("set_mini")[0].args).toEqual({ on: true, aspect: null });
    expect(ui.mini).toBe(true);
  });
});

describe("Escape", () => {
  it("closes the first of: panel, save dialog, menu, edit mode, countdown, mini mode, full screen", async () => {
    const { native, ui, upNext, dismissUpNext, withFile } = setup((n) => n.answer("set_mini", false));
    withFile();
    ui.panel = "info";
    editor.dialogOpen = true;
    ui.menu = "speed";
    editor.active = true;
    upNext.seconds = 7;
    ui.mini = true;
    ui.fullscreen = true;

    key("Escape");
    expect(ui.panel).toBeNull();
    key("Escape");
    expect(editor.closeDialog).toHaveBeenCalled();
    key("Escape");
    expect(ui.menu).toBeNull();
    key("Escape");
    expect(editor.setEditMode).toHaveBeenCalledWith(false);
    key("Escape");
    expect(dismissUpNext).toHaveBeenCalledTimes(1);
    expect(native.calls).toEqual([]);
    key("Escape");
    await settle();
    expect(native.calls.map((call) => call.cmd)).toEqual(["set_mini"]);
    key("Escape");
    await settle();
    expect(native.callsOf("shell:window_set_fullscreen")[0].args).toEqual({ fullscreen: false });
    expect(ui.fullscreen).toBe(false);
    key("Escape");
    await settle();
    expect(native.calls).toHaveLength(2);
  });

  it("cancels the countdown in full screen and leaves full screen only with a second press", async () => {
    const { native, ui, upNext, withFile } = setup();
    withFile();
    ui.fullscreen = true;
    upNext.seconds = 4;
    key("Escape");
    await settle();
    expect([upNext.seconds, ui.fullscreen]).toEqual([null, true]);
    key("Escape");
    await settle();
    expect(ui.fullscreen).toBe(false);
    expect(native.calls.map((call) => call.cmd)).toEqual(["shell:window_set_fullscreen"]);
  });
});

describe("stage pointer", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });

  const down = (x = 100, y = 100, button = 0) => ({ button, clientX: x, clientY: y }) as PointerEvent;
  const move = (x: number, y: number, buttons = 1) => ({ buttons, clientX: x, clientY: y }) as PointerEvent;
  const click = {} as MouseEvent;

  it("pauses 250 ms after a single click", async () => {
    const { native, stage, withFile } = setup();
    withFile();
    stage.onPointerDown(down());
    stage.onClick(click);
    vi.advanceTimersByTime(249);
    expect(native.calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sentCommands(native)).toEqual(["set pause no"]);
  });

  it("toggles full screen on a double click and does not pause", async () => {
    const { native, stage, withFile } = setup();
    withFile();
    stage.onPointerDown(down());
    stage.onClick(click);
    stage.onPointerDown(down());
    stage.onClick(click);
    stage.onDoubleClick(click);
    vi.advanceTimersByTime(1000);
    expect(sentCommands(native)).toEqual(["shell:window_set_fullscreen"]);
  });

  it("in mini mode, a double click leaves mini mode", () => {
    const { native, ui, stage } = setup();
    ui.mini = true;
    stage.onDoubleClick(click);
    expect(native.callsOf("set_mini")[0].args).toEqual({ on: false, aspect: null });
  });

  it.each([
    [3, false],
    [4, true],
  ])("in mini mode, moving %i px with the button held moves the window: %s", (distance, moves) => {
    const { native, ui, stage, withFile } = setup();
    withFile();
    ui.mini = true;
    stage.onPointerDown(down(50, 50));
    stage.onPointerMove(move(50, 50 + distance));
    stage.onClick(click);
    vi.advanceTimersByTime(250);
    expect(native.callsOf("shell:window_start_dragging")).toHaveLength(moves ? 1 : 0);
    expect(native.callsOf("mpv_command")).toHaveLength(moves ? 0 : 1);
  });

  it("moves no window outside mini mode, with another button, or with the button up", () => {
    const { native, ui, stage, withFile } = setup();
    withFile();
    stage.onPointerDown(down(50, 50));
    stage.onPointerMove(move(90, 90));
    ui.mini = true;
    stage.onPointerDown(down(50, 50, 2));
    stage.onPointerMove(move(90, 90, 2));
    stage.onPointerDown(down(50, 50));
    stage.onPointerMove(move(90, 90, 0));
    expect(native.callsOf("shell:window_start_dragging")).toEqual([]);
  });

  it("closes an open menu on a click instead of pausing", () => {
    const { native, ui, stage, withFile } = setup();
    withFile();
    ui.menu = "audio";
    stage.onPointerDown(down());
    stage.onClick(click);
    vi.advanceTimersByTime(300);
    expect(ui.menu).toBeNull();
    expect(native.calls).toEqual([]);
  });

  it("changes the volume by 5 per wheel step", () => {
    const { native, stage, withFile } = setup();
    stage.onWheel({ deltaY: -100 } as WheelEvent);
    withFile();
    stage.onWheel({ deltaY: -100 } as WheelEvent);
    stage.onWheel({ deltaY: 3 } as WheelEvent);
    stage.onWheel({ deltaY: 0, deltaX: 40 } as WheelEvent);
    expect(sentCommands(native)).toEqual(["set volume 105", "set volume 100"]);
  });

  it("while locked, a press shows the Unlock button for 3 s and nothing else works", () => {
    const { native, ui, stage, actions, withFile } = setup();
    withFile();
    actions.setLocked(true);
    vi.advanceTimersByTime(3000);
    expect(ui.unlockHint).toBe(false);
    stage.onPointerDown(down());
    stage.onClick(click);
    stage.onDoubleClick(click);
    stage.onWheel({ deltaY: -100 } as WheelEvent);
    expect(ui.unlockHint).toBe(true);
    vi.advanceTimersByTime(3000);
    expect(ui.unlockHint).toBe(false);
    expect(native.calls).toEqual([]);
  });
});

describe("window pointer rules", () => {
  it("closes the menu on a click outside it, its toggles and the stage", () => {
    const { ui } = setup();
    document.body.innerHTML =
      '<div class="menu"><button id="item">x</button></div><button data-menu-toggle><span id="toggle">s</span></button>' +
      '<div class="stage" id="stage"></div><button id="other">o</button>';
    const clickOn = (id: string) => ({ target: document.getElementById(id) }) as unknown as MouseEvent;
    ui.menu = "subs";
    for (const id of ["item", "toggle", "stage"]) {
      closeMenuOnOutsideClick(ui, clickOn(id));
      expect(ui.menu, id).toBe("subs");
    }
    closeMenuOnOutsideClick(ui, clickOn("other"));
    expect(ui.menu).toBeNull();
  });

  it("takes the focus a press gave to a control when the pointer comes up, not from a text field or a list", () => {
    document.body.innerHTML =
      '<button id="button">b</button><input id="range" type="range"><input id="box" type="checkbox">' +
      '<div id="seek" role="slider" tabindex="-1"></div><div id="bar" role="toolbar" tabindex="-1"></div>' +
      '<input id="text"><textarea id="area"></textarea><select id="list"><option>a</option></select>';
    const released = new Set(["button", "range", "box", "seek", "bar"]);
    for (const id of [...released, "text", "area", "list"]) {
      document.getElementById(id)!.focus();
      expect(document.activeElement?.id, id).toBe(id);
      releasePointerFocus();
      expect(document.activeElement, id).toBe(released.has(id) ? document.body : document.getElementById(id));
    }
  });

  it("resizes the mini window from a handle with the primary button only", async () => {
    const native = installFakeNative(new FakeNative()).fail("shell:window_start_resize_dragging", "no window");
    const primary = { button: 0, preventDefault: vi.fn() } as unknown as PointerEvent;
    startResize(Shell, "SouthEast", primary);
    startResize(Shell, "North", { button: 2, preventDefault: vi.fn() } as unknown as PointerEvent);
    await settle();
    expect(primary.preventDefault).toHaveBeenCalled();
    expect(native.calls).toEqual([{ cmd: "shell:window_start_resize_dragging", args: { direction: "SouthEast" } }]);
  });
});
