// The player screen drawn by the root component against a fake native side: the bars and
// the cursor, the window title, the end of a file with its countdown, the error card, the
// resume offer, the slow-motion note, the lock, the mini overlay, toasts and drops.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import App from "../src/App.svelte";
import type { Snapshot } from "../src/bridge/records";
import { copyDefaultSettings, player, ui } from "../src/stores";
import { emit, q, text, wait } from "./support/dom";
import { FakeNative, installFakeNative } from "./support/fake-native";
import { resetStores } from "./support/page-stores";
import { snapshot } from "./support/startup-harness";

let native: FakeNative;
let component: ReturnType<typeof mount> | null = null;

const videoTracks = [{ id: 1, type: "video" }, { id: 1, type: "audio" }];
const playing = (path = "/home/ann/Videos/film.mkv", extra: Record<string, unknown> = {}) => ({
  path, "idle-active": false, pause: false, "track-list": videoTracks, duration: 600, "time-pos": 12, ...extra,
});
const timing = (kind: "launch" | "open", totalMs: number) => ({ kind, totalMs, steps: [], alongside: [], debugBuild: false });

async function start(overrides: Partial<Snapshot> = {}) {
  native.answer("get_snapshot", snapshot(overrides));
  component = mount(App, { target: document.body });
  await vi.advanceTimersByTimeAsync(50);
  flushSync();
}

const titles = () => native.callsOf("shell:window_set_title").map((call) => call.args.title);
const press = (key: string) => window.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true }));
const pointerMove = (target: Element, clientX = 0, clientY = 0) =>
  target.dispatchEvent(new MouseEvent("pointermove", { bubbles: true, clientX, clientY }));
const bottomHidden = () => q(".bottom")!.classList.contains("hidden");

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "requestAnimationFrame", "cancelAnimationFrame", "Date"] });
  native = installFakeNative(new FakeNative());
  resetStores();
});
afterEach(() => {
  if (component) unmount(component);
  component = null;
  vi.restoreAllMocks();
  Reflect.deleteProperty(document, "elementFromPoint");
});

describe("top bar and window title", () => {
  it("names the file in the bar and the window, and shows how fast it opened", async () => {
    await start({ props: playing(), lastReady: { path: "/home/ann/Videos/film.mkv", resumedFrom: null, timing: timing("launch", 812.4) } });
    expect(text(".top .title")).toBe("film.mkv");
    expect(titles().at(-1)).toBe("film.mkv \u2013 Zuvan");
    const badge = q(".top .badge")!;
    expect(text(".top .badge")).toBe("Launch \u2192 first frame 812 ms");
    expect(badge.classList.contains("good")).toBe(true);
    expect(badge.getAttribute("aria-label")).toBe("Open-speed details (I)");
    badge.click();
    flushSync();
    expect(ui.panel).toBe("info");
    expect(q('[role="dialog"]')!.getAttribute("aria-label")).toBe("File info and open speed");

    emit(native, "player://ready", { path: "/v/b.mkv", resumedFrom: null, timing: timing("open", 1500) });
    expect(text(".top .badge")).toBe("Opened in 1500 ms");
    expect(q(".top .badge")!.classList.contains("slow")).toBe(true);
    ui.settings.showTiming = false;
    flushSync();
    expect(q(".top .badge")).toBeNull();
  });

  it("prefers the media title and draws it as text", async () => {
    await start({ props: playing("/v/a.mkv", { "media-title": "<b>Trip</b> & co" }) });
    expect(text(".top .title")).toBe("<b>Trip</b> & co");
    expect(q(".top .title b")).toBeNull();
    expect(titles().at(-1)).toBe("<b>Trip</b> & co \u2013 Zuvan");
    emit(native, "player://prop", { name: "idle-active", value: true });
    expect(titles().at(-1)).toBe("Zuvan");
    expect(q(".top")).toBeNull();
    expect(q(".home")).not.toBeNull();
  });

  it("hides the bars and the cursor 2.5 s after the pointer rests while playing, not while paused", async () => {
    await start({ props: playing() });
    const app = q(".app")!;
    expect(q(".top")!.classList.contains("hidden")).toBe(false);
    await wait(2500);
    expect(q(".top")!.classList.contains("hidden")).toBe(true);
    expect(q(".bottom")!.classList.contains("hidden")).toBe(true);
    expect(app.classList.contains("hide-cursor")).toBe(true);
    app.dispatchEvent(new Event("pointermove", { bubbles: true }));
    flushSync();
    expect(q(".top")!.classList.contains("hidden")).toBe(false);
    expect(app.classList.contains("hide-cursor")).toBe(false);
    emit(native, "player://prop", { name: "pause", value: true });
    await wait(5000);
    expect(q(".top")!.classList.contains("hidden")).toBe(false);
  });
});

describe("the controls bar", () => {
  it("keeps the bars while the pointer is over it, and lets go of that when it goes away", async () => {
    native.answer("set_mini", true);
    await start({ props: playing() });
    const bar = q(".controls")!;
    bar.dispatchEvent(new Event("pointerenter"));
    await wait(5000);
    expect(q(".bottom")!.classList.contains("hidden")).toBe(false);
    bar.dispatchEvent(new Event("pointerleave"));
    await wait(2500);
    expect(q(".bottom")!.classList.contains("hidden")).toBe(true);

    // The mini button replaces the bar while the pointer is on it; the mini overlay still hides.
    bar.dispatchEvent(new Event("pointerenter"));
    q<HTMLButtonElement>('.controls button[aria-label="Mini player (Ctrl + M)"]')!.click();
    await wait(0);
    expect(q(".controls")).toBeNull();
    q(".app")!.dispatchEvent(new Event("pointermove", { bubbles: true }));
    flushSync();
    expect(q(".mini-ui")!.classList.contains("hidden")).toBe(false);
    await wait(2500);
    expect(q(".mini-ui")!.classList.contains("hidden")).toBe(true);
  });

  it("shows each new second while shown, holds the position while hidden, and the current one when shown again", async () => {
    await start({ props: playing() });
    const readOut = () => text(".controls .time");
    const fill = () => q(".controls .fill")!.style.width;
    emit(native, "player://prop", { name: "time-pos", value: 12.9 });
    expect(readOut()).toBe("0:12 / 10:00");
    emit(native, "player://prop", { name: "time-pos", value: 13.05 });
    expect(readOut()).toBe("0:13 / 10:00");
    expect(fill()).toBe("2.18%");

    await wait(2500);
    expect(bottomHidden()).toBe(true);
    emit(native, "player://prop", { name: "time-pos", value: 30 });
    expect(readOut()).toBe("0:13 / 10:00");
    expect(fill()).toBe("2.18%");

    q(".app")!.dispatchEvent(new Event("pointermove", { bubbles: true }));
    flushSync();
    expect(bottomHidden()).toBe(false);
    expect(readOut()).toBe("0:30 / 10:00");
    expect(fill()).toBe("5%");
  });

  it("takes its hover from where the pointer really is, also when it hears no pointer-leave", async () => {
    await start({ props: playing() });
    const stage = q(".stage")!;
    // Moves over the bar hold the bars up, with or without an enter event before them.
    pointerMove(q('.controls button[aria-label="Pause (Space)"]')!, 300, 600);
    await wait(5000);
    expect(bottomHidden()).toBe(false);
    // A move over the picture lets them hide, though the bar heard no leave.
    pointerMove(stage, 500, 200);
    await wait(2500);
    expect(bottomHidden()).toBe(true);

    // A menu row chosen with the pointer resting on it: once the menu has gone, what lies
    // under the pointer is the picture (jsdom lays nothing out, so the test says so).
    pointerMove(stage, 500, 200);
    q<HTMLButtonElement>('.controls button[aria-label="Playback speed ([ / ])"]')!.click();
    flushSync();
    const row = [...document.querySelectorAll<HTMLButtonElement>(".menu .item")].find((item) => item.textContent?.includes("1.5"))!;
    pointerMove(row, 900, 400);
    document.elementFromPoint = (x, y) => (x === 900 && y === 400 ? stage : null);
    row.click();
    flushSync();
    expect(q(".menu")).toBeNull();
    await wait(2500);
    expect(bottomHidden()).toBe(true);
  });
});

describe("panels", () => {
  it("draws the open panel over the player; it holds the bars up and closes from its frame", async () => {
    await start({ props: playing() });
    press("?");
    await wait(0);
    expect(q('[role="dialog"]')!.getAttribute("aria-label")).toBe("Keyboard shortcuts");
    await wait(5000);
    expect(bottomHidden()).toBe(false);
    q<HTMLButtonElement>('[role="dialog"] button[aria-label="Close (Esc)"]')!.click();
    flushSync();
    expect([ui.panel, q('[role="dialog"]')]).toEqual([null, null]);
  });

  it.each([
    ["i", "info", "File info and open speed"],
    ["?", "help", "Keyboard shortcuts"],
    ["Ctrl+,", "settings", "Settings"],
  ])("the key %s opens the %s panel and Escape closes it", async (combo, name, title) => {
    await start({ props: playing() });
    const [key, ctrl] = combo === "Ctrl+," ? [",", true] : [combo, false];
    window.dispatchEvent(new KeyboardEvent("keydown", { key, ctrlKey: ctrl, bubbles: true, cancelable: true }));
    await wait(0);
    expect([ui.panel, q('[role="dialog"]')!.getAttribute("aria-label")]).toEqual([name, title]);
    press("Escape");
    await wait(0);
    expect([ui.panel, q('[role="dialog"]')]).toEqual([null, null]);
  });

  it.each([
    ["More:", "File info", "File info and open speed"],
    ["More:", "Keyboard shortcuts", "Keyboard shortcuts"],
    ["More:", "Settings", "Settings"],
    ["Subtitles", "Subtitle style", "Subtitle style"],
  ])("the %s menu's row %s opens its panel and closes the menu", async (toggle, row, title) => {
    await start({ props: playing() });
    q<HTMLButtonElement>(`.controls button[aria-label^="${toggle}"]`)!.click();
    flushSync();
    [...document.querySelectorAll<HTMLButtonElement>(".menu .item")].find((item) => item.textContent?.includes(row))!.click();
    flushSync();
    expect([ui.menu, q('[role="dialog"]')!.getAttribute("aria-label")]).toEqual([null, title]);
  });
});

describe("the end of a file", () => {
  it("counts down from 10 and then opens the next video", async () => {
    native.answer("refresh_neighbors", { prev: null, next: "/v/b <2>.mkv" });
    await start({ props: playing("/v/a.mkv"), neighbors: { prev: null, next: "/v/b <2>.mkv" } });
    emit(native, "player://prop", { name: "eof-reached", value: true });
    expect(text(".up-next .label")).toBe("Up next in 10 s");
    expect(text(".up-next .name")).toBe("b <2>.mkv");
    await wait(1000);
    expect(text(".up-next .label")).toBe("Up next in 9 s");
    await wait(8000);
    expect(text(".up-next .label")).toBe("Up next in 1 s");
    expect(native.callsOf("open_sibling")).toEqual([]);
    await wait(1000);
    expect(native.calls.map((call) => call.cmd).slice(-2)).toEqual(["refresh_neighbors", "open_sibling"]);
    expect(native.callsOf("open_sibling")[0].args).toEqual({ step: 1 });
    expect(ui.opening).toBe("/v/b <2>.mkv");
    await wait(20_000);
    expect(native.callsOf("open_sibling")).toHaveLength(1);
  });

  it("Cancel leaves Play again and Next video; the next end counts from 10 again", async () => {
    await start({ props: playing("/v/a.mkv"), neighbors: { prev: null, next: "/v/b.mkv" } });
    emit(native, "player://prop", { name: "eof-reached", value: true });
    await wait(3000);
    expect(text(".up-next .label")).toBe("Up next in 7 s");
    [...document.querySelectorAll<HTMLButtonElement>(".up-next button")].find((b) => b.textContent?.trim() === "Cancel")!.click();
    flushSync();
    expect(q(".up-next")).toBeNull();
    expect([...document.querySelectorAll(".replay")].map((b) => b.textContent?.trim())).toEqual(["Play again", "Next video"]);
    expect(q(".replay:nth-child(2)")!.getAttribute("aria-label")).toBe("Next video: b.mkv (N)");
    await wait(15_000);
    expect(native.callsOf("open_sibling")).toEqual([]);

    emit(native, "player://prop", { name: "eof-reached", value: false });
    emit(native, "player://prop", { name: "eof-reached", value: true });
    expect(text(".up-next .label")).toBe("Up next in 10 s");
  });

  it("stops the countdown while a panel is open and starts over at 10 when it closes", async () => {
    await start({ props: playing("/v/a.mkv"), neighbors: { prev: null, next: "/v/b.mkv" } });
    emit(native, "player://prop", { name: "eof-reached", value: true });
    await wait(4000);
    ui.panel = "help";
    flushSync();
    expect(q(".up-next")).toBeNull();
    await wait(20_000);
    ui.panel = null;
    flushSync();
    expect(text(".up-next .label")).toBe("Up next in 10 s");
    expect(native.callsOf("open_sibling")).toEqual([]);
  });

  it("shows only Play again without a next video or without autoplay", async () => {
    const settings = copyDefaultSettings();
    settings.autoplayNext = false;
    await start({ props: playing("/v/a.mkv", { "eof-reached": true }), neighbors: { prev: null, next: "/v/b.mkv" }, settings });
    expect(q(".up-next")).toBeNull();
    expect([...document.querySelectorAll(".replay")].map((b) => b.textContent?.trim())).toEqual(["Play again", "Next video"]);
    q(".replay")!.click();
    await wait(0);
    expect(native.callsOf("mpv_command").map((call) => call.args.args)).toEqual([["seek", "0", "absolute+exact"], ["set", "pause", "no"]]);
  });
});

describe("overlays", () => {
  it("shows a failed open on the error card, as text, until closed", async () => {
    await start();
    emit(native, "player://error", {
      path: "/v/<img src=x onerror=alert(1)>.mkv",
      message: "The file couldn't be opened. It may be damaged, still downloading, or locked by another program.",
      detail: "loading failed",
    });
    expect(q(".error-card")!.getAttribute("role")).toBe("alert");
    expect(text(".error-card h2")).toBe("Couldn't play <img src=x onerror=alert(1)>.mkv");
    expect(q(".error-card img")).toBeNull();
    expect(text(".error-card .detail")).toBe("Engine said: loading failed");
    emit(native, "player://error", { path: null, message: "That file isn't there any more.", detail: "That file isn't there any more." });
    expect(text(".error-card h2")).toBe("Couldn't play this file");
    expect(q(".error-card .detail")).toBeNull();
    [...document.querySelectorAll<HTMLButtonElement>(".error-card button")].find((b) => b.textContent === "Close")!.click();
    flushSync();
    expect(q(".error-card")).toBeNull();
    expect(q(".home")).not.toBeNull();
  });

  it("offers the resume point for 8 s; a new file removes it at once", async () => {
    await start({ props: playing() });
    emit(native, "player://ready", { path: "/home/ann/Videos/film.mkv", resumedFrom: 125.4, timing: timing("open", 300) });
    expect(text(".resume span")).toBe("Continued from 2:05");
    expect(q(".notes .resume")).not.toBeNull();
    // The bars go; the offer stays with the notes at the top, clear of the subtitles.
    await wait(2600);
    expect(q(".notes .resume")).not.toBeNull();
    [...document.querySelectorAll<HTMLButtonElement>(".resume button")].find((b) => b.textContent === "Start from the beginning")!.click();
    flushSync();
    expect(q(".resume")).toBeNull();
    expect(native.callsOf("mpv_command").at(-1)!.args.args).toEqual(["seek", "0", "absolute+exact"]);

    emit(native, "player://ready", { path: "/home/ann/Videos/film.mkv", resumedFrom: 60, timing: timing("open", 300) });
    await wait(7900);
    expect(q(".resume")).not.toBeNull();
    await wait(100);
    expect(q(".resume")).toBeNull();

    emit(native, "player://ready", { path: "/home/ann/Videos/film.mkv", resumedFrom: 60, timing: timing("open", 300) });
    emit(native, "player://file-start", null);
    expect(q(".resume")).toBeNull();
  });

  it("notes a slow-motion recording at normal speed, until slowed down or closed for that file", async () => {
    await start({ props: playing("/v/a.mp4", { "container-fps": 240 }) });
    expect(text(".slow-note span")).toBe("Slow-motion recording (240 fps). It plays at real speed unless slowed down.");
    [...document.querySelectorAll<HTMLButtonElement>(".slow-note button")].find((b) => b.textContent === "Play in slow motion")!.click();
    flushSync();
    expect(native.callsOf("mpv_command")[0].args.args).toEqual(["set", "speed", "0.125"]);
    expect(ui.osd?.text).toBe("Slow motion 0.125\u00d7");
    expect(q(".slow-note")).toBeNull();
    player.speed = 1;
    flushSync();
    q<HTMLButtonElement>(".slow-note .x")!.click();
    flushSync();
    expect(q(".slow-note")).toBeNull();
    emit(native, "player://prop", { name: "path", value: "/v/b.mp4" });
    expect(q(".slow-note")).not.toBeNull();
  });

  it("while locked shows no bars, and the Unlock button after a press on the stage", async () => {
    await start({ props: playing() });
    ui.locked = true;
    flushSync();
    expect(q(".top")!.classList.contains("hidden")).toBe(true);
    expect(q(".unlock")).toBeNull();
    q(".stage")!.dispatchEvent(new Event("pointerdown", { bubbles: true }));
    flushSync();
    expect(text(".unlock")).toBe("Unlock");
    expect(q(".app")!.classList.contains("hide-cursor")).toBe(false);
    await wait(2500);
    expect(q(".app")!.classList.contains("hide-cursor")).toBe(true);
    q(".unlock")!.click();
    flushSync();
    expect(ui.locked).toBe(false);
    expect(text(".osd")).toBe("Controls unlocked");
  });

  it("unlocks by itself when the file goes away", async () => {
    await start({ props: playing() });
    ui.locked = true;
    flushSync();
    emit(native, "player://prop", { name: "idle-active", value: true });
    expect(ui.locked).toBe(false);
  });

  it("draws the toast's actions and runs one on click", async () => {
    await start({ props: playing() });
    const run = vi.fn();
    ui.toast = { text: "Saved <here>", kind: "info", actions: [{ label: "Show in folder", run }] };
    flushSync();
    expect(text(".toast .text")).toBe("Saved <here>");
    q<HTMLButtonElement>(".toast button")!.click();
    flushSync();
    expect(run).toHaveBeenCalledTimes(1);
    expect(q(".toast")).toBeNull();
  });

  it("shows the drop target while files are dragged over the window", async () => {
    await start();
    emit(native, "shell://drag-drop", { type: "enter", paths: ["/v/a.mkv"] });
    expect(text(".drop")).toBe("Drop a video to play it, or a subtitle file to add it");
    emit(native, "shell://drag-drop", { type: "leave" });
    expect(q(".drop")).toBeNull();
  });

  it("shows the title over the audio icon for a file without video", async () => {
    await start({ props: playing("/music/song.flac", { "track-list": [{ id: 1, type: "audio" }] }) });
    expect(text(".audio-only")).toBe("song.flac");
  });

  it("shows the spinner while opening, and the error card instead of it when the open failed", async () => {
    await start({ opening: "/v/a.mkv" });
    expect(q(".spinner")!.getAttribute("aria-label")).toBe("Opening");
    expect(q(".home")).toBeNull();
    emit(native, "player://error", { path: "/v/a.mkv", message: "m", detail: "" });
    expect(q(".spinner")).toBeNull();
  });
});

describe("mini mode", () => {
  it("shows the mini overlay with its seek bar and eight resize handles instead of the bars", async () => {
    native.answer("set_mini", false);
    await start({ props: playing(), mini: true });
    expect(q(".top")).toBeNull();
    expect(q(".mini-ui .seek")).not.toBeNull();
    expect([...document.querySelectorAll(".rz")].map((handle) => handle.className.replace(/\s*svelte-\S+/g, ""))).toEqual(
      ["rz n", "rz s", "rz e", "rz w", "rz ne", "rz nw", "rz se", "rz sw"],
    );
    expect([...document.querySelectorAll(".mini-ui button")].map((b) => b.getAttribute("aria-label"))).toEqual([
      "Back to the full window (Esc)",
      "Back 5 seconds (\u2190)",
      "Pause (Space)",
      "Forward 5 seconds (\u2192)",
    ]);
    q(".rz.se")!.dispatchEvent(new MouseEvent("pointerdown", { button: 0, bubbles: true, cancelable: true }));
    await wait(2500);
    expect(q(".mini-ui")!.classList.contains("hidden")).toBe(true);
    expect(native.callsOf("shell:window_start_resize_dragging")[0].args).toEqual({ direction: "SouthEast" });
    q<HTMLButtonElement>(".mini-ui .restore")!.click();
    await wait(0);
    expect(native.callsOf("set_mini")[0].args).toEqual({ on: false, aspect: null });
    expect(q(".mini-ui")).toBeNull();
    expect(q(".top")).not.toBeNull();
  });
});
