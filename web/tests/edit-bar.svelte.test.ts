// Edit mode on the player screen, drawn by the root component against a fake native side:
// the swap of the bottom bar, marking with the keys and the handles, removing and undoing,
// a save from the bar through the dialog to the job strip and its outcome, the status
// line's texts, the stale-plan rule, and the bar's buttons.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import App from "../src/App.svelte";
import type { EditPlan, MediaInfo, Snapshot } from "../src/bridge/records";
import { editor } from "../src/editor";
import { Texts } from "../src/editor/actions";
import { player, ui } from "../src/stores";
import { emit, q, text, wait } from "./support/dom";
import { resetPageEditor } from "./support/editor-store";
import { mediaInfo, SOUND_STREAM } from "./support/media-info";
import { resetStores } from "./support/page-stores";
import { FakeNative, installFakeNative } from "./support/fake-native";
import { snapshot } from "./support/startup-harness";

const FILM = "/home/ann/Videos/film.mkv";

let native: FakeNative;
let component: ReturnType<typeof mount> | null = null;

const info = (over: Partial<MediaInfo> = {}) => mediaInfo(FILM, over);

const plan = (segments: [number, number][], duration = 60): EditPlan => ({
  segments: segments.map(([start, end]) => ({ start, end, wanted: start })),
  mutes: [],
  duration,
  outputDuration: segments.reduce((sum, [start, end]) => sum + end - start, 0),
  whole: false,
});

const fileProps = (extra: Record<string, unknown> = {}) => ({
  path: FILM, "idle-active": false, pause: true, duration: 60, "time-pos": 0,
  "track-list": [{ id: 1, type: "video" }, { id: 1, type: "audio" }], ...extra,
});

/** Starts the page on FILM, whose probe gives `media`. */
async function start(overrides: Partial<Snapshot> = {}, media: MediaInfo = info()) {
  native.answer("edit_info", media);
  native.answer("get_snapshot", snapshot({ props: fileProps(), ...overrides }));
  component = mount(App, { target: document.body });
  await wait(50);
}

const status = () => text(".edit-bar .status");
const byLabel = (label: string) => q<HTMLButtonElement>(`button[aria-label="${label}"]`);

function press(key: string, options: KeyboardEventInit = {}) {
  window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...options }));
  flushSync();
}

async function markAt(seconds: number, key: "i" | "o") {
  emit(native, "player://prop", { name: "time-pos", value: seconds });
  press(key);
}

async function enterEditMode() {
  press("e");
  await wait(0);
}

const commands = (cmd: string) => native.callsOf(cmd).map((call) => call.args);

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "requestAnimationFrame", "cancelAnimationFrame", "Date", "performance"] });
  resetPageEditor();
  native = installFakeNative(new FakeNative());
  resetStores();
});
afterEach(() => {
  if (component) unmount(component);
  component = null;
  vi.restoreAllMocks();
});

describe("edit mode on the player screen", () => {
  it("swaps the bottom bar and back, with the bar's button, E and Escape", async () => {
    await start();
    expect(q(".edit-bar")).toBeNull();
    byLabel("Edit: trim, cut out parts, mute, GIF, clip, split, join (E)")!.click();
    await wait(0);
    expect(q(".controls")).toBeNull();
    expect(q(".edit-bar")).not.toBeNull();
    expect(status()).toBe(
      "Mark a part: press I at its start and O at its end, or drag on the bar. Nothing is changed until you save, and the original file is never changed.",
    );
    press("Escape");
    expect(q(".edit-bar")).toBeNull();
    expect(q(".controls")).not.toBeNull();
    await enterEditMode();
    expect(q(".edit-bar")).not.toBeNull();
    byLabel("Leave edit mode (your marks stay until you open another video) (E)")!.click();
    flushSync();
    expect(q(".controls")).not.toBeNull();
    expect(commands("edit_preview").map((args) => args.on)).toEqual([true, false, true, false]);
  });

  it("marks with I and O, removes with Delete, and shows the result before and after the native plan", async () => {
    native.hold("edit_plan");
    await start();
    await enterEditMode();
    await markAt(5, "i");
    expect(text(".marked-part")).toBe("Start 0:05.0: now mark the end (O)");
    await markAt(10.04, "o");
    expect(text(".marked-part")).toBe("0:05.0 \u2013 0:10.0 (5.0 s)");
    expect(byLabel("Cut the marked part out of the video (Delete)")!.disabled).toBe(false);

    press("Delete");
    expect(q(".marked-part")).toBeNull();
    expect(status()).toBe("Result: 0:55.0 long, 0:05.0 removed. Finding the cut points…");
    expect(parseFloat(q<HTMLElement>(".band.removed")!.style.left)).toBeCloseTo((5 / 60) * 100);
    expect(text(".changes .count")).toBe("1");

    await wait(200);
    expect(commands("edit_plan")).toEqual([{ path: FILM, ops: [{ type: "remove", from: 5, to: 10.04 }], soundOnly: false }]);
    native.settle("edit_plan", plan([[0, 5], [12, 60]]));
    await wait(0);
    expect(status()).toBe("Result: 0:53.0 long, 0:07.0 removed.");
    expect(parseFloat(q<HTMLElement>(".band.removed")!.style.width)).toBeCloseTo((7 / 60) * 100);

    // Undo with Ctrl+Z brings back the file whole; the round button then has nothing to undo.
    press("z", { ctrlKey: true });
    expect(status()).toMatch(/^Mark a part/);
    expect(q(".band.removed")).toBeNull();
    expect(byLabel("Undo the last change (Ctrl + Z)")!.disabled).toBe(true);
    expect(commands("edit_plan")).toHaveLength(1);
  });

  it("drops a late plan for an older list of changes", async () => {
    native.hold("edit_plan");
    await start();
    await enterEditMode();
    await markAt(5, "i");
    await markAt(10, "o");
    press("Delete");
    await wait(200);
    await markAt(20, "i");
    await markAt(30, "o");
    press("Delete");
    await wait(200);
    expect(commands("edit_plan")).toHaveLength(2);
    native.settle("edit_plan", plan([[0, 5], [12, 60]]));
    await wait(0);
    expect(status()).toBe("Result: 0:45.0 long, 0:15.0 removed. Finding the cut points…");
    native.settle("edit_plan", plan([[0, 5], [12, 20], [31, 60]]));
    await wait(0);
    expect(status()).toBe("Result: 0:42.0 long, 0:18.0 removed.");
  });

  it("moves the marks by their handles: the start stops 0.1 s before the end, and seeks follow", async () => {
    await start();
    await enterEditMode();
    await markAt(20, "i");
    await markAt(30, "o");
    const timeline = q(".timeline")!;
    timeline.getBoundingClientRect = () => ({ left: 0, width: 600, top: 0, height: 34, right: 600, bottom: 34, x: 0, y: 0, toJSON() {} });
    const pointer = (target: Element, type: string, clientX: number) => {
      const event = new MouseEvent(type, { clientX, button: 0, bubbles: true, cancelable: true });
      Object.defineProperty(event, "pointerId", { value: 1 });
      target.dispatchEvent(event);
      flushSync();
    };
    pointer(q(".handle.in")!, "pointerdown", 200);
    pointer(timeline, "pointermove", 450); // 45 s, past the end at 30 s
    pointer(timeline, "pointerup", 450);
    expect(editor.markIn).toBeCloseTo(29.9);
    expect(text(".marked-part")).toBe("0:29.9 \u2013 0:30.0 (0.1 s)");
    const seeks = commands("mpv_command").map((args) => (args.args as string[]).join(" "));
    expect(seeks[0]).toBe("seek 20.000 absolute+keyframes");
    expect(seeks.at(-1)).toBe("seek 45.000 absolute+exact");
    expect(byLabel("Cut the marked part out of the video (Delete)")!.disabled).toBe(false);
  });

  it("keeps the marks when edit mode ends, and drops them when another file opens", async () => {
    await start();
    await enterEditMode();
    await markAt(5, "i");
    press("e");
    await enterEditMode();
    expect(text(".marked-part")).toBe("Start 0:05.0: now mark the end (O)");
    emit(native, "player://prop", { name: "path", value: "/home/ann/Videos/other.mkv" });
    expect(q(".edit-bar")).toBeNull();
    await enterEditMode();
    expect(q(".marked-part")).toBeNull();
  });
});

describe("the save dialog", () => {
  it("is drawn over the player: it holds the editor's keys back until Escape closes it", async () => {
    await start();
    await enterEditMode();
    byLabel("Save the edited video as a new file (the original is never changed)")!.click();
    flushSync();
    expect(editor.panel).toBe("video");
    expect(q('[role="dialog"]')).not.toBeNull();
    await markAt(5, "i");
    expect(editor.markIn).toBeNull();
    press("Escape");
    expect(q('[role="dialog"]')).toBeNull();
    expect(q(".edit-bar")).not.toBeNull();
    press("i");
    expect(editor.markIn).toBe(5);
  });
});

const strip = () => text(".job .text");
const stripCancel = () => q<HTMLButtonElement>(".job .cancel")!;
const exports = () => commands("edit_export").map((args) => args.request as { kind: string });

/** Edit mode on, 5 s to 10 s removed, and the save dialog open on its video tab. */
async function dialogWithACut() {
  await start();
  await enterEditMode();
  await markAt(5, "i");
  await markAt(10, "o");
  press("Delete");
  byLabel("Save the edited video as a new file (the original is never changed)")!.click();
  await wait(0);
}

describe("a save from the edit bar", () => {
  it("closes the dialog once the job started and follows it on the strip to its outcome", async () => {
    await dialogWithACut();
    expect(q(".save-dialog")).not.toBeNull();
    expect(q(".job")).toBeNull();
    q<HTMLButtonElement>(".save-dialog .primary")!.click();
    await wait(0);
    expect(exports()).toEqual([expect.objectContaining({ kind: "video", ops: [{ type: "remove", from: 5, to: 10 }] })]);
    expect(q(".save-dialog")).toBeNull();
    expect(strip()).toBe("Saving the edited video – 0 %");

    emit(native, "player://edit", { state: "running", kind: "video", progress: 0.42 });
    expect(strip()).toBe("Saving the edited video – 42 %");
    expect(q<HTMLElement>(".job .fill")!.style.width).toBe("42%");
    // The job goes on after edit mode ends.
    press("e");
    await wait(0);
    expect(q(".edit-bar")).toBeNull();
    expect(q(".job")).not.toBeNull();

    emit(native, "player://edit", { state: "done", kind: "video", progress: 1, result: { outputs: ["/home/ann/Videos/film (edited).mkv"], notes: [] } });
    expect(q(".job")).toBeNull();
    expect(text(".toast .text")).toBe("Saved: film (edited).mkv.");
    [...document.querySelectorAll<HTMLButtonElement>(".toast button")].find((b) => b.textContent === "Show in folder")!.click();
    await wait(0);
    expect(native.callsOf("reveal_file").map((call) => call.args)).toEqual([{ path: "/home/ann/Videos/film (edited).mkv" }]);
  });

  // "player://edit" names no job: were the next save started before the cancelled one's
  // final event, that event would end the next job's strip.
  it("after a cancel, keeps Save off until the cancelled job has ended", async () => {
    await dialogWithACut();
    q<HTMLButtonElement>(".save-dialog .primary")!.click();
    await wait(0);
    emit(native, "player://edit", { state: "running", kind: "video", progress: 0.3 });
    stripCancel().click();
    await wait(0);
    expect(native.callsOf("edit_cancel")).toHaveLength(1);
    expect(strip()).toBe("Cancelling…");
    expect(stripCancel().disabled).toBe(true);

    byLabel("Save the edited video as a new file (the original is never changed)")!.click();
    await wait(0);
    const save = q<HTMLButtonElement>(".save-dialog .primary")!;
    expect(save.disabled).toBe(true);
    expect(save.getAttribute("aria-label")).toBe("Another save is still running");
    save.click();
    await wait(0);
    expect(exports()).toHaveLength(1);

    emit(native, "player://edit", { state: "cancelled", kind: "video", progress: 0 });
    expect(q(".job")).toBeNull();
    expect(text(".toast .text")).toBe("Saving cancelled. Nothing was changed.");
    expect(save.disabled).toBe(false);
    save.click();
    await wait(0);
    expect(exports()).toHaveLength(2);
  });

  it("shows a refused save as an error and keeps the dialog", async () => {
    native.fail("edit_export", "The parts left are too short to keep without re-encoding.");
    await dialogWithACut();
    q<HTMLButtonElement>(".save-dialog .primary")!.click();
    await wait(0);
    expect(q(".save-dialog")).not.toBeNull();
    expect(q(".job")).toBeNull();
    expect(ui.toast).toMatchObject({ text: "The parts left are too short to keep without re-encoding.", kind: "error" });
  });
});

describe("the job strip", () => {
  it.each([
    ["progress that can't be measured", { kind: "clip", progress: -1 }, "Making the clip…", null],
    ["a fraction", { kind: "clip", progress: 0.07 }, "Making the clip – 7 %", "7%"],
    ["a split", { kind: "split", progress: 0.125 }, "Splitting the video – 13 %", "13%"],
    ["a fraction above 1", { kind: "join", progress: 1.3 }, "Joining the videos – 100 %", "100%"],
    ["the sound", { kind: "audio", progress: 0 }, "Saving the sound – 0 %", "0%"],
    ["a GIF", { kind: "gif", progress: 0.5 }, "Making the GIF – 50 %", "50%"],
  ] as const)("shows %s", async (_name, job, shown, fill) => {
    await start();
    emit(native, "player://edit", { state: "running", kind: job.kind, progress: job.progress });
    expect(strip()).toBe(shown);
    expect(q(".job .fill")?.getAttribute("style") ?? null).toBe(fill === null ? null : `width: ${fill};`);
    expect(q(".job .bar")!.classList.contains("busy")).toBe(fill === null);
    expect(q(".job")!.getAttribute("role")).toBe("status");
  });

  it("shows a job the page did not start, without a file, and hides in mini mode", async () => {
    await start({ props: fileProps({ path: null, "idle-active": true }) });
    emit(native, "player://edit", { state: "running", kind: "gif", progress: 0.5 });
    expect(editor.job).toEqual({ kind: "gif", progress: 0.5, cancelling: false });
    expect(q(".job")).not.toBeNull();
    ui.mini = true;
    flushSync();
    expect(q(".job")).toBeNull();
    ui.mini = false;
    flushSync();
    expect(q(".job")).not.toBeNull();
  });
});

describe("the status line", () => {
  async function showing(set: () => void) {
    await start();
    await enterEditMode();
    set();
    flushSync();
    return { status: status(), bad: q(".status .bad") !== null };
  }

  it.each([
    ["the probe's failure, in red", () => { editor.infoError = "File not found: /x"; editor.planError = "later"; }, "File not found: /x", true],
    ["the raw stream's note", () => { editor.info = info({ raw: true, duration: 0 }); editor.planError = "x"; }, "Raw video stream: it can be saved as MP4 (no re-encoding); then the MP4 can be edited.", false],
    ["the plan's failure, in red", () => { editor.ops = [{ type: "remove", from: 0, to: 59 }]; editor.planError = "Nothing would be left: every part is marked for removal."; }, "Nothing would be left: every part is marked for removal.", true],
    ["one muted part", () => { editor.plan = null; editor.ops = [{ type: "mute", from: 1, to: 2 }]; }, "Result: 1:00.0 long, 1 muted part.", false],
    ["two muted parts and a removal", () => { editor.plan = null; editor.ops = [{ type: "mute", from: 1, to: 2 }, { type: "mute", from: 5, to: 6 }, { type: "remove", from: 30, to: 33.5 }]; }, "Result: 0:56.5 long, 0:03.5 removed, 2 muted parts.", false],
    ["a removal of 0.05 s or less is not mentioned", () => { editor.plan = plan([[0, 59.96]]); editor.ops = [{ type: "remove", from: 59.9, to: 60 }]; }, "Result: 1:00.0 long.", false],
    // The native plan of a file whose data stops at 30.03 s of the 60 its index states.
    ["the plan's length where the file's data stops early", () => { editor.ops = [{ type: "remove", from: 4, to: 15 }]; editor.plan = plan([[0, 4], [14.6, 30.03]], 30.03); }, "Result: 0:19.4 long, 0:10.6 removed.", false],
  ] as const)("shows %s", async (_name, set, expected, bad) => {
    expect(await showing(set)).toEqual({ status: expected, bad });
  });
});

describe("the bar's buttons", () => {
  const actionLabels = {
    remove: "Cut the marked part out of the video (Delete)",
    keep: "Keep only the marked part (trim). Mark several parts to keep them all.",
    mute: "Silence the sound in the marked part (the picture stays)",
    gif: "Make an animated GIF of the marked part (up to 30 s)",
    clip: "Make a short MP4 clip of the marked part, to share (up to 5 min)",
    audio: "Save only the sound (with your changes), without re-encoding",
    split: "Split the video into parts: at chosen points or every few minutes",
    join: "Join this video with others of the same format",
  };
  const noMark = "Mark a part first: I at its start, O at its end";

  it("without a marked part, turns off what needs one and says why", async () => {
    await start();
    await enterEditMode();
    const off = (label: string) => byLabel(label)!.disabled;
    expect(off(`${noMark} (Delete)`)).toBe(true);
    expect(document.querySelectorAll(`button[aria-label="${noMark}"]`)).toHaveLength(4);
    expect([...document.querySelectorAll<HTMLButtonElement>(`button[aria-label="${noMark}"]`)].every((b) => b.disabled)).toBe(true);
    expect([actionLabels.audio, actionLabels.split, actionLabels.join].map(off)).toEqual([false, false, false]);
    await markAt(5, "i");
    await markAt(8, "o");
    expect(Object.values(actionLabels).map(off)).toEqual([false, false, false, false, false, false, false, false]);
  });

  it("for a raw stream turns every action off and offers to save as MP4", async () => {
    await start({}, info({ raw: true, duration: 0, format: "h264" }));
    await enterEditMode();
    await markAt(5, "i");
    await markAt(8, "o");
    const actions = [...document.querySelectorAll<HTMLButtonElement>(".row.actions button")];
    expect(actions.every((button) => button.disabled)).toBe(true);
    expect(text(".text.save")).toBe("Save as MP4");
    expect(byLabel("Save this raw stream as an MP4 file")).not.toBeNull();
    press("Delete");
    expect(ui.toast?.text).toBe(Texts.rawOnlyMp4);
  });

  it("for a sound file says that it makes no GIF or clip", async () => {
    await start({ props: fileProps({ "track-list": [{ id: 1, type: "audio" }] }) }, info({ streams: [SOUND_STREAM] }));
    await enterEditMode();
    await markAt(5, "i");
    await markAt(8, "o");
    expect(byLabel("This file has no picture, so it can't make a GIF")!.disabled).toBe(true);
    expect(byLabel("This file has no picture, so it can't make a clip")!.disabled).toBe(true);
    expect(byLabel("Save the edited sound as a new file (the original is never changed)")).not.toBeNull();
  });

  it("lists the changes in the Changes menu, goes to one, takes one back and switches the preview", async () => {
    await start();
    await enterEditMode();
    await markAt(5, "i");
    await markAt(10, "o");
    press("Delete");
    expect(q(".menu")).toBeNull();
    byLabel("Your changes, and preview options")!.click();
    flushSync();
    expect([...document.querySelectorAll(".menu .op .label")].map((row) => row.textContent!.replace(/\s+/g, " "))).toEqual([
      "Removed 0:05.0 \u2013 0:10.0",
    ]);
    byLabel("Go to this part")!.click();
    expect(commands("mpv_command").at(-1)).toEqual({ args: ["seek", "5.000", "absolute+exact"] });
    const preview = q<HTMLInputElement>(".menu input[type=checkbox]")!;
    expect(preview.checked).toBe(true);
    preview.click();
    flushSync();
    expect(editor.preview).toBe(false);
    byLabel("Take this change back")!.click();
    flushSync();
    expect(editor.ops).toEqual([]);
    expect(text(".menu .hint")).toBe("No changes yet. Mark a part with I and O, then remove, keep or mute it.");
    expect(text(".menu .item.add")).toBe("Undo");
  });

  // The Changes menu is one of the screen's menus: whatever closes those closes it.
  it.each([
    ["Escape, and edit mode stays", () => press("Escape"), true],
    ["its own button", () => byLabel("Your changes, and preview options")!.click(), true],
    ["a click on another button of the bar", () => byLabel("Mark the start of a part here (I)")!.click(), true],
    ["a click on the picture", () => q(".stage")!.click(), true],
    ["opening a save tab", () => byLabel(actionLabels.split)!.click(), true],
    ["Done", () => byLabel("Leave edit mode (your marks stay until you open another video) (E)")!.click(), false],
    ["leaving edit mode by its key", () => press("e"), false],
    ["another file", () => emit(native, "player://prop", { name: "path", value: "/home/ann/Videos/other.mkv" }), false],
  ] as const)("closes the Changes menu with %s", async (_name, act, stillEditing) => {
    await start();
    await enterEditMode();
    byLabel("Your changes, and preview options")!.click();
    flushSync();
    expect(q(".menu")).not.toBeNull();
    expect(byLabel("Your changes, and preview options")!.classList.contains("on")).toBe(true);
    act();
    flushSync();
    expect(ui.menu).toBeNull();
    expect(q(".menu")).toBeNull();
    expect(editor.active).toBe(stillEditing);
  });
});
