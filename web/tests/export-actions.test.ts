// Starting and cancelling the export against a fake native side, the job as the page follows
// it through the "player://edit" events, the toasts of its outcome with their actions, and
// the save dialog's file pickers.
import { beforeEach, describe, expect, it } from "vitest";
import type { Messages } from "../src/actions/messages";
import { Api } from "../src/bridge/api";
import type { EditEvent, ExportKind, ExportRequest } from "../src/bridge/records";
import { Shell } from "../src/bridge/shell";
import { createExportActions, doneText, SoundExtensions } from "../src/editor/export-actions";
import { EditorStore } from "../src/editor/store.svelte";
import { videoExtensionList } from "../src/format";
import { PlayerMirror, UiState } from "../src/stores";
import type { ToastAction } from "../src/stores/ui.svelte";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";
import { mediaInfo, SOUND_STREAM } from "./support/media-info";

interface ShownToast {
  text: string;
  kind: string;
  ms: number;
  actions: ToastAction[];
}

let native: FakeNative;
let store: EditorStore;
let toasts: ShownToast[];
let opened: string[];
let actions: ReturnType<typeof createExportActions>;

function request(kind: ExportKind = "video"): ExportRequest {
  return {
    path: "/v/film.mkv", kind, ops: [], audio: null, subs: null, addSubs: [], format: "mp4", rotate: 0,
    audioStream: null, splitAt: [], splitEvery: null, join: [], clip: null,
  };
}

const running = (progress: number | null, kind: ExportKind = "video"): EditEvent => ({ state: "running", kind, progress });

beforeEach(() => {
  native = installFakeNative(new FakeNative());
  const ui = new UiState();
  store = new EditorStore(new PlayerMirror(ui), ui);
  toasts = [];
  opened = [];
  const messages: Pick<Messages, "showToast"> = {
    showToast: (text, kind = "info", ms = 0, ...list) => void toasts.push({ text, kind, ms, actions: list }),
  };
  actions = createExportActions({
    store,
    api: Api,
    shell: Shell,
    messages,
    openPath: async (path) => void opened.push(path),
  });
});

const lastToast = () => toasts.at(-1);
const exports = () => native.callsOf("edit_export").map((call) => call.args.request as ExportRequest);

describe("starting an export", () => {
  it("shows the job at once, sends the request and closes the dialog once the job started", async () => {
    native.hold("edit_export");
    store.panel = "video";
    const started = actions.startExport(request());
    expect(store.job).toEqual({ kind: "video", progress: 0, cancelling: false });
    expect(exports()).toEqual([request()]);
    expect(store.panel).toBe("video");
    native.settle("edit_export", null);
    await started;
    expect(store.panel).toBeNull();
    expect(store.job).not.toBeNull();
  });

  it("takes a refusal back: no job, the dialog stays, the native text as an error toast", async () => {
    native.fail("edit_export", "Another save is still running. Wait for it, or cancel it.");
    store.panel = "gif";
    await actions.startExport(request("gif"));
    expect(store.job).toBeNull();
    expect(store.panel).toBe("gif");
    expect(lastToast()).toMatchObject({ text: "Another save is still running. Wait for it, or cancel it.", kind: "error", ms: 7000 });
  });

  it("starts nothing while a job is shown, also one the page did not start", async () => {
    actions.onEditEvent(running(0.2, "split"));
    await actions.startExport(request());
    expect(exports()).toEqual([]);
    expect(store.job).toEqual({ kind: "split", progress: 0.2, cancelling: false });
  });

  // The events name no job: a cancelled job's final event would end the next job's view if
  // the next job could start before it. So nothing starts until that event has come.
  it("after a cancel, starts the next export only once the cancelled job's final event has come", async () => {
    await actions.startExport(request());
    actions.onEditEvent(running(0.4));
    await actions.cancelExport();
    expect(native.callsOf("edit_cancel")).toHaveLength(1);
    await actions.startExport(request("audio"));
    expect(exports()).toHaveLength(1);
    expect(store.job).toEqual({ kind: "video", progress: 0.4, cancelling: true });

    actions.onEditEvent({ state: "cancelled", kind: "video", progress: 0 });
    expect(store.job).toBeNull();
    await actions.startExport(request("audio"));
    expect(exports().map((r) => r.kind)).toEqual(["video", "audio"]);
    expect(store.job).toEqual({ kind: "audio", progress: 0, cancelling: false });
  });
});

describe("cancelling", () => {
  it("asks once and shows the job as cancelling until its final event", async () => {
    await actions.cancelExport();
    expect(native.callsOf("edit_cancel")).toHaveLength(0);
    actions.onEditEvent(running(-1, "clip"));
    await actions.cancelExport();
    await actions.cancelExport();
    expect(native.callsOf("edit_cancel")).toHaveLength(1);
    expect(store.job?.cancelling).toBe(true);
    actions.onEditEvent(running(0.5, "clip"));
    expect(store.job).toEqual({ kind: "clip", progress: 0.5, cancelling: true });
  });

  it("says when the cancel failed and stays cancelling", async () => {
    native.fail("edit_cancel", "no job state");
    actions.onEditEvent(running(0.1));
    await actions.cancelExport();
    expect(lastToast()).toMatchObject({ text: "no job state", kind: "error", ms: 7000 });
    expect(store.job?.cancelling).toBe(true);
  });
});

describe("the job's events", () => {
  it.each([
    ["a measured fraction", 0.25, 0.25],
    ["progress that can't be measured", -1, -1],
    ["a progress the native side could not write (null)", null, -1],
  ] as const)("a running event with %s shows the job", (_name, progress, shown) => {
    actions.onEditEvent(running(progress, "join"));
    expect(store.job).toEqual({ kind: "join", progress: shown, cancelling: false });
  });

  it.each([
    ["cancelled", { state: "cancelled", kind: "video", progress: 0 }, { text: "Saving cancelled. Nothing was changed.", kind: "info", ms: 4000 }],
    ["failed, with the reason", { state: "failed", kind: "video", progress: 0, error: "The disk is full." }, { text: "The disk is full.", kind: "error", ms: 9000 }],
    ["failed, without a reason", { state: "failed", kind: "audio", progress: 0 }, { text: "Saving failed.", kind: "error", ms: 9000 }],
  ] as const)("ends the job when %s", (_name, event, toast) => {
    actions.onEditEvent(running(0.5));
    actions.onEditEvent(event as EditEvent);
    expect(store.job).toBeNull();
    expect(lastToast()).toMatchObject(toast);
  });

  it("ends the job without a toast when a done job wrote nothing", () => {
    actions.onEditEvent(running(0.5));
    actions.onEditEvent({ state: "done", kind: "video", progress: 1, result: { outputs: [], notes: [] } });
    expect(store.job).toBeNull();
    expect(toasts).toEqual([]);
  });

  it("offers to show a done result in its folder and to play it", async () => {
    actions.onEditEvent({
      state: "done", kind: "video", progress: 1,
      result: { outputs: ["/v/film (edited).mp4"], notes: [] },
    });
    const toast = lastToast()!;
    expect(toast).toMatchObject({ text: "Saved: film (edited).mp4.", kind: "info", ms: 15000 });
    expect(toast.actions.map((action) => action.label)).toEqual(["Show in folder", "Play"]);
    native.fail("reveal_file", "That file isn't there any more.");
    toast.actions[0].run();
    await settle();
    expect(native.callsOf("reveal_file").map((call) => call.args)).toEqual([{ path: "/v/film (edited).mp4" }]);
    expect(lastToast()).toMatchObject({ text: "That file isn't there any more.", kind: "error", ms: 7000 });
    toast.actions[1].run();
    expect(opened).toEqual(["/v/film (edited).mp4"]);
  });

  it("offers the first part of a split", () => {
    actions.onEditEvent({
      state: "done", kind: "split", progress: 1,
      result: { outputs: ["/v/a (part 1).mkv", "/v/a (part 2).mkv"], notes: [] },
    });
    expect(lastToast()!.actions.map((action) => action.label)).toEqual(["Show in folder", "Play part 1"]);
    lastToast()!.actions[1].run();
    expect(opened).toEqual(["/v/a (part 1).mkv"]);
  });
});

describe("the done text", () => {
  it.each([
    ["video", ["/v/a (edited).mp4"], [], "Saved: a (edited).mp4."],
    ["audio", ["/v/a (sound).m4a"], [], "Sound saved: a (sound).m4a."],
    ["join", ["C:\\v\\a (joined).mkv"], ["Subtitles were left out."], "Joined: a (joined).mkv. Subtitles were left out."],
    ["gif", ["/v/a (GIF 0-12).gif"], [], "GIF saved: a (GIF 0-12).gif."],
    ["clip", ["/v/a (clip 0-12).webm"], ["No H.264 encoder worked, so the clip is WebM.", "Second."], "Clip saved: a (clip 0-12).webm. No H.264 encoder worked, so the clip is WebM. Second."],
    ["split", ["/v/a (part 1).mkv", "/v/a (part 2).mkv", "/v/a (part 3).mkv"], [], "Split into 3 parts: a (part 1).mkv…"],
    // The ellipsis ends the sentence: the notes follow it directly.
    ["split", ["/v/a (part 1).mkv", "/v/a (part 2).mkv", "/v/a (part 3).mkv"], ["Fewer parts than asked."], "Split into 3 parts: a (part 1).mkv… Fewer parts than asked."],
  ] as const)("of a %s save", (kind, outputs, notes, text) => {
    expect(doneText(kind, outputs, notes)).toBe(text);
  });
});

describe("the file pickers", () => {
  it.each([
    ["a list", ["/v/a.srt", "/v/b.ass"], ["/v/a.srt", "/v/b.ass"]],
    ["a single path", "/v/a.srt", ["/v/a.srt"]],
    ["a cancelled dialog", null, []],
  ] as const)("give back %s as a list", async (_name, answer, paths) => {
    native.answer("shell:dialog_open", answer);
    expect(await actions.pickSubtitleFiles()).toEqual(paths);
    expect(native.callsOf("shell:dialog_open")[0].args).toEqual({
      title: "Add a subtitle file to the video",
      multiple: true,
     
      filters: [{ name: "Subtitles", extensions: ["srt", "ass", "ssa", "vtt"] }],
    });
  });

  it("say when the dialog failed and give nothing", async () => {
    native.fail("shell:dialog_open", "no window");
    expect(await actions.pickJoinFiles()).toEqual([]);
    expect(lastToast()).toMatchObject({ text: "no window", kind: "error", ms: 7000 });
  });

  it.each([
    ["videos", false, "Choose videos to join", { name: "Videos", extensions: [...videoExtensionList] }],
    ["recordings", true, "Choose recordings to join", { name: "Sound files", extensions: [...SoundExtensions] }],
  ])("offer %s to join", async (_name, soundFile, title, filter) => {
    store.info = mediaInfo("/v/film.mkv", soundFile ? { streams: [SOUND_STREAM] } : {});
    native.answer("shell:dialog_open", ["/v/b.mkv"]);
    expect(await actions.pickJoinFiles()).toEqual(["/v/b.mkv"]);
    expect(native.callsOf("shell:dialog_open")[0].args).toEqual({
      title,
      multiple: true,
     
      filters: [filter, { name: "All files", extensions: ["*"] }],
    });
  });
});
