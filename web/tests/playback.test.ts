// What the screen does with ready reports, playback errors and raw-stream facts, and the
// toast channel they use.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createMessages } from "../src/actions/messages";
import type { RawInfo } from "../src/bridge/records";
import { createPlaybackHandlers } from "../src/screen/playback";
import { PlayerMirror, UiState } from "../src/stores";

function setup() {
  const ui = new UiState();
  const player = new PlayerMirror(ui);
  const messages = createMessages(ui);
  const wakeControls = vi.fn();
  const handlers = createPlaybackHandlers({ ui, player, showToast: messages.showToast, wakeControls });
  return { ui, player, messages, handlers, wakeControls };
}

const ready = (resumedFrom: number | null) => ({
  path: "/v/a.mkv",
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
