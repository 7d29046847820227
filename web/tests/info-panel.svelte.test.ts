// The info panel: the open-speed section formats each timing step of the last ready report,
// the file rows say what the open file is, and the engine rows are always there; the panel
// follows the stores while it is open.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { RawInfo, StartupTiming } from "../src/bridge/records";
import InfoPanel from "../src/panels/InfoPanel.svelte";
import { fileRows, type OpenFile } from "../src/panels/info-model";
import { player, ui } from "../src/stores";
import { texts } from "./support/dom";
import { resetStores } from "./support/page-stores";

let component: ReturnType<typeof mount> | null = null;

beforeEach(() => resetStores());
afterEach(() => {
  if (component) unmount(component);
  component = null;
});

function show() {
  component = mount(InfoPanel, { target: document.body, props: { onclose: () => {} } });
  flushSync();
}

const headings = () => texts("h3");
const lines = (selector: string) =>
  [...document.querySelectorAll(`${selector} > li`)].map((li) => [li.querySelector(".label")!.textContent, li.querySelector(".ms")!.textContent]);
const rows = (section: number) => {
  const list = document.querySelectorAll("section")[section].querySelector("dl")!;
  const names = [...list.querySelectorAll("dt")].map((dt) => dt.textContent);
  return names.map((name, i) => [name, list.querySelectorAll("dd")[i].textContent]);
};

const launch: StartupTiming = {
  kind: "launch",
  totalMs: 700,
  steps: [
    { label: "The system starts the program", ms: 100 },
    { label: "Window and web view created", ms: 200.4 },
    { label: "Playback engine started", ms: 99.5 },
    { label: "Sound output and settings", ms: 50 },
    { label: "File opened and read", ms: 150 },
    { label: "First frame decoded", ms: 100.1 },
  ],
  alongside: [
    { label: "Engine file loaded (alongside the window)", ms: 200 },
    { label: "Controls drawn (from start)", ms: 650.5 },
  ],
  debugBuild: false,
};

describe("open speed", () => {
  it("lists each step of a launch with its whole milliseconds, the steps beside them and the note", () => {
    ui.ready = { path: "/v/a.mkv", resumedFrom: null, timing: launch };
    show();
    expect(headings()[0]).toBe("Launch to first frame: 700 ms target: under 1000 ms");
    expect(lines("ol.steps")).toEqual([
      ["The system starts the program", "100 ms"],
      ["Window and web view created", "200 ms"],
      ["Playback engine started", "100 ms"],
      ["Sound output and settings", "50 ms"],
      ["File opened and read", "150 ms"],
      ["First frame decoded", "100 ms"],
    ]);
    expect(document.querySelector("ul.alongside")!.getAttribute("aria-label")).toBe("Alongside the steps");
    expect(lines("ul.alongside")).toEqual([
      ["Engine file loaded (alongside the window)", "200 ms"],
      ["Controls drawn (from start)", "651 ms"],
    ]);
    expect(texts(".speed .small")).toEqual([
      "Measured from the moment the system started the program until the first frame was ready and the window was on screen.",
    ]);
    expect(document.querySelector(".speed .warn")).toBeNull();
  });

  it.each([
    [1000, "1000 ms", "good"],
    [1000.4, "1000 ms", "slow"],
    [1840.6, "1841 ms", "slow"],
  ])("a total of %d ms reads %s in the %s colour", (totalMs, text, colour) => {
    ui.ready = { path: "/v/a.mkv", resumedFrom: null, timing: { ...launch, totalMs } };
    show();
    const total = document.querySelector(".total")!;
    expect([total.textContent, total.className.includes(colour)]).toEqual([text, true]);
  });

  it("names an open's timing, its note, and warns about a development build", () => {
    ui.ready = {
      path: "/v/b.mkv",
      resumedFrom: null,
      timing: { kind: "open", totalMs: 200, steps: [{ label: "File opened and read", ms: 120.46 }], alongside: [], debugBuild: true },
    };
    show();
    expect(headings()[0]).toBe("Opening to first frame: 200 ms target: under 1000 ms");
    expect(lines("ol.steps")).toEqual([["File opened and read", "120 ms"]]);
    expect(document.querySelector("ul.alongside")).toBeNull();
    expect(texts(".speed .warn")).toEqual(["This is a development build, which is much slower. Measure with the installed (release) build."]);
    expect(texts(".speed .small")).toEqual(["Measured from the moment the file was chosen until its first frame was ready."]);
  });

  it("has no open-speed section before a first frame, and none for a report without timing", () => {
    show();
    expect(headings()).toEqual(["Engine"]);
    ui.ready = { path: "/v/a.mkv", resumedFrom: null, timing: null };
    flushSync();
    expect(headings()).toEqual(["Engine"]);
    ui.ready = { path: "/v/a.mkv", resumedFrom: null, timing: launch };
    flushSync();
    expect(headings()[0]).toMatch(/^Launch to first frame/);
  });
});

const film: OpenFile = {
  path: "/home/ann/Videos/film.mkv",
  fileFormat: "matroska,webm",
  videoCodec: "h264",
  width: 1920,
  height: 1080,
  fps: 23.976,
  audioCodec: "aac",
  hwdec: "vaapi",
  duration: 3725,
  audioTracks: [{}, {}],
  subTracks: [{}],
  chapters: [{}, {}, {}],
};

describe("file rows", () => {
  it("says what a video file holds, row by row", () => {
    expect(fileRows(film, null)).toEqual([
      ["File", "film.mkv"],
      ["Container", "matroska,webm"],
      ["Video", "h264 \u00b7 1920\u00d71080 \u00b7 23.98 fps"],
      ["Audio", "AAC"],
      ["Hardware decoding", "On (vaapi)"],
      ["Length", "1:02:05"],
      ["Tracks", "2 audio, 1 subtitle"],
      ["Chapters", "3"],
    ]);
  });

  it.each<[string, Partial<OpenFile>, string, string | undefined]>([
    ["an audio file has no video row", { videoCodec: "", width: null, height: null, fps: null }, "Video", undefined],
    ["a size needs both sides", { width: 1920, height: null, fps: 25 }, "Video", "h264 \u00b7 25 fps"],
    ["cover art still shows its codec", { videoCodec: "mjpeg", width: null, height: null, fps: null }, "Video", "mjpeg"],
    ["no hardware decoder", { hwdec: "" }, "Hardware decoding", "Off (decoded by the processor)"],
    ["hardware decoding off", { hwdec: "no" }, "Hardware decoding", "Off (decoded by the processor)"],
    ["no length of 0", { duration: 0 }, "Length", undefined],
    ["no length while unknown", { duration: null }, "Length", undefined],
    ["no chapters", { chapters: [] }, "Chapters", undefined],
    ["no tracks still counts them", { audioTracks: [], subTracks: [] }, "Tracks", "0 audio, 0 subtitle"],
  ])("%s", (_name, change, row, value) => {
    const found = fileRows({ ...film, ...change }, null).find(([name]) => name === row);
    expect(found?.[1]).toBe(value);
  });

  it.each<[RawInfo, string]>([
    [{ fps: 25, keypoints: 120, keypointInterval: 2.04, complete: true }, "Yes: 120 key points, about every 2 s. Skips land on the nearest key point."],
    [{ fps: 25, keypoints: 7, keypointInterval: 1.25, complete: true }, "Yes: 7 key points, about every 1.3 s. Skips land on the nearest key point."],
    [{ fps: 25, keypoints: 1, keypointInterval: null, complete: true }, "Yes: 1 key points. Skips land on the nearest key point."],
    [{ fps: 25, keypoints: 40, keypointInterval: null, complete: false }, "Yes: still reading the file\u2026"],
  ])("a raw stream reads %j", (raw, text) => {
    expect(fileRows(film, raw).at(-1)).toEqual(["Raw video stream", text]);
  });
});

describe("the panel's sections", () => {
  it("shows the file section only while a file is open, and follows a raw stream's index live", () => {
    show();
    expect(headings()).toEqual(["Engine"]);
    player.apply("path", "/v/clip.h264");
    player.apply("idle-active", false);
    player.apply("track-list", [{ id: 1, type: "video" }]);
    ui.raw = { fps: 25, keypoints: 0, keypointInterval: null, complete: false };
    flushSync();
    expect(headings()).toEqual(["This file", "Engine"]);
    expect(rows(0)).toEqual([
      ["File", "clip.h264"],
      ["Hardware decoding", "Off (decoded by the processor)"],
      ["Tracks", "0 audio, 0 subtitle"],
      ["Raw video stream", "Yes: still reading the file\u2026"],
    ]);
    ui.raw = { fps: 25, keypoints: 30, keypointInterval: 2, complete: true };
    flushSync();
    expect(rows(0).at(-1)).toEqual(["Raw video stream", "Yes: 30 key points, about every 2 s. Skips land on the nearest key point."]);
  });

  it("names the engine, FFmpeg and the data folder, or says none runs, and lists its warnings", () => {
    Object.assign(ui, { engineVersion: "mpv 0.35.1", ffmpegVersion: "5.1.6", dataDir: "/home/ann/.config/com.brenic.zuvan" });
    show();
    expect(rows(0)).toEqual([
      ["mpv", "mpv 0.35.1"],
      ["FFmpeg", "5.1.6"],
      ["Data folder", "/home/ann/.config/com.brenic.zuvan"],
    ]);
    expect(document.querySelector(".warn")).toBeNull();
    Object.assign(ui, { engineVersion: null, ffmpegVersion: null, warnings: ["option sub-ass-override: unknown value", "observe chapter-list: failed"] });
    flushSync();
    expect(rows(0).slice(0, 2)).toEqual([
      ["mpv", "not running"],
      ["FFmpeg", "\u2013"],
    ]);
    expect(texts(".warn")).toEqual(["Engine warnings (please include these when you report a problem):"]);
    expect(texts(".warnings li")).toEqual(["option sub-ass-override: unknown value", "observe chapter-list: failed"]);
  });
});
