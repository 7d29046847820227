// The editor's record and actions against a fake native side: edit mode, following the
// player's file, marks and their moves, operations with undo, the plan with its delay and
// stale answers, and the preview's mute and the removed parts it has the native side skip.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMessages } from "../src/actions/messages";
import { Api } from "../src/bridge/api";
import type { EditOp, EditPlan, MediaInfo } from "../src/bridge/records";
import { createEditorActions, OpOsdTexts, Texts } from "../src/editor/actions";
import { EditorStore } from "../src/editor/store.svelte";
import { PlayerMirror, UiState } from "../src/stores";
import { mediaInfo } from "./support/media-info";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";

const FILM = "/v/film.mkv";
const OTHER = "/v/other.mkv";

const info = (path = FILM, over: Partial<MediaInfo> = {}) => mediaInfo(path, over);

function plan(segments: [number, number, number][], duration = 60): EditPlan {
  return {
    segments: segments.map(([start, end, wanted]) => ({ start, end, wanted })),
    mutes: [],
    duration,
    outputDuration: segments.reduce((sum, [start, end]) => sum + end - start, 0),
    whole: false,
  };
}

let native: FakeNative;
let ui: UiState;
let player: PlayerMirror;
let store: EditorStore;
let actions: ReturnType<typeof createEditorActions>;

function setup(script?: (native: FakeNative) => void) {
  native = installFakeNative(new FakeNative());
  script?.(native);
  if (!native.hasAnswer("edit_info")) native.answer("edit_info", info());
  ui = new UiState();
  player = new PlayerMirror(ui);
  store = new EditorStore(player, ui);
  actions = createEditorActions({
    store,
    player,
    ui,
    api: Api,
    messages: createMessages(ui),
  });
}

function openFile(path = FILM, duration = 60) {
  player.apply("path", path);
  player.apply("idle-active", false);
  player.apply("duration", duration);
  player.apply("time-pos", 0);
}

/** Edit mode on for FILM with its probe answered. */
async function editing(script?: (native: FakeNative) => void) {
  setup(script);
  openFile();
  await actions.setEditMode(true);
  await settle();
}

function at(seconds: number) {
  player.apply("time-pos", seconds);
}

/** Marks seconds from..to with the keys' actions and adds an operation. */
function mark(from: number, to: number, type: EditOp["type"] = "remove") {
  at(from);
  actions.markStart();
  at(to);
  actions.markEnd();
  actions.addOp(type);
}

/** Whether the store's fields (accessors) hold these values. */
function pick(target: EditorStore, expected: Record<string, unknown>): boolean {
  const fields = target as unknown as Record<string, unknown>;
  expect(Object.fromEntries(Object.keys(expected).map((name) => [name, fields[name]]))).toEqual(expected);
  return true;
}

const commands = (cmd: string) => native.callsOf(cmd).map((call) => call.args);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("edit mode", () => {
  it("needs a file", async () => {
    setup();
    await actions.setEditMode(true);
    expect(store.active).toBe(false);
    expect(native.calls).toEqual([]);
  });

  it("turns the preview on, unlocks, closes the menu and reads the file once", async () => {
    setup();
    openFile();
    ui.locked = true;
    ui.menu = "speed";
    await actions.setEditMode(true);
    await settle();
    expect(pick(store, { active: true, path: FILM })).toBe(true);
    expect(ui.locked).toBe(false);
    expect(ui.menu).toBeNull();
    expect(ui.osd).toEqual({ text: Texts.editModeOn, icon: "scissors" });
    expect(commands("edit_preview")).toEqual([{ on: true }]);
    expect(commands("edit_info")).toEqual([{ path: FILM }]);
    expect(store.info?.duration).toBe(60);

    // Marks and operations belong to the file: they outlive edit mode.
    mark(5, 10);
    store.panel = "video";
    await actions.setEditMode(false);
    expect(pick(store, { active: false, panel: null })).toBe(true);
    expect(ui.osd).toEqual({ text: Texts.editModeOff, icon: "scissors" });
    expect(commands("edit_preview")).toEqual([{ on: true }, { on: false }]);
    await actions.setEditMode(true);
    await settle();
    expect(store.ops).toEqual([{ type: "remove", from: 5, to: 10 }]);
    expect(commands("edit_info")).toHaveLength(1);
  });

  it("asks again after a failed probe and shows its text meanwhile", async () => {
    setup((n) => n.fail("edit_info", "File not found: /v/film.mkv").answer("edit_info", info()));
    openFile();
    await actions.setEditMode(true);
    await settle();
    expect(store.infoError).toBe("File not found: /v/film.mkv");
    await actions.setEditMode(false);
    await actions.setEditMode(true);
    await settle();
    expect(store.infoError).toBeNull();
    expect(store.info).not.toBeNull();
    expect(commands("edit_info")).toHaveLength(2);
  });

  it("forgets the file's state when the player shows another file, quietly", async () => {
    await editing((n) => n.answer("edit_info", info()).hold("edit_info"));
    mark(5, 10);
    const sent = native.calls.length;
    player.apply("path", OTHER);
    actions.followPlayerPath(OTHER);
    expect(pick(store, { active: false, path: null, info: null, markIn: null, ops: [], history: [] })).toBe(true);
    expect(native.calls.length).toBe(sent);
    expect(ui.osd?.text).not.toBe(Texts.editModeOff);

    // Back in edit mode on the new file: a late probe of it is applied, one of the old is not.
    await actions.setEditMode(true);
    expect(store.path).toBe(OTHER);
    native.settle("edit_info", info(OTHER, { duration: 33 }));
    await settle();
    expect(store.info?.duration).toBe(33);
  });

  it("drops a probe answer for a file the player no longer shows", async () => {
    setup((n) => n.hold("edit_info"));
    openFile();
    await actions.setEditMode(true);
    actions.followPlayerPath(OTHER);
    native.settle("edit_info", info());
    await settle();
    expect(store.info).toBeNull();
  });
});

describe("marks", () => {
  it.each([
    ["start, then end", [["in", 5], ["out", 10]], [5, 10]],
    ["end alone marks from the start of the file", [["out", 8]], [0, 8]],
    ["an end before the start moves the start to 0", [["in", 5], ["out", 3]], [0, 3]],
    ["a start after the end clears the end", [["out", 10], ["in", 12]], [12, null]],
    ["a start at the end's position clears the end", [["out", 10], ["in", 10]], [10, null]],
  ] as const)("%s", async (_name, presses, marks) => {
    await editing();
    for (const [which, seconds] of presses) {
      at(seconds);
      if (which === "in") actions.markStart();
      else actions.markEnd();
    }
    expect([store.markIn, store.markOut]).toEqual(marks);
  });

  it("says where each mark went", async () => {
    await editing();
    at(75.25);
    actions.markStart();
    expect(ui.osd).toEqual({ text: "Start 1:15.3", icon: "mark-in" });
    actions.markEnd();
    expect(ui.osd).toEqual({ text: "End 1:15.3", icon: "mark-out" });
  });

  it("marks nothing outside edit mode or without a position", async () => {
    setup();
    openFile();
    at(5);
    actions.markStart();
    expect(store.markIn).toBeNull();
    await actions.setEditMode(true);
    player.apply("time-pos", null);
    actions.markEnd();
    expect(store.markOut).toBeNull();
  });

  // Marks moved by the timeline stay within the file and at least 0.1 s apart.
  it.each([
    ["the start follows the pointer", [null, null], ["in", 12], [12, null]],
    ["the start stops 0.1 s before the end", [5, 10], ["in", 11], [9.9, 10]],
    ["the end stops 0.1 s after the start", [5, 10], ["out", 2], [5, 5.1]],
    ["the start stays in the file", [5, 10], ["in", -3], [0, 10]],
    ["the end stays in the file", [5, 10], ["out", 75], [5, 60]],
    ["a start that can't be 0.1 s before the end is not moved", [0, 0.05], ["in", -3], [0, 0.05]],
    ["an end that can't be 0.1 s after the start is not moved", [59.95, 59.97], ["out", 70], [59.95, 59.97]],
    ["a time that is no number moves nothing", [5, 10], ["out", Number.NaN], [5, 10]],
  ] as const)("%s", async (_name, [markIn, markOut], [which, t], expected) => {
    await editing();
    store.markIn = markIn;
    store.markOut = markOut;
    actions.moveMark(which, t);
    expect(store.markIn).toBeCloseTo(expected[0] ?? Number.NaN);
    if (expected[1] === null) expect(store.markOut).toBeNull();
    else expect(store.markOut).toBeCloseTo(expected[1]);
    // Marks moved 0.1 s apart still make a marked part.
    if (expected[1] !== null && expected[1] - (expected[0] ?? 0) >= 0.1 - 1e-9) expect(store.sel).not.toBeNull();
  });
});

describe("operations", () => {
  it("adds an operation for the marked part, clears the marks and says so", async () => {
    await editing();
    mark(10, 5, "keep");
    expect(store.ops).toEqual([{ type: "keep", from: 0, to: 5 }]);
    expect([store.markIn, store.markOut]).toEqual([null, null]);
    expect(ui.osd).toEqual({ text: OpOsdTexts.keep, icon: "scissors" });
    mark(20, 30, "mute");
    expect(ui.osd).toEqual({ text: OpOsdTexts.mute, icon: "mute" });
  });

  it.each([
    ["no marked part", (s: EditorStore) => { s.markIn = 5; s.markOut = 5.05; }, Texts.markFirst, "info", 6000],
    ["a raw stream", (s: EditorStore) => { s.info = info(FILM, { raw: true }); s.markIn = 5; s.markOut = 8; }, Texts.rawOnlyMp4, "info", 7000],
    ["nothing would be left", (s: EditorStore) => { s.markIn = 0; s.markOut = 59.95; }, Texts.nothingLeft, "error", 4000],
  ] as const)("refuses with %s", async (_name, prepare, text, kind, ms) => {
    await editing();
    prepare(store);
    actions.addOp("remove");
    expect(store.ops).toEqual([]);
    expect(store.history).toEqual([]);
    expect(ui.toast).toMatchObject({ text, kind });
    vi.advanceTimersByTime(ms - 1);
    expect(ui.toast).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(ui.toast).toBeNull();
  });

  it("mutes the whole file, which a remove may not take", async () => {
    await editing();
    mark(0, 60, "mute");
    expect(store.ops).toHaveLength(1);
    expect(store.muted).toEqual([[0, 60]]);
    expect(store.kept).toEqual([[0, 60]]);
  });

  it("keeps 50 earlier lists: the 51st change drops the oldest, and 50 undos go back", async () => {
    await editing();
    for (let i = 0; i < 51; i++) mark(i, i + 0.5, "mute");
    expect(store.history).toHaveLength(50);
    expect(store.history[0]).toHaveLength(1); // the empty list was dropped
    for (let i = 0; i < 50; i++) actions.undoOp();
    expect(store.ops).toHaveLength(1);
    expect(ui.osd).toEqual({ text: Texts.undone, icon: "undo" });
    actions.undoOp();
    expect(store.ops).toHaveLength(1);
    expect(ui.osd).toEqual({ text: Texts.nothingToUndo, icon: "undo" });
  });

  it("takes back one change or all, and undo brings them back", async () => {
    await editing();
    mark(5, 10);
    mark(20, 25, "mute");
    actions.removeOp(7);
    expect(store.ops).toHaveLength(2);
    actions.removeOp(0);
    expect(store.ops).toEqual([{ type: "mute", from: 20, to: 25 }]);
    actions.clearOps();
    expect(store.ops).toEqual([]);
    expect(ui.osd).toEqual({ text: Texts.allCleared, icon: "reset" });
    const before = store.history.length;
    actions.clearOps();
    expect(store.history.length).toBe(before);
    actions.undoOp();
    actions.undoOp();
    expect(store.ops).toHaveLength(2);
  });
});

describe("the plan", () => {
  it("asks once, 200 ms after a burst of changes, for the latest operations", async () => {
    await editing((n) => n.answer("edit_plan", plan([[0, 5, 0], [12, 60, 10]])));
    mark(5, 10);
    vi.advanceTimersByTime(150);
    mark(30, 31);
    expect(store.planning).toBe(true);
    expect(store.kept).toEqual([[0, 5], [10, 30], [31, 60]]);
    vi.advanceTimersByTime(199);
    expect(commands("edit_plan")).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(commands("edit_plan")).toEqual([
      { path: FILM, ops: [{ type: "remove", from: 5, to: 10 }, { type: "remove", from: 30, to: 31 }], soundOnly: false },
    ]);
    await settle();
    expect(store.planning).toBe(false);
    expect(store.kept).toEqual([[0, 5], [12, 60]]);
    expect(store.removed).toEqual([[5, 12]]);
  });

  it("plans mutes alone itself, as the whole file", async () => {
    await editing();
    mark(20, 25, "mute");
    vi.advanceTimersByTime(1000);
    expect(commands("edit_plan")).toEqual([]);
    expect(store.plan).toEqual({
      segments: [{ start: 0, end: 60, wanted: 0 }],
      mutes: [[20, 25]],
      duration: 60,
      outputDuration: 60,
      whole: true,
    });
    expect(store.planning).toBe(false);
  });

  it("asks nothing when a remove is undone within 200 ms", async () => {
    await editing();
    mark(5, 10);
    vi.advanceTimersByTime(100);
    actions.undoOp();
    vi.advanceTimersByTime(1000);
    expect(commands("edit_plan")).toEqual([]);
    expect(store.plan?.whole).toBe(true);
    expect(store.planning).toBe(false);
  });

  it("drops a late answer for an older operation list", async () => {
    await editing((n) => n.hold("edit_plan"));
    mark(5, 10);
    vi.advanceTimersByTime(200);
    mark(20, 30);
    vi.advanceTimersByTime(200);
    expect(commands("edit_plan")).toHaveLength(2);
    native.settle("edit_plan", plan([[0, 5, 0], [11, 60, 10]]));
    await settle();
    expect(store.plan).toBeNull();
    expect(store.planning).toBe(true);
    native.reject("edit_plan", "The parts left are too short to keep without re-encoding.");
    await settle();
    expect(store.planError).toBe("The parts left are too short to keep without re-encoding.");
    expect(store.planning).toBe(false);
  });

  it("drops an answer, or a failure, that comes after the player showed another file", async () => {
    for (const outcome of ["answer", "failure"] as const) {
      await editing((n) => n.hold("edit_plan"));
      mark(5, 10);
      vi.advanceTimersByTime(200);
      actions.followPlayerPath(OTHER);
      if (outcome === "answer") native.settle("edit_plan", plan([[0, 5, 0], [11, 60, 10]]));
      else native.reject("edit_plan", "Nothing would be left: every part is marked for removal.");
      await settle();
      expect(store.plan).toBeNull();
      expect(store.planError).toBeNull();
      expect(store.planning).toBe(false);
    }
  });

  it("keeps a plan failure's text until the next answer", async () => {
    await editing((n) =>
      n.fail("edit_plan", "could not start the editing tool: denied").answer("edit_plan", plan([[0, 5, 0], [10, 60, 10]])),
    );
    mark(5, 10);
    await vi.advanceTimersByTimeAsync(200);
    expect(store.planError).toBe("could not start the editing tool: denied");
    mark(20, 30);
    expect(store.planError).toBe("could not start the editing tool: denied");
    await vi.advanceTimersByTimeAsync(200);
    expect(store.planError).toBeNull();
  });

  it("has no plan for a raw stream", async () => {
    await editing((n) => n.answer("edit_info", info(FILM, { raw: true, duration: 0 })));
    actions.requestPlan();
    expect(store.plan).toBeNull();
    vi.advanceTimersByTime(1000);
    expect(commands("edit_plan")).toEqual([]);
  });
});

describe("the preview while playing", () => {
  it("has the native side skip the removed parts while the switch is on, told once per change", async () => {
    await editing();
    const skips = () => commands("edit_preview_skips");
    actions.previewTick(1);
    expect(skips()).toEqual([]);
    mark(5, 10);
    actions.previewTick(2);
    actions.previewTick(2.1);
    expect(skips()).toEqual([{ path: FILM, parts: [[5, 10]], muted: [] }]);
    // The native plan moves the cut to the key frame at 12 s.
    native.answer("edit_plan", plan([[0, 5, 0], [12, 60, 10]]));
    vi.advanceTimersByTime(1000);
    await settle();
    actions.previewTick(2.2);
    expect(skips().at(-1)).toEqual({ path: FILM, parts: [[5, 12]], muted: [] });
    store.preview = false;
    actions.previewTick(2.3);
    expect(skips().at(-1)).toEqual({ path: FILM, parts: [], muted: [] });
    store.preview = true;
    actions.previewTick(2.4);
    await actions.setEditMode(false);
    actions.previewTick(2.5);
    expect(skips().map((args) => args.parts)).toEqual([[[5, 10]], [[5, 12]], [], [[5, 12]], []]);
  });

  it("tells the parts again after a send failed", async () => {
    await editing((n) => n.fail("edit_preview_skips", "state not managed"));
    mark(5, 10);
    actions.previewTick(2);
    await settle();
    actions.previewTick(2.1);
    expect(commands("edit_preview_skips")).toHaveLength(2);
    actions.previewTick(2.2);
    expect(commands("edit_preview_skips")).toHaveLength(2);
  });

  it("has the native side silence the muted stretches, beside the removed parts, never by the position", async () => {
    await editing();
    mark(20, 30, "mute");
    const skips = () => commands("edit_preview_skips");
    actions.previewTick(19);
    actions.previewTick(25);
    actions.previewTick(30);
    // Told once; the page sends no mute of its own as the position moves.
    expect(skips()).toEqual([{ path: FILM, parts: [], muted: [[20, 30]] }]);
    mark(40, 45);
    actions.previewTick(31);
    expect(skips().at(-1)).toEqual({ path: FILM, parts: [[40, 45]], muted: [[20, 30]] });
    store.preview = false;
    actions.previewTick(25);
    expect(skips().at(-1)).toEqual({ path: FILM, parts: [], muted: [] });
    store.preview = true;
    actions.previewTick(25);
    await actions.setEditMode(false);
    actions.previewTick(25);
    expect(skips().map((args) => args.muted)).toEqual([[[20, 30]], [[20, 30]], [], [[20, 30]], []]);
  });
});

describe("the save dialog's tabs", () => {
  it("open on the asked tab, with the file type to preselect when one is given", async () => {
    await editing();
    actions.openSaveTab("gif");
    expect(store.panel).toBe("gif");
    actions.openSaveTab("video", "mp4");
    expect([store.panel, store.wantFormat]).toEqual(["video", "mp4"]);
    actions.openSaveTab("split", null);
    expect(store.wantFormat).toBeNull();
  });
});
