// The editor's pure model: the range table shared with the native planner, the choice of the
// plan for display, the preview's skip, the marked part, the time texts and notes, split
// points, output widths, stream labels and file types.
import { describe, expect, it } from "vitest";
import type { EditOp, EditPlan, StreamInfo } from "../src/bridge/records";
import { formatEditRange, formatEditTime, landingNotes } from "../src/editor/edit-texts";
import { cleanSplitPoints, isMp4Family, outputWidths, sameTypeExtension, soundFileExtension, splitPartCount } from "../src/editor/outputs";
import {
  clampRange,
  effectiveKept,
  inRanges,
  keptRanges,
  mergeRanges,
  mutedRanges,
  removedRanges,
  selectionRange,
  totalLength,
  type Range,
} from "../src/editor/ranges";
import { streamLabel } from "../src/editor/streams";
import sharedCases from "../../tests/fixtures/edit-ranges.json";

interface RangeCase {
  name: string;
  duration: number;
  ops: EditOp[];
  kept: [number, number][];
  removed: [number, number][];
  muted: [number, number][];
}

// The native planner's tests run the same file: the two halves agree on the first stage.
const fixture = sharedCases as unknown as { cases: RangeCase[] };

/** Ranges compared to a nanosecond, as the native test does. */
function expectRanges(actual: readonly Range[], expected: readonly (readonly [number, number])[]) {
  expect(actual).toHaveLength(expected.length);
  actual.forEach(([from, to], i) => {
    expect(from).toBeCloseTo(expected[i][0], 9);
    expect(to).toBeCloseTo(expected[i][1], 9);
  });
}

describe("the shared range cases", () => {
  it("has cases", () => expect(fixture.cases.length).toBeGreaterThan(0));

  it.each(fixture.cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const kept = keptRanges(c.ops, c.duration);
    expectRanges(kept, c.kept);
    expectRanges(removedRanges(kept, c.duration), c.removed);
    expectRanges(mutedRanges(c.ops, c.duration), c.muted);
    // Without a plan the display shows exactly these cuts.
    expectRanges(effectiveKept(c.ops, c.duration, null), c.kept);
  });
});

describe("range helpers", () => {
  it.each([
    [[10, 5, 60], [5, 10]],
    [[-3, 70, 60], [0, 60]],
    [[Number.NaN, 5, 60], null],
    [[5, Number.POSITIVE_INFINITY, 60], null],
    [[61, 70, 60], null],
    [[5, 5.0005, 60], null],
    [[5, 5.0006, 60], [5, 5.0006]],
  ] as const)("clampRange%j is %j", ([from, to, duration], range) => {
    expect(clampRange(from, to, duration)).toEqual(range);
  });

  it("merges touching and overlapping ranges in start order", () => {
    expect(mergeRanges([[30, 40], [10, 20], [20.0005, 25], [12, 15]])).toEqual([[10, 25], [30, 40]]);
    expect(mergeRanges([])).toEqual([]);
  });

  it("removes nothing from a file that is all kept, and removes a file of which nothing is kept", () => {
    expect(removedRanges([[0, 60]], 60)).toEqual([]);
    expect(removedRanges([], 60)).toEqual([[0, 60]]);
    expect(removedRanges([], 0)).toEqual([]);
    expect(totalLength([[0, 5], [12, 60]])).toBe(53);
  });
});

describe("effectiveKept", () => {
  const ops: EditOp[] = [{ type: "remove", from: 5, to: 10 }];
  const plan = (duration: number): EditPlan => ({
    segments: [{ start: 0, end: 5, wanted: 0 }, { start: 12, end: duration, wanted: 10 }],
    mutes: [],
    duration,
    outputDuration: duration - 7,
    whole: false,
  });

  it.each([
    ["a plan of the same file wins", 60, [[0, 5], [12, 60]]],
    ["a plan 0.49 s longer still speaks of this file", 60.49, [[0, 5], [12, 60.49]]],
    ["a plan 0.5 s longer is of another file: the exact cuts show", 60.5, [[0, 5], [10, 60]]],
    ["a shorter plan ends where the file's data stops", 30.03, [[0, 5], [12, 30.03]]],
  ] as const)("%s", (_name, planDuration, kept) => {
    expect(effectiveKept(ops, 60, plan(planDuration))).toEqual(kept);
  });
});

describe("the preview's stretches", () => {
  const removed: Range[] = [[10, 20], [50, 60]];

  it("tells whether a position is in a stretch, its end excluded", () => {
    expect(inRanges(10, removed)).toBe(true);
    expect(inRanges(20, removed)).toBe(false);
    expect(inRanges(9.99, removed)).toBe(false);
  });
});

describe("the marked part", () => {
  it.each([
    [5, 5.09, null],
    [5, 5.11, [5, 5.11]],
    [10, 9.9, [9.9, 10]],
    [null, 5, null],
    [5, null, null],
    [Number.NaN, 5, null],
  ] as const)("marks %s and %s give %j", (markIn, markOut, range) => {
    expect(selectionRange(markIn, markOut)).toEqual(range);
  });
});

describe("time texts", () => {
  it.each([
    [75.25, false, "1:15.3"],
    [59.96, false, "1:00.0"],
    [3599.96, false, "1:00:00.0"],
    [3725.04, false, "1:02:05.0"],
    [75.25, true, "0:01:15.3"],
    [-4, false, "0:00.0"],
    [Number.NaN, false, "0:00.0"],
    [0.04, false, "0:00.0"],
    [0.05, false, "0:00.1"],
  ] as const)("formatEditTime(%d, %s) is %s", (t, long, text) => {
    expect(formatEditTime(t, long)).toBe(text);
  });

  it("writes a range with an en dash", () => {
    expect(formatEditRange([5, 10.25], false)).toBe("0:05.0 \u2013 0:10.3");
  });

  it("notes the cuts that the plan moved by 0.05 s or more", () => {
    const plan: EditPlan = {
      segments: [
        { start: 0, end: 5, wanted: 0 },
        { start: 10.5, end: 20, wanted: 12 },
        { start: 30.04, end: 40, wanted: 30 },
        { start: 45, end: 50, wanted: 43.75 },
      ],
      mutes: [],
      duration: 60,
      outputDuration: 24.46,
      whole: false,
    };
    expect(landingNotes(plan)).toEqual([
      "The part from 0:12.0 starts at 0:10.5: 1.5 s more is kept (the nearest key frame).",
      "The part from 0:43.8 starts at 0:45.0: 1.3 s more is removed (the nearest key frame).",
    ]);
    expect(landingNotes(plan, true)[0]).toBe(
      "The part from 0:00:12.0 starts at 0:00:10.5: 1.5 s more is kept (the nearest key frame).",
    );
  });
});

describe("split points", () => {
  it("keeps points away from the ends and at least 1 s apart", () => {
    expect(cleanSplitPoints([0.5, 5, 5.5, 6.2, 599.5, Number.NaN], 600)).toEqual([5, 6.2]);
    expect(cleanSplitPoints([30, 10, 1, 599], 600)).toEqual([1, 10, 30, 599]);
  });

  it.each([
    [605, 600, 2],
    [600, 600, 1],
    [3600, 600, 6],
    [600.5, 600, 1],
    [100, 9, 0],
    [0, 600, 0],
  ])("a file of %d s every %d s makes %d parts", (duration, every, parts) => {
    expect(splitPartCount(duration, every)).toBe(parts);
  });
});

describe("output widths", () => {
  it.each([
    [600, true, [320, 480, 600]],
    [1920, true, [320, 480, 640, 800]],
    [1080, false, [480, 720, 1080]],
    [720, false, [480, 720]],
    [200, true, [200]],
    [120, true, [320, 480, 640, 800]],
    [null, false, [480, 720, 1280, 1920]],
  ] as const)("from %s wide (GIF %s): %j", (source, gif, widths) => {
    expect(outputWidths(source, gif)).toEqual(widths);
  });
});

describe("stream labels", () => {
  const stream = (over: Partial<StreamInfo>): StreamInfo => ({
    index: 1, kind: "audio", codec: "aac", lang: null, title: null, channels: null, sampleRate: null, width: null,
    height: null, bitRate: null, hasBFrames: false, attachedPic: false, rotationCw: 0, ...over,
  });

  it.each([
    ["title, language, codec and channels", { title: "Commentary", lang: "eng", codec: "ac3", channels: 6 }, "Commentary \u00b7 English \u00b7 Dolby Digital \u00b7 6 ch"],
    ["a title that is the language names it once", { title: "English", lang: "eng", channels: 2 }, "English \u00b7 AAC \u00b7 stereo"],
    ["und is no language", { lang: "und", channels: 1 }, "AAC \u00b7 mono"],
    ["an unknown language keeps its code", { lang: "swe", codec: "pcm_s16le" }, "swe \u00b7 PCM"],
    ["an unknown codec in capitals", { kind: "video", codec: "mpeg2video", channels: 2 }, "MPEG2VIDEO"],
    ["a subtitle", { kind: "subtitle", codec: "hdmv_pgs_subtitle", lang: "FRA" }, "French \u00b7 PGS (picture)"],
  ] as const)("%s", (_name, over, label) => {
    expect(streamLabel(stream(over))).toBe(label);
  });
});

describe("file types", () => {
  it.each([
    ["aac", "m4a"], ["alac", "m4a"], ["vorbis", "ogg"], ["mp3", "mp3"], ["eac3", "eac3"], ["pcm_s16le", "wav"],
    ["pcm_s24le", "wav"], ["pcm_s32le", "wav"], ["pcm_u8", "wav"], ["pcm_f32le", "wav"], ["pcm_mulaw", "wav"],
    ["pcm_s16be", "aiff"], ["pcm_s24be", "aiff"], ["pcm_s8", "aiff"], ["pcm_s16", "mka"], ["wmav2", "mka"], ["", "mka"],
  ])("sound of %s is saved as %s", (codec, extension) => {
    expect(soundFileExtension(codec)).toBe(extension);
  });

  it.each([
    ["/v/clip.MP4", "mp4"], ["/v/rec.ts", "ts"], ["/v/raw.h264", "mp4"], ["/v/old.f4v", "mp4"], ["/v/film.rmvb", "mkv"],
    ["/v/no-extension", "mkv"], ["/v.d/file", "mkv"], ["C:\\v.x\\file", "mkv"], ["/v/a.webm", "webm"],
    ["/v/tape.DV", "dv"],
  ])("a video like %s keeps the type %s", (path, extension) => {
    expect(sameTypeExtension(path)).toBe(extension);
  });

  it("knows the MP4 family", () => {
    expect(["mp4", "m4v", "mov", "3gp", "3g2"].every(isMp4Family)).toBe(true);
    expect(isMp4Family("mkv")).toBe(false);
  });
});
