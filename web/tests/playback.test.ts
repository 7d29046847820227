// What the screen does with ready reports, playback errors, raw-stream facts and dropped
// files, and the message channels they use.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createMessages } from "../src/actions/messages";
import { createOpenActions } from "../src/actions/open";
import { Api } from "../src/bridge/api";
import type { RawInfo } from "../src/bridge/records";
import { Shell } from "../src/bridge/shell";
import { createPlaybackHandlers, ONE_VIDEO_AT_A_TIME, SUBTITLE_NEEDS_VIDEO } from "../src/screen/playback";
import { PlayerMirror, UiState } from "../src/stores";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";

function setup(script?: (native: FakeNative) => void) {
  const native = installFakeNative(new FakeNative());
  script?.(native);
  const ui = new UiState();
  const player = new PlayerMirror(ui);
  const messages = createMessages(ui);
  const open = createOpenActions({ ui, api: Api, shell: Shell, messages });
  const wakeControls = vi.fn();
  const handlers = createPlaybackHandlers({
    ui,
    player,
    showToast: messages.showToast,
    wakeControls,
    openPath: open.openPath,
    loadSubtitle: open.loadSubtitle,
  });
  return { native, ui, player, messages, handlers, wakeControls };
}

const ready = (resumedFrom: number | null, path = "/v/a.mkv") => ({
  path,
  resumedFrom,
  timing: { kind: "launch" as const, totalMs: 800, steps: [], alongside: [], debugBuild: false },
});

beforeEach(() => {
  vi.useFakeTimers();
});

describe("ready reports", () => {
  it("offers the resume point for 8 s, restarting the 8 s on a second report", () => {
    const { ui, handlers, wakeControls } = setup();
    ui.opening = "/v/a.mkv";
    ui.error = { path: "/v/old.mkv", message: "m", detail: "d" };
    handlers.onReady(ready(125.4));
    expect([ui.opening, ui.error, ui.resumeOffer]).toEqual([null, null, 125.4]);
    expect(wakeControls).toHaveBeenCalled();
    vi.advanceTimersByTime(6000);
    handlers.onReady(ready(130));
    vi.advanceTimersByTime(6000);
    expect(ui.resumeOffer).toBe(130);
    vi.advanceTimersByTime(2000);
    expect(ui.resumeOffer).toBeNull();
  });

  it("withdraws an earlier offer when a report has no resume point", () => {
    const { ui, handlers } = setup();
    handlers.onReady(ready(60));
    handlers.onReady(ready(null));
    expect(ui.resumeOffer).toBeNull();
    ui.resumeOffer = 5;
    vi.advanceTimersByTime(8000);
    expect(ui.resumeOffer).toBe(5);
  });

  it("shows a playback error and stops the opening state", () => {
    const { ui, handlers } = setup();
    ui.opening = "/v/a.mkv";
    handlers.onPlaybackError({ path: "/v/a.mkv", message: "The file has no audio or video that can be played.", detail: "x" });
    expect(ui.opening).toBeNull();
    expect(ui.error?.message).toBe("The file has no audio or video that can be played.");
  });
});

describe("raw streams", () => {
  const raw = (complete: boolean, keypointInterval: number | null): RawInfo => ({ fps: 25, keypoints: 40, keypointInterval, complete });

  it.each([
    [2.04, "This is a raw video stream: skips land on the nearest key point (about every 2 s)."],
    [2.25, "This is a raw video stream: skips land on the nearest key point (about every 2.3 s)."],
    [null, "This is a raw video stream: skips land on the nearest key point."],
  ])("tells once per file when the index is complete (interval %s)", (interval, text) => {
    const { ui, player, handlers } = setup();
    const toastText = () => ui.toast?.text;
    player.apply("path", "/v/cam.h264");
    handlers.onRawInfo(raw(false, null));
    expect(ui.toast).toBeNull();
    handlers.onRawInfo(raw(true, interval));
    expect(ui.toast).toEqual({ text, kind: "info", actions: [] });
    ui.toast = null;
    handlers.onRawInfo(raw(true, interval));
    expect(ui.toast).toBeNull();
    player.apply("path", "/v/other.h264");
    handlers.onRawInfo(raw(true, interval));
    expect(toastText()).toBe(text);
  });

  it("keeps the facts, and clears them for a file that is not a raw stream", () => {
    const { ui, handlers } = setup();
    handlers.onRawInfo(raw(true, 2));
    expect(ui.raw?.keypoints).toBe(40);
    expect(ui.toast).toBeNull();
    handlers.onRawInfo(null);
    expect(ui.raw).toBeNull();
  });
});

describe("the end of a file", () => {
  const note = "This file ends at 0:30 of the 1:00 it says it lasts: its data stops early (it may be an unfinished download).";

  it.each([
    ["stops half-way", 60, 30.03, note],
    ["ends at its length", 60, 59.96, undefined],
    ["ends a second before", 60, 59.1, undefined],
    ["of two hours ends a minute before", 7200, 7140, undefined],
    ["of two hours stops at an hour", 7200, 3600.5, "This file ends at 1:00:00 of the 2:00:00 it says it lasts: its data stops early (it may be an unfinished download)."],
    ["has no length", null, 30, undefined],
  ])("a file that %s", (_name, duration, timePos, text) => {
    const { ui, player, handlers } = setup();
    player.apply("path", "/v/a.mp4");
    player.apply("duration", duration);
    player.apply("time-pos", timePos);
    handlers.onEnd();
    expect(ui.toast?.text).toBe(text);
  });

  it("says once per file that its data stops early, for 8 s", () => {
    const { ui, player, handlers } = setup();
    player.apply("path", "/v/a.mp4");
    player.apply("duration", 60);
    player.apply("time-pos", 30);
    handlers.onEnd();
    expect(ui.toast?.text).toBe(note);
    vi.advanceTimersByTime(7900);
    expect(ui.toast?.text).toBe(note);
    vi.advanceTimersByTime(100);
    expect(ui.toast).toBeNull();
    handlers.onEnd();
    expect(ui.toast).toBeNull();
    player.apply("path", "/v/b.mp4");
    handlers.onEnd();
    expect(ui.toast?.text).toBe(note);
  });
});

describe("dropped files", () => {
  const subtitleCalls = (native: FakeNative) => native.callsOf("add_subtitle").map((call) => call.args.path);

  it("opens the first of two videos and adds the subtitle file once that video shows", async () => {
    const { native, ui, handlers } = setup();
    await handlers.onDropPaths(["/v/a.mkv", "/v/a.en.SRT", "/v/b.mp4"]);
    expect(native.callsOf("open_file").map((call) => call.args)).toEqual([{ path: "/v/a.mkv" }]);
    expect(ui.opening).toBe("/v/a.mkv");
    expect(ui.toast).toEqual({ text: ONE_VIDEO_AT_A_TIME, kind: "info", actions: [] });
    expect(subtitleCalls(native)).toEqual([]);

    handlers.onReady(ready(null, "/v/a.mkv"));
    await settle();
    expect(subtitleCalls(native)).toEqual(["/v/a.en.SRT"]);
    expect(ui.toast?.text).toBe("Subtitle loaded: a.en.SRT");
    // A later ready report of the same file adds nothing more.
    handlers.onReady(ready(null, "/v/a.mkv"));
    await settle();
    expect(subtitleCalls(native)).toHaveLength(1);
  });

  it.each([
    [
      "its open is refused",
      (h: ReturnType<typeof setup>) => h.native.fail("open_file", "That's a folder. Please choose a video file inside it."),
      async () => {},
    ],
    [
      "its open fails in the engine",
      () => {},
      async (h: ReturnType<typeof setup>) =>
        h.handlers.onPlaybackError({ path: "/v/a.mkv", message: "The file couldn't be opened.", detail: "loading failed" }),
    ],
    [
      "another file shows first",
      () => {},
      async (h: ReturnType<typeof setup>) => h.handlers.onReady(ready(null, "/v/other.mkv")),
    ],
  ])("drops the subtitle files of a video when %s, never adding them to another file", async (_name, before, after) => {
    const h = setup();
    before(h);
    await h.handlers.onDropPaths(["/v/a.mkv", "/v/a.srt", "/v/a.ass"]);
    await after(h);
    // Whatever shows next, the dropped subtitles are gone.
    h.handlers.onReady(ready(null, "/v/other.mkv"));
    h.handlers.onReady(ready(null, "/v/a.mkv"));
    await settle();
    expect(subtitleCalls(h.native)).toEqual([]);
  });

  it("adds subtitle files dropped alone to the open file, in drop order, past one that fails", async () => {
    const { native, ui, player, handlers } = setup((n) =>
      n.fail("add_subtitle", "That file couldn't be loaded as subtitles. Is it a subtitle file (.srt, .ass, .vtt …)?").answer("add_subtitle", null),
    );
    player.apply("path", "/v/a.mkv");
    player.apply("idle-active", false);
    await handlers.onDropPaths(["/v/one.vtt", "/v/two.srt"]);
    expect(subtitleCalls(native)).toEqual(["/v/one.vtt", "/v/two.srt"]);
    expect(native.callsOf("open_file")).toEqual([]);
    expect(ui.toast?.text).toBe("Subtitle loaded: two.srt");
  });

  it("asks for a video first when subtitle files are dropped with nothing open", async () => {
    const { native, ui, handlers } = setup();
    await handlers.onDropPaths(["/v/one.srt"]);
    expect(native.calls).toEqual([]);
    expect(ui.toast).toEqual({ text: SUBTITLE_NEEDS_VIDEO, kind: "info", actions: [] });
  });

  it("ignores dropped files while the engine is unusable", async () => {
    const { native, ui, handlers } = setup();
    ui.engineError = "mpv_initialize: no video output";
    await handlers.onDropPaths(["/v/a.mkv", "/v/a.srt"]);
    expect(native.calls).toEqual([]);
    expect(ui.toast).toBeNull();
  });
});

describe("toasts", () => {
  it("replaces the shown toast and restarts its timer", () => {
    const { ui, messages } = setup();
    messages.showToast("first", "info", 4000);
    vi.advanceTimersByTime(3000);
    messages.toastError("second");
    vi.advanceTimersByTime(3000);
    expect(ui.toast).toEqual({ text: "second", kind: "error", actions: [] });
    vi.advanceTimersByTime(3000);
    expect(ui.toast).toBeNull();
  });

  it.each([
    ["an error text", "Open a video first.", "Open a video first."],
    ["an Error", new Error("boom"), "boom"],
    ["anything else", 42, "42"],
  ])("shows %s as its text", (_name, failure, text) => {
    const { ui, messages } = setup();
    messages.toastError(failure);
    expect(ui.toast?.text).toBe(text);
  });
});
