// The save dialog against a fake native side: the shared request cases (the native reader's
// tests read the same requests), what blocks saving and how the footer says it, the tabs
// of each kind of file, the per-file choices, the predicted names and types, and the join
// check with its late answers.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { EditOp, MediaInfo, StreamInfo } from "../src/bridge/records";
import { editor } from "../src/editor";
import SaveDialog from "../src/editor/save/SaveDialog.svelte";
import type { ExportTab } from "../src/editor/store.svelte";
import { player } from "../src/stores";
import sharedCases from "../../tests/fixtures/export-requests.json";
import { squeeze, text, texts } from "./support/dom";
import { resetPageEditor } from "./support/editor-store";
import { resetStores } from "./support/page-stores";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";
import { VIDEO_STREAM } from "./support/media-info";

type Step =
  | { click: string; index?: number }
  | { at: number }
  | { fill: string; value: string }
  | { pick: string[] };

interface RequestCase {
  name: string;
  tab: ExportTab;
  ops?: EditOp[];
  marks?: [number, number];
  file?: Partial<MediaInfo>;
  steps: Step[];
  request: Record<string, unknown>;
}

const fixture = sharedCases as unknown as { file: MediaInfo; cases: RequestCase[] };

let native: FakeNative;
let component: ReturnType<typeof mount> | null = null;
let closed: number;

interface Opening {
  ops?: EditOp[];
  marks?: [number, number] | null;
  /** The player's tracks; by default one per stream of the probe. */
  tracks?: { type: string }[];
}

const trackType = (stream: StreamInfo) => (stream.kind === "subtitle" ? "sub" : stream.kind);

/** Opens the dialog on a tab for a file the player shows and the editor has probed. */
function openDialog(file: MediaInfo, tab: ExportTab, { ops = [], marks = null, tracks }: Opening = {}) {
  const videoStream = file.streams.find((stream) => stream.kind === "video");
  for (const [name, value] of Object.entries({
    path: file.path, "idle-active": false, duration: file.duration, "time-pos": 0,
    "track-list": tracks ?? file.streams.map((stream, i) => ({ id: i + 1, type: trackType(stream) })),
    width: videoStream?.width ?? null,
  })) {
    player.apply(name, value);
  }
  editor.path = file.path;
  editor.info = file;
  editor.ops = ops;
  editor.markIn = marks?.[0] ?? null;
  editor.markOut = marks?.[1] ?? null;
  editor.active = true;
  editor.panel = tab;
  component = mount(SaveDialog, { target: document.body, props: { onclose: () => (closed += 1) } });
  flushSync();
}


function nameOf(element: HTMLElement): string {
  const label = element.getAttribute("aria-label");
  if (label) return label;
  if (element instanceof HTMLInputElement) return squeeze(element.closest("label")?.textContent);
  return squeeze(element.textContent);
}

function named(name: string): HTMLElement[] {
  return [...document.querySelectorAll<HTMLElement>("[role=dialog] button, [role=dialog] input")].filter(
    (element) => nameOf(element) === name,
  );
}

function only(name: string, index = 0): HTMLElement {
  const found = named(name);
  if (found.length <= index) throw new Error(`nothing named "${name}" (${found.length} found)`);
  return found[index];
}

/** What the next file dialog answers. */
let nextPick: string[] | null = null;

async function take(step: Step) {
  if ("pick" in step) nextPick = step.pick;
  else if ("at" in step) player.apply("time-pos", step.at);
  else if ("fill" in step) {
    const input = only(step.fill) as HTMLInputElement;
    input.value = step.value;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  } else {
    if (nextPick !== null) native.hold("shell:dialog_open");
    only(step.click, step.index).click();
    if (nextPick !== null) {
      await settle();
      native.settle("shell:dialog_open", nextPick);
      nextPick = null;
    }
  }
  flushSync();
  await settle();
  flushSync();
}

const primary = () => document.querySelector<HTMLButtonElement>(".save-dialog .primary")!;
const blocking = () => document.querySelector(".save-dialog .blocking");

async function save() {
  expect(primary().disabled).toBe(false);
  primary().click();
  await settle();
  flushSync();
  return native.callsOf("edit_export").map((call) => call.args.request);
}

const film = (over: Partial<MediaInfo> = {}): MediaInfo => ({ ...fixture.file, ...over });

beforeEach(() => {
  resetPageEditor();
  native = installFakeNative(new FakeNative());
  resetStores();
  nextPick = null;
  closed = 0;
});
afterEach(() => {
  if (component) unmount(component);
  component = null;
});

describe("the requests of the shared cases", () => {
  it("has cases", () => expect(fixture.cases.length).toBeGreaterThan(0));

  it.each(fixture.cases.map((c) => [c.name, c] as const))("%s", async (_name, c) => {
    openDialog(film(c.file), c.tab, { ops: c.ops, marks: c.marks });
    for (const step of c.steps) await take(step);
    const sent = await save();
    expect(sent).toHaveLength(1);
    // Keys, their order and every value, as the native reader's test reads them.
    expect(JSON.stringify(sent[0])).toBe(JSON.stringify(c.request));
    expect(editor.panel).toBeNull();
  });
});

describe("what blocks saving", () => {
  const cut: EditOp[] = [{ type: "remove", from: 5, to: 10 }];
  const withoutProbe = (infoError: string | null) => () => {
    openDialog(film(), "video", { ops: cut });
    editor.info = null;
    editor.infoError = infoError;
  };

  // The footer names the reason once the file is probed; the body says why it isn't.
  it.each([
    ["the probe still reading", withoutProbe(null), [], "Reading the file…", false],
    ["the probe's failure", withoutProbe("File not found: /x"), [], "File not found: /x", false],
    ["no change to the video", () => openDialog(film(), "video"), [], "Nothing changed yet: mark parts to remove, keep or mute, or choose other options below.", true],
    ["the plan's failure", () => { openDialog(film(), "video", { ops: cut }); editor.planError = "The parts left are too short to keep without re-encoding."; }, [], "The parts left are too short to keep without re-encoding.", true],
    ["a video without sound, saving its sound", () => openDialog(film({ streams: [VIDEO_STREAM] }), "audio"), [], "This file has no sound.", true],
    ["parts under 10 seconds", () => openDialog(film(), "split"), [{ fill: "Minutes per part", value: "0.1" }], "Parts must be at least 10 seconds long.", true],
    ["an empty minutes field", () => openDialog(film(), "split"), [{ fill: "Minutes per part", value: "" }], "Parts must be at least 10 seconds long.", true],
    ["parts longer than the video", () => openDialog(film(), "split"), [{ fill: "Minutes per part", value: "1" }], "The video is shorter than one part: choose fewer minutes.", true],
    ["more than 500 parts", () => openDialog(film({ duration: 20000 }), "split"), [{ fill: "Minutes per part", value: "0.5" }], "That would make more than 500 parts.", true],
    ["no split point", () => openDialog(film(), "split"), [{ click: "At chosen points" }], "Add at least one split point (not in the first or last second).", true],
    ["a split point in the last second only", () => openDialog(film(), "split"), [{ click: "At chosen points" }, { at: 59.5 }, { click: "Split at the current position (0:59.5)" }], "Add at least one split point (not in the first or last second).", true],
    ["nothing to join", () => openDialog(film(), "join"), [], "Add at least one more video to join.", true],
    ["a GIF without a marked part", () => openDialog(film(), "gif"), [], "Mark the start and end of the part first (I and O).", true],
    ["a GIF of a file the player shows no picture of", () => openDialog(film(), "gif", { marks: [1, 3], tracks: [{ type: "audio" }] }), [], "This file has no picture.", true],
    ["a GIF of 30.1 s", () => openDialog(film(), "gif", { marks: [10, 40.1] }), [], "A GIF can be at most 30 seconds long; mark a shorter part.", true],
    ["a clip of 300.5 s", () => openDialog(film({ duration: 600 }), "clip", { marks: [0, 300.5] }), [], "A clip can be at most 300 seconds long; mark a shorter part.", true],
  ] as [string, () => void, Step[], string, boolean][])("shows %s", async (_name, open, steps, message, inFooter) => {
    open();
    for (const step of steps) await take(step);
    flushSync();
    expect(primary().disabled).toBe(true);
    expect(primary().getAttribute("aria-label")).toBe(message);
    expect(blocking() === null ? null : squeeze(blocking()!.textContent)).toBe(inFooter ? message : null);
    if (!inFooter) expect(text(".save-dialog .note")).toBe(message);
  });

  it.each([
    ["a GIF of 30.0 s", "gif", [10, 40]],
    ["a clip of 300 s", "clip", [0, 300]],
  ] as const)("allows %s", (_name, tab, marks) => {
    openDialog(film({ duration: 600 }), tab, { marks: [...marks] });
    expect(primary().disabled).toBe(false);
    expect(blocking()).toBeNull();
    expect(primary().getAttribute("aria-label")).toBe(`${tab === "gif" ? "Make GIF" : "Make clip"} as a new file`);
  });

  it("while another save runs, says so and starts nothing", async () => {
    editor.job = { kind: "audio", progress: 0.3, cancelling: true };
    openDialog(film(), "video", { ops: cut });
    expect(primary().disabled).toBe(true);
    expect(primary().getAttribute("aria-label")).toBe("Another save is still running");
    expect(blocking()).toBeNull();
    primary().click();
    await settle();
    expect(native.callsOf("edit_export")).toEqual([]);
  });
});

describe("the tabs", () => {
  const tabs = () => texts(".save-tabs [role=tab]");
  const offTabs = () => [...document.querySelectorAll<HTMLButtonElement>(".save-tabs [role=tab]")].filter((tab) => tab.disabled).map((tab) => squeeze(tab.textContent));
  const title = () => text("[role=dialog] h2");
  const sound: MediaInfo = film({ path: "/home/ann/Music/talk.m4a", streams: [fixture.file.streams[1]] });

  it.each([
    ["a video", () => openDialog(film(), "clip"), "Make a clip", ["Video", "Sound only", "Split", "Join", "GIF", "Clip"], [], "Clip"],
    ["a video the player shows no picture of", () => openDialog(film(), "split", { tracks: [{ type: "audio" }] }), "Split into parts", ["Video", "Sound only", "Split", "Join", "GIF", "Clip"], ["GIF", "Clip"], "Split"],
    ["a sound file asked for its video", () => openDialog(sound, "video"), "Save sound", ["Sound only", "Split", "Join"], [], "Sound only"],
    ["a sound file asked for a GIF", () => openDialog(sound, "gif"), "Save sound", ["Sound only", "Split", "Join"], [], "Sound only"],
    ["a sound file on its join tab", () => openDialog(sound, "join"), "Join videos", ["Sound only", "Split", "Join"], [], "Join"],
  ] as const)("of %s", (_name, open, heading, shown, off, selected) => {
    open();
    expect(title()).toBe(heading);
    expect(tabs()).toEqual(shown);
    expect(offTabs()).toEqual(off);
    expect(texts(".save-tabs [role=tab][aria-selected=true]")).toEqual([selected]);
  });

  it("of a raw stream are left out: the dialog saves it as MP4", () => {
    openDialog(film({ path: "/v/cam.h265", raw: true, streams: [VIDEO_STREAM] }), "video");
    expect(title()).toBe("Save as MP4");
    expect(tabs()).toEqual([]);
    expect(text(".save-dialog .content")).toBe(
      "This is a raw video stream (cam.h265). Saving it as MP4 copies the picture as it is (no re-encoding, no quality loss). The MP4 then skips exactly, plays everywhere, and can be edited.",
    );
    expect(squeeze(primary().textContent)).toBe("Save as MP4");
    expect(primary().getAttribute("aria-label")).toBe("Save video as a new file");
  });

  it("switch the dialog's kind and keep the choices made on another tab", async () => {
    openDialog(film(), "video");
    await take({ click: "90° right" });
    await take({ click: "Split" });
    expect(editor.panel).toBe("split");
    expect(text("[role=dialog] h2")).toBe("Split into parts");
    expect(text(".save-dialog .where")).toBe("Parts are saved next to the original as a new file. The original is never changed.");
    await take({ click: "Video" });
    expect(only("90° right").getAttribute("aria-checked")).toBe("true");
  });

  it("close the dialog by Cancel and by the frame", () => {
    openDialog(film(), "video");
    only("Cancel").click();
    document.querySelector<HTMLButtonElement>('[role=dialog] header button[aria-label="Close (Esc)"]')!.click();
    expect(closed).toBe(2);
  });
});

describe("the choices of a file", () => {
  const checked = (name: string) => (only(name) as HTMLInputElement).checked ?? only(name).getAttribute("aria-checked") === "true";
  const chosen = (group: string) => texts(`.save-dialog [role=radiogroup][aria-label="${group}"] [aria-checked=true]`);

  it("are set once the probe is in, with the file type the dialog was opened for", () => {
    openDialog(film(), "video");
    unmount(component!);
    editor.info = null;
    editor.wantFormat = "mp4";
    component = mount(SaveDialog, { target: document.body, props: { onclose: () => {} } });
    flushSync();
    expect(text(".save-dialog .note")).toBe("Reading the file…");
    expect(editor.wantFormat).toBe("mp4");
    editor.info = film();
    flushSync();
    expect(chosen("File type")).toEqual(["MP4"]);
    expect(editor.wantFormat).toBeNull();
    expect([checked("English · AAC · stereo"), checked("Commentary · English · Dolby Digital · 6 ch"), checked("English · SRT")]).toEqual([true, true, true]);
    // The next opening starts afresh.
    unmount(component!);
    component = mount(SaveDialog, { target: document.body, props: { onclose: () => {} } });
    flushSync();
    expect(chosen("File type")).toEqual(["Same (.mkv)"]);
  });

  it.each([
    ["a wide video", { width: 1920, height: 1080, rotationCw: 0 }, ["320 px", "480 px", "640 px", "800 px"], "480 px", ["480 px", "720 px", "1280 px", "1920 px"], "720 px"],
    ["a small video", { width: 400, height: 300, rotationCw: 0 }, ["320 px", "400 px"], "320 px", ["400 px"], "400 px"],
    ["a video stored turned a quarter", { width: 1920, height: 1080, rotationCw: 90 }, ["320 px", "480 px", "640 px", "800 px"], "480 px", ["480 px", "720 px", "1080 px"], "720 px"],
    ["a video of 600 pixels", { width: 600, height: 400, rotationCw: 0 }, ["320 px", "480 px", "600 px"], "480 px", ["480 px", "600 px"], "600 px"],
  ] as const)("offer the widths of %s", async (_name, picture, gifWidths, gifWidth, clipWidths, clipWidth) => {
    openDialog(film({ streams: [{ ...VIDEO_STREAM, ...picture }] }), "gif", { marks: [1, 2] });
    expect(texts('[role=radiogroup][aria-label="Width"] button')).toEqual(gifWidths);
    expect(chosen("Width")).toEqual([gifWidth]);
    await take({ click: "Clip" });
    expect(texts('[role=radiogroup][aria-label="Width"] button')).toEqual(clipWidths);
    expect(chosen("Width")).toEqual([clipWidth]);
  });

  it("keep at most ten added subtitle files, those added first", async () => {
    openDialog(film(), "video");
    const files = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `/s/${from + i}.srt`);
    await take({ pick: files(1, 2) });
    await take({ click: "Add a subtitle file as a track…" });
    await take({ pick: [...files(2, 13)] });
    await take({ click: "Add a subtitle file as a track…" });
    expect(texts(".save-dialog .file-row .name")).toEqual(files(1, 10).map((path) => path.slice(3)));
    await take({ click: "Don't add this subtitle file", index: 0 });
    expect(texts(".save-dialog .file-row .name")[0]).toBe("2.srt");
    expect(texts(".save-dialog .file-row")[0]).toBe("2.srt added");
  });

  it("say when no sound track is left, and keep all again once all are ticked", async () => {
    openDialog(film(), "video", { ops: [{ type: "remove", from: 1, to: 2 }] });
    await take({ click: "English · AAC · stereo" });
    await take({ click: "Commentary · English · Dolby Digital · 6 ch" });
    expect(text(".save-dialog .hint")).toBe("No sound: the video will be silent.");
    await take({ click: "English · AAC · stereo" });
    await take({ click: "Commentary · English · Dolby Digital · 6 ch" });
    expect(texts(".save-dialog .hint")).not.toContain("No sound: the video will be silent.");
    expect((await save())[0]).toMatchObject({ audio: null, subs: null });
  });
});

describe("what the tabs say will be made", () => {
  const muted: EditOp[] = [{ type: "remove", from: 30, to: 35 }, { type: "mute", from: 1, to: 2 }, { type: "mute", from: 4, to: 5 }];

  it.each([
    ["the edited length with its muted parts", muted, null, "0:55.0 long (from 1:00.0), with 2 muted parts."],
    ["one muted part", [{ type: "mute", from: 1, to: 2 }], null, "1:00.0 long (from 1:00.0), with 1 muted part."],
    ["the plan's length", [{ type: "remove", from: 30, to: 35 }], { segments: [{ start: 0, end: 30, wanted: 0 }, { start: 36, end: 60, wanted: 35 }], mutes: [], duration: 60, outputDuration: 54, whole: false }, "0:54.0 long (from 1:00.0)."],
    ["the whole video", [], null, "The whole video (1:00.0)."],
  ] as const)("the video tab: %s", (_name, ops, plan, summary) => {
    openDialog(film(), "video", { ops: [...ops] });
    editor.plan = plan ? structuredClone(plan) as never : null;
    flushSync();
    expect(text(".save-dialog .summary")).toBe(summary);
  });

  it("the video tab: the plan's notes (a cut point it moved), and the plan still being found", () => {
    openDialog(film(), "video", { ops: [{ type: "remove", from: 30, to: 35 }] });
    editor.planning = true;
    flushSync();
    expect(text(".save-dialog .summary")).toBe("0:55.0 long (from 1:00.0). Finding the cut points…");
    editor.planning = false;
    editor.plan = {
      segments: [{ start: 0, end: 30, wanted: 0 }, { start: 36, end: 60, wanted: 35 }],
      mutes: [],
      duration: 60,
      outputDuration: 54,
      whole: false,
      notes: ["The part from 0:35.0 starts at 0:36.0: 1.0 s more is removed (the nearest key frame)."],
    };
    flushSync();
    expect(text(".save-dialog .notice")).toBe(
      "Fast cuts can only start at key frames (whole pictures in the video), so: The part from 0:35.0 starts at 0:36.0: 1.0 s more is removed (the nearest key frame).",
    );
  });

  it.each([
    ["an MKV kept as it is", "/v/film.mkv", [], true],
    ["an MKV saved as MP4", "/v/film.mkv", [{ click: "MP4" }], false],
    ["an MP4 kept as it is", "/v/film.mp4", [], false],
    ["an MP4 saved as MKV", "/v/film.mp4", [{ click: "MKV" }], true],
  ] as const)("the video tab: a quarter turn of %s says whether it becomes MP4", async (_name, path, steps, note) => {
    openDialog(film({ path }), "video");
    for (const step of [{ click: "90° left" }, ...steps]) await take(step);
    const hint = texts(".save-dialog .hint").find((line) => line.startsWith("Fixes videos"));
    expect(hint).toBe(`Fixes videos that play sideways or upside down, without re-encoding.${note ? " Rotation is stored in MP4 files, so this will be saved as MP4." : ""}`);
  });

  it("the video tab: the file type of the original and what muted parts cost", () => {
    openDialog(film({ path: "/v/cam.h264" }), "video", { ops: muted });
    expect(texts('[role=radiogroup][aria-label="File type"] button')).toEqual(["Same (.mp4)", "MP4", "MKV"]);
    expect(only("Same (.mp4)")).toBeTruthy();
    expect(texts(".save-dialog .hint").at(-1)).toBe(
      "Changing the type copies the picture and sound as they are (no re-encoding); muted parts re-encode only the sound.",
    );
  });

  it.each([
    ["no changes", [], "Saves the sound as it is (no re-encoding).", "Saved as .m4a."],
    ["cuts and mutes", muted, "Saves the sound as it is (no re-encoding), with your removed and kept parts applied (these cuts are exact); muted parts re-encode the sound.", "Saved as .m4a, 0:55.0 long."],
  ] as const)("the sound-only tab with %s", (_name, ops, lead, summary) => {
    openDialog(film(), "audio", { ops: [...ops] });
    expect(text(".save-dialog .lead")).toBe(lead);
    expect(text(".save-dialog .summary")).toBe(summary);
  });

  it("the sound-only tab: the chosen track's file type", async () => {
    openDialog(film(), "audio");
    expect(texts(".save-dialog .check")).toEqual(["English · AAC · stereo", "Commentary · English · Dolby Digital · 6 ch"]);
    await take({ click: "Commentary · English · Dolby Digital · 6 ch" });
    expect(text(".save-dialog .summary")).toBe("Saved as .ac3.");
  });

  it.each([
    ["film.mkv", "/home/ann/Videos/film.mkv", "film"],
    ["a name with two dots", "/v/a.b.mp4", "a.b"],
    ["a name whose only dot starts it", "/v/.mkv", ".mkv"],
    ["a name without a dot", "/v/recording", "recording"],
  ])("the split tab names the parts after %s", async (_name, path, stem) => {
    openDialog(film({ path }), "split");
    await take({ fill: "Minutes per part", value: "0.5" });
    expect(text(".save-dialog .summary")).toBe(`Makes 2 parts, named "${stem} (part 1)", "(part 2)"…`);
  });

  it("the split tab: chosen points, removed again, and the warning about the changes", async () => {
    openDialog(film(), "split", { ops: [{ type: "mute", from: 1, to: 2 }] });
    expect(text(".save-dialog .notice")).toMatch(/^Splits the original file as it is/);
    for (const step of [{ click: "At chosen points" }, { at: 30 }, { click: "Split at the current position (0:30.0)" }, { at: 10 }, { click: "Split at the current position (0:10.0)" }, { at: 10.5 }, { click: "Split at the current position (0:10.5)" }]) {
      await take(step as Step);
    }
    expect(texts(".save-dialog .file-row")).toEqual(["Split at 0:10.0", "Split at 0:30.0"]);
    expect(text(".save-dialog .summary")).toBe('Makes 3 parts, named "film (part 1)", "(part 2)"…');
    await take({ click: "Remove this split point", index: 0 });
    expect(texts(".save-dialog .file-row")).toEqual(["Split at 0:30.0"]);
    expect((await save())[0]).toMatchObject({ splitAt: [30], splitEvery: null });
  });
});

describe("the split tab's plan", () => {
  const planOf = (parts: [number, number][], notes: string[]) => ({
    segments: parts.map(([start, end]) => ({ start, end, wanted: start })),
    mutes: [],
    duration: 60,
    outputDuration: 60,
    whole: false,
    notes,
  });
  const shared = "Some split points have no key frame between them where a part can start, so there are fewer parts.";
  const asked = () => native.callsOf("edit_split_plan").map((call) => (call.args.request as { splitAt: number[] }).splitAt);
  const shown = () => texts(".save-dialog .plan-notes li");

  it("is asked at each change of the points, and the latest answer's notes and parts are shown", async () => {
    native.hold("edit_split_plan");
    openDialog(film(), "split");
    // Parts longer than the video: nothing to plan.
    expect(asked()).toEqual([]);
    for (const step of [{ click: "At chosen points" }, { at: 30 }, { click: "Split at the current position (0:30.0)" }, { at: 31.5 }, { click: "Split at the current position (0:31.5)" }]) {
      await take(step as Step);
    }
    expect(asked()).toEqual([[30], [30, 31.5]]);
    expect(native.callsOf("edit_split_plan")[1].args.request).toMatchObject({ path: fixture.file.path, kind: "split", splitEvery: null });
    // The older answer comes late and is dropped.
    native.settle("edit_split_plan", planOf([[0, 30], [30, 60]], ["an older note"]));
    await take({ at: 0 });
    expect(shown()).toEqual([]);
    native.settle("edit_split_plan", planOf([[0, 32], [32, 60]], [shared]));
    await take({ at: 0 });
    expect(shown()).toEqual([shared]);
    expect(text(".save-dialog .plan-notes")).toMatch(/^Parts are copied without re-encoding, so:/);
    expect(text(".save-dialog .summary")).toBe('Makes 2 parts, named "film (part 1)", "(part 2)"…');
    // A point removed asks again; a refusal is shown instead of the notes.
    await take({ click: "Remove this split point", index: 1 });
    expect(asked()).toEqual([[30], [30, 31.5], [30]]);
    native.reject("edit_split_plan", "This file's data ends at 0:20.0, so no split point lies in what it holds.");
    await take({ at: 0 });
    expect(shown()).toEqual([]);
    expect(texts(".save-dialog .bad")).toEqual(["This file's data ends at 0:20.0, so no split point lies in what it holds."]);
  });
});

describe("the join tab", () => {
  const B = "/home/ann/Videos/Holiday/b.mkv";
  const C = "/home/ann/Videos/Holiday/c.mkv";
  const checkLine = () => texts(".save-dialog .content p").find((line) => /^(Checking|These)/.test(line));

  async function withList(...paths: string[]) {
    await take({ pick: paths });
    await take({ click: "Add videos…" });
  }

  it("checks the list with the open file first, and saves once it can be joined", async () => {
    native.hold("edit_join_check");
    openDialog(film(), "join");
    await withList(fixture.file.path, B, B, C);
    expect(texts(".save-dialog .join-list li .name")).toEqual(["film.mkv", "b.mkv", "c.mkv"]);
    expect(native.callsOf("edit_join_check").map((call) => call.args.paths)).toEqual([[fixture.file.path, B, C]]);
    expect(checkLine()).toBe("Checking the videos…");
    expect(squeeze(blocking()?.textContent)).toBe("Checking the videos…");
    expect(primary().disabled).toBe(true);
    native.settle("edit_join_check", null);
    await settle();
    flushSync();
    expect(checkLine()).toBe("These videos can be joined.");
    expect(blocking()).toBeNull();
    expect(primary().disabled).toBe(false);
  });

  it.each([
    ["the check's reason", (n: FakeNative) => n.answer("edit_join_check", "b.mkv has another picture size (1920×1080, not 1280×720)."), "b.mkv has another picture size (1920×1080, not 1280×720)."],
    ["a failed check's text", (n: FakeNative) => n.fail("edit_join_check", "File not found: /home/ann/Videos/Holiday/b.mkv"), "File not found: /home/ann/Videos/Holiday/b.mkv"],
  ])("refuses a list that can't be joined by copying with %s, and an empty footer line", async (_name, answer, reason) => {
    answer(native);
    openDialog(film(), "join");
    await withList(B);
    expect(text(".save-dialog .bad")).toBe(`These can't be joined without re-encoding: ${reason}`);
    expect(squeeze(blocking()?.textContent)).toBe("");
    expect(primary().disabled).toBe(true);
  });

  it("drops the answer of a check that a newer list superseded", async () => {
    native.hold("edit_join_check").hold("edit_join_check");
    openDialog(film(), "join");
    await withList(B);
    await withList(C);
    native.settle("edit_join_check", "too late");
    await settle();
    flushSync();
    expect(checkLine()).toBe("Checking the videos…");
    native.settle("edit_join_check", null);
    await settle();
    flushSync();
    expect(checkLine()).toBe("These videos can be joined.");
  });

  it("moves and removes entries; an empty list checks nothing and asks for more", async () => {
    openDialog(film(), "join");
    await withList(B, C);
    const buttons = (name: string) => named(name).map((button) => (button as HTMLButtonElement).disabled);
    expect([buttons("Move up"), buttons("Move down")]).toEqual([[true, false], [false, true]]);
    await take({ click: "Move down", index: 0 });
    expect(texts(".save-dialog .join-list li .name")).toEqual(["film.mkv", "c.mkv", "b.mkv"]);
    const checks = native.callsOf("edit_join_check").length;
    await take({ click: "Remove from the list", index: 0 });
    await take({ click: "Remove from the list", index: 0 });
    expect(native.callsOf("edit_join_check")).toHaveLength(checks + 1);
    expect(checkLine()).toBeUndefined();
    expect(squeeze(blocking()?.textContent)).toBe("Add at least one more video to join.");
  });

  it("of a sound file speaks of recordings", async () => {
    native.hold("edit_join_check");
    openDialog(film({ path: "/m/talk.m4a", streams: [fixture.file.streams[1]] }), "join");
    await take({ pick: ["/m/more.m4a"] });
    await take({ click: "Add recordings…" });
    expect(text(".save-dialog .join-list li")).toBe("talk.m4a (this file)");
    expect(checkLine()).toBe("Checking the files…");
    expect(squeeze(blocking()?.textContent)).toBe("Checking the videos…");
    expect(texts(".save-dialog .hint")).not.toContain("The picture and sound are joined; subtitles are left out.");
  });
});
