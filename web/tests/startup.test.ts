import { afterEach, describe, expect, it, vi } from "vitest";
import { CORE_UNREACHABLE } from "../src/startup";
import { settle } from "./support/fake-native";
import { fields, snapshot, startHarness } from "./support/startup-harness";

let current: ReturnType<typeof startHarness> | null = null;
function start(options?: Parameters<typeof startHarness>[0]) {
  current = startHarness(options);
  return current;
}
afterEach(() => {
  current?.startup.dispose();
  current = null;
  vi.restoreAllMocks();
});

const ready = (path: string, resumedFrom: number | null) => ({
  path,
  resumedFrom,
  timing: { kind: "open" as const, totalMs: 120, steps: [], alongside: [], debugBuild: false },
});
const playbackError = { path: "/v/broken.mkv", message: "The file couldn't be opened.", detail: "loading failed" };

describe("start-up order", () => {
  it("has every subscription in place before it calls the first command", async () => {
    const h = start({ script: (native) => native.hold("get_snapshot") });
    await settle();
    expect(h.native.calls.map((call) => call.cmd)).toEqual(["get_snapshot"]);
    for (const event of [
      "player://prop", "player://file-start", "player://neighbors", "player://mini", "player://raw",
      "player://edit", "player://notice", "player://ready", "player://error", "player://engine-error",
      "player://command-error", "shell://focus-changed", "shell://drag-drop", "shell://resized",
    ]) {
      expect(h.native.listenerCount(event), event).toBe(1);
    }
    expect(h.native.listenerCount("player://engine-stopped")).toBe(0);
  });

  it("applies a value that arrives while the snapshot is pending after the snapshot", async () => {
    const h = start({ script: (native) => native.hold("get_snapshot") });
    await settle();
    h.native.emit("player://prop", { name: "time-pos", value: 42 });
    expect(h.player.timePos).toBeNull();
    h.native.settle("get_snapshot", snapshot({ props: { "time-pos": 12, path: "/v/a.mkv", "idle-active": false } }));
    await settle();
    expect(h.player.timePos).toBe(42);
    expect(h.player.hasFile).toBe(true);
  });

  it("shows a command error at once but a notice only after the snapshot", async () => {
    const h = start({ script: (native) => native.hold("get_snapshot") });
    await settle();
    h.native.emit("player://notice", "Sound is back on HDMI.");
    h.native.emit("player://command-error", { command: "set", message: "property unavailable" });
    expect(h.ui.toast).toMatchObject({ kind: "error", text: "Couldn't change that setting: property unavailable" });
    h.native.settle("get_snapshot", snapshot());
    await settle();
    expect(h.ui.toast).toMatchObject({ kind: "info", text: "Sound is back on HDMI." });
    expect(h.handlers.showToast).toHaveBeenLastCalledWith("Sound is back on HDMI.", "info", 7000);
  });

  it("hands editor events on at once, even while the snapshot is pending", async () => {
    const h = start({ script: (native) => native.hold("get_snapshot") });
    await settle();
    h.native.emit("player://edit", { state: "running", kind: "gif", progress: 0 });
    expect(h.handlers.onEditEvent).toHaveBeenCalledWith({ state: "running", kind: "gif", progress: 0 });
  });

  it("sends ui_ready exactly once, two frames after drawing, then takes the focus", async () => {
    const h = start();
    await settle();
    expect(h.onStarted).toHaveBeenCalledTimes(1);
    expect(h.native.callsOf("ui_ready")).toHaveLength(0);
    await h.runFrame();
    expect(h.native.callsOf("ui_ready")).toHaveLength(0);
    await h.runFrame();
    await h.startup.done;
    expect(h.native.calls.map((call) => call.cmd)).toEqual(["get_snapshot", "ui_ready", "shell:webview_set_focus"]);
    await h.runFrame();
    expect(h.native.callsOf("ui_ready")).toHaveLength(1);
    expect(h.handlers.wakeControls).toHaveBeenCalled();
  });

  it("does not wait for animation frames while the document is hidden", async () => {
    const h = start({ visibility: "hidden" });
    await settle();
    expect(h.native.callsOf("ui_ready")).toHaveLength(1);
  });

  it("stops waiting for frames when the document becomes hidden meanwhile, and still sends once", async () => {
    const h = start();
    await settle();
    await h.runFrame();
    h.setVisibility("hidden");
    await settle();
    expect(h.native.callsOf("ui_ready")).toHaveLength(1);
    h.setVisibility("visible");
    await h.runFrame();
    await h.runFrame();
    expect(h.native.callsOf("ui_ready")).toHaveLength(1);
  });

  it("ignores a failed ui_ready and still asks for the focus", async () => {
    const h = start({ script: (native) => native.fail("ui_ready", "no window").fail("shell:webview_set_focus", "no") });
    await h.toReady();
    expect(h.native.callsOf("shell:webview_set_focus")).toHaveLength(1);
    expect(h.ui.toast).toBeNull();
  });

  it("removes its listeners and subscriptions when unmounted", async () => {
    const h = start();
    await h.toReady();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "k" }));
    expect(h.handlers.onKeyDown).toHaveBeenCalledTimes(1);
    h.startup.dispose();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "k" }));
    expect(h.handlers.onKeyDown).toHaveBeenCalledTimes(1);
    expect(h.native.listenerCount()).toBe(0);
  });
});

describe("the snapshot", () => {
  it("fills the stores from its members", async () => {
    const settings = { ...snapshot().settings, volume: 55, nightMode: true };
    const h = start({
      script: (native) =>
        native.answer(
          "get_snapshot",
          snapshot({
            settings,
            warnings: ["option deinterlace=auto: unsupported"],
            props: { volume: 55, mute: true, "track-list": [{ id: 1, type: "video" }] },
            neighbors: { prev: "/v/a.mkv", next: null },
            raw: { fps: 25, keypoints: 3, keypointInterval: null, complete: false },
            mini: true,
          }),
        ),
    });
    await h.toReady();
    expect(fields(h.ui, ["settings"])).toEqual({ settings });
    expect(h.ui.warnings).toEqual(["option deinterlace=auto: unsupported"]);
    const expected = {
      engineVersion: "mpv 0.35.1", ffmpegVersion: "5.1.6", debugBuild: false,
      dataDir: "/home/ann/.config/com.brenic.zuvan", neighbors: { prev: "/v/a.mkv", next: null }, mini: true,
      raw: { fps: 25, keypoints: 3, keypointInterval: null, complete: false },
    };
    expect(fields(h.ui, Object.keys(expected))).toEqual(expected);
    expect(fields(h.player, ["volume", "mute", "hasVideo"])).toEqual({ volume: 55, mute: true, hasVideo: true });
  });

  it.each([
    ["a missing neighbors member", (s: ReturnType<typeof snapshot>) => delete s.neighbors],
    ["a null neighbors member", (s: ReturnType<typeof snapshot>) => (s.neighbors = null)],
  ])("yields no neighbours for %s", async (_name, change) => {
    const value = snapshot();
    change(value);
    const h = start({ script: (native) => native.answer("get_snapshot", value) });
    h.ui.neighbors = { prev: "/old", next: "/old" };
    await h.toReady();
    expect(h.ui.neighbors).toEqual({ prev: null, next: null });
  });

  it.each([
    ["a playback error wins over opening", { lastError: playbackError, opening: "/v/broken.mkv" }, { error: playbackError, opening: null, resumeOffer: null }],
    ["a playback error wins over a ready report", { lastError: playbackError, lastReady: ready("/v/a.mkv", 30) }, { error: playbackError, ready: null, resumeOffer: null }],
    ["opening wins over a ready report", { opening: "/v/b.mkv", lastReady: ready("/v/a.mkv", 30) }, { error: null, opening: "/v/b.mkv", ready: null }],
    ["a ready report brings the resume offer back", { lastReady: ready("/v/a.mkv", 125.4) }, { error: null, opening: null, resumeOffer: 125.4 }],
    ["a ready report without a resume point", { lastReady: ready("/v/a.mkv", null) }, { opening: null, resumeOffer: null }],
  ])("%s", async (_name, members, expected) => {
    const h = start({ script: (native) => native.answer("get_snapshot", snapshot(members)) });
    await h.toReady();
    expect(fields(h.ui, Object.keys(expected))).toEqual(expected);
  });

  it("shows why the player core can't be reached, still replays the queue and still sends ui_ready", async () => {
    const h = start({ script: (native) => native.hold("get_snapshot") });
    await settle();
    h.native.emit("player://neighbors", { prev: null, next: "/v/c.mkv" });
    h.native.reject("get_snapshot", "X");
    await h.toReady();
    expect(h.ui.engineError).toBe(`${CORE_UNREACHABLE}X`);
    expect(h.ui.engineError).toBe("Could not reach the player core: X");
    expect(h.ui.settings.volume).toBe(100);
    expect(h.ui.neighbors).toEqual({ prev: null, next: "/v/c.mkv" });
    expect(h.onStarted).toHaveBeenCalled();
    expect(h.native.callsOf("ui_ready")).toHaveLength(1);
  });

  it("keeps replaying the queue when one queued handler fails", async () => {
    const h = start({ script: (native) => native.hold("get_snapshot") });
    vi.spyOn(console, "error").mockImplementation(() => {});
    vi.mocked(h.handlers.onReady).mockImplementationOnce(() => {
      throw new Error("broken");
    });
    await settle();
    h.native.emit("player://ready", ready("/v/a.mkv", null));
    h.native.emit("player://mini", true);
    h.native.settle("get_snapshot", snapshot());
    await h.toReady();
    expect(h.ui.mini).toBe(true);
  });
});

describe("event handling after start-up", () => {
  it.each([
    ["set", "Couldn't change that setting: no such property"],
    ["add", "Couldn't add: no such property"],
    ["cycle", "Couldn't cycle: no such property"],
    ["seek", null],
    ["frame-step", null],
    ["frame-back-step", null],
  ])("a failed engine command %s shows %s", async (command, text) => {
    const h = start();
    await h.toReady();
    h.native.emit("player://command-error", { command, message: "no such property" });
    expect(h.ui.toast).toEqual(text === null ? null : { text, kind: "error", actions: [] });
  });

  it.each([
    ["volume", 50, true],
    ["mute", true, true],
    ["sub-scale", 1.2, true],
    ["speed", 2, false],
  ])("keeps the settings in step after %s: %s", async (name, value, persists) => {
    const h = start();
    await h.toReady();
    h.player.hold("volume", 10_000);
    h.native.emit("player://prop", { name, value });
    expect(vi.mocked(h.handlers.persistPlayerSettings).mock.calls.length).toBe(persists ? 1 : 0);
  });

  it("clears the resume offer when a file starts", async () => {
    const h = start({ script: (native) => native.answer("get_snapshot", snapshot({ lastReady: ready("/v/a.mkv", 90) })) });
    await h.toReady();
    expect(h.ui.resumeOffer).toBe(90);
    h.native.emit("player://file-start", null);
    expect(h.ui.resumeOffer).toBeNull();
    expect(h.handlers.onFileStart).toHaveBeenCalledTimes(1);
  });

  it("takes an engine error and stops showing the file as opening", async () => {
    const h = start({ script: (native) => native.answer("get_snapshot", snapshot({ opening: "/v/a.mkv" })) });
    await h.toReady();
    h.native.emit("player://engine-error", "mpv_initialize: unsupported");
    expect(fields(h.ui, ["engineError", "opening"])).toEqual({ engineError: "mpv_initialize: unsupported", opening: null });
  });

  it("refreshes the neighbours when the window gains the focus with a file open", async () => {
    const h = start({ script: (native) => native.fail("refresh_neighbors", "gone") });
    await h.toReady();
    h.native.emit("shell://focus-changed", true);
    expect(h.native.callsOf("refresh_neighbors")).toHaveLength(0);
    h.player.apply("path", "/v/a.mkv");
    h.player.apply("idle-active", false);
    h.native.emit("shell://focus-changed", false);
    h.native.emit("shell://focus-changed", true);
    await settle();
    expect(h.native.callsOf("refresh_neighbors")).toHaveLength(1);
    expect(h.ui.toast).toBeNull();
  });

  it("follows a drag over the window and hands the dropped paths on", async () => {
    const h = start();
    await h.toReady();
    h.native.emit("shell://drag-drop", { type: "enter", paths: ["/v/a.mkv"], position: { x: 1, y: 2 } });
    expect(h.ui.dragOver).toBe(true);
    h.native.emit("shell://drag-drop", { type: "leave" });
    expect(h.ui.dragOver).toBe(false);
    h.native.emit("shell://drag-drop", { type: "over", position: { x: 3, y: 4 } });
    h.native.emit("shell://drag-drop", { type: "drop", paths: ["/v/a.mkv", "/v/a.srt"], position: { x: 3, y: 4 } });
    expect(h.ui.dragOver).toBe(false);
    expect(h.handlers.onDropPaths).toHaveBeenCalledWith(["/v/a.mkv", "/v/a.srt"]);
  });

  it("asks the window whether it is full screen on every resize and keeps the last answer", async () => {
    const h = start({
      script: (native) => native.answer("shell:window_is_fullscreen", true).fail("shell:window_is_fullscreen", "no window"),
    });
    await h.toReady();
    h.native.emit("shell://resized", { width: 1920, height: 1080 });
    await settle();
    expect(h.ui.fullscreen).toBe(true);
    h.native.emit("shell://resized", { width: 1100, height: 650 });
    await settle();
    expect(h.ui.fullscreen).toBe(true);
  });

  it("drops the answer of a full-screen query that a newer resize superseded", async () => {
    const h = start({ script: (native) => native.hold("shell:window_is_fullscreen").hold("shell:window_is_fullscreen") });
    await h.toReady();
    h.native.emit("shell://resized", { width: 1920, height: 1080 });
    h.native.emit("shell://resized", { width: 1100, height: 650 });
    h.native.settle("shell:window_is_fullscreen", true);
    h.native.settle("shell:window_is_fullscreen", false);
    await settle();
    expect(h.ui.fullscreen).toBe(false);
  });
});
