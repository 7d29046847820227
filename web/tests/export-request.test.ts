// The save request and its checks as pure functions: what the dialog can't reach (a raw
// stream asked for another kind, an even split of 0 s), and the name results are named after.
import { describe, expect, it } from "vitest";
import type { ExportKind } from "../src/bridge/records";
import { buildExportRequest, validateExport, type ExportContext, type SaveOptions } from "../src/editor/export-request";
import { fileStem } from "../src/editor/outputs";
import { mediaInfo } from "./support/media-info";

const options = (over: Partial<SaveOptions> = {}): SaveOptions => ({
  audio: null, subs: null, addSubs: [], format: "same", rotate: 0, audioStream: null, splitAt: [], splitEvery: null,
  join: [], width: 480, fps: 12, sound: true, ...over,
});

const editor = (over: Partial<ExportContext> = {}): ExportContext => ({
  path: "/v/film.mkv", ops: [], sel: null, info: mediaInfo("/v/film.mkv"), infoError: null, planError: null, raw: false,
  soundFile: false, duration: 60, ...over,
});

describe("the checks of a raw stream", () => {
  it.each(["audio", "split", "join", "gif", "clip"] as ExportKind[])("refuse a %s save", (kind) => {
    expect(validateExport(kind, options({ join: ["/v/b.h264"] }), editor({ raw: true }), true)).toBe(
      "Raw video streams can only be converted to MP4.",
    );
  });

  it("let the video be saved unchanged: it becomes MP4", () => {
    expect(validateExport("video", options(), editor({ raw: true }), true)).toBeNull();
  });
});

describe("the request", () => {
  it.each([
    ["an even split sends no points", options({ splitEvery: 600, splitAt: [10, 20] }), { splitEvery: 600, splitAt: [] }],
    ["a split of 0 s sends the points", options({ splitEvery: 0, splitAt: [10, 20] }), { splitEvery: 0, splitAt: [10, 20] }],
    ["a split at points sends them", options({ splitAt: [10, 20] }), { splitEvery: null, splitAt: [10, 20] }],
  ])("%s", (_name, choices, fields) => {
    expect(buildExportRequest("split", choices, editor({ ops: [{ type: "mute", from: 1, to: 2 }] }))).toMatchObject({ ops: [], ...fields });
  });

  it("of a GIF without a marked part has no clip (the checks refuse it first)", () => {
    expect(buildExportRequest("gif", options(), editor()).clip).toBeNull();
    expect(buildExportRequest("video", options(), editor({ path: null })).path).toBe("");
  });
});

describe("the name results are named after", () => {
  it.each([
    ["/home/ann/Videos/film.mkv", "film"],
    ["C:\\Videos\\Talk.mkv", "Talk"],
    ["/v/a.b.mp4", "a.b"],
    ["/v/.mkv", ".mkv"],
    ["/v/..", ".."],
    ["/v/recording", "recording"],
    ["/v/Trip (edited).mp4", "Trip (edited)"],
    ["/v/", "Video"],
    [null, "Video"],
  ])("of %s is %s", (path, stem) => {
    expect(fileStem(path)).toBe(stem);
  });
});
