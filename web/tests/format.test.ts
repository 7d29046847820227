import { describe, expect, it } from "vitest";
import {
  baseName,
  chapterStepTarget,
  chapterTitle,
  codecLabel,
  currentChapterIndex,
  fileExtension,
  formatDelay,
  formatSkipAmount,
  formatTenths,
  formatTime,
  isSubtitleFile,
  languageName,
  round,
  slowMotionSpeed,
  trackLabel,
  videoExtensionList,
} from "../src/format";

describe("round", () => {
  it.each([
    [2.5, 3], [-2.5, -2], [2.4999, 2], [-0.4, 0], [0.25 * 10, 3], [-0.25 * 10, -2],
  ])("round(%s) = %s", (x, expected) => {
    expect(Object.is(round(x), expected)).toBe(true);
  });
});

describe("formatTime", () => {
  it.each([
    [3725, false, "1:02:05"], [59.9, false, "0:59"], [null, false, "0:00"], [65, true, "0:01:05"],
    [0, false, "0:00"], [5, false, "0:05"], [720, false, "12:00"], [3723, false, "1:02:03"],
    [-3, false, "0:00"], [Number.NaN, false, "0:00"], [Infinity, false, "0:00"], [36000, false, "10:00:00"],
  ])("formatTime(%s, %s) = %s", (seconds, alwaysHours, expected) => {
    expect(formatTime(seconds, alwaysHours)).toBe(expected);
  });
});

describe("amounts", () => {
  it.each([
    [5, "5"], [2.5, "2.5"], [2.25, "2.3"], [0.04, "0"], [-0.04, "0"],
  ])("formatTenths(%s) = %s", (x, expected) => expect(formatTenths(x)).toBe(expected));

  it.each([
    [90, "1 min 30 s"], [120, "2 min"], [0.5, "0.5 s"], [5, "5 s"], [2.5, "2.5 s"], [-30, "30 s"],
    [60, "1 min"], [61.25, "1 min 1.3 s"], [3600, "60 min"],
  ])("formatSkipAmount(%s) = %s", (x, expected) => expect(formatSkipAmount(x)).toBe(expected));

  it.each([
    [0.04, "0.0 s"], [-0.04, "0.0 s"], [-1, "\u22121.0 s"], [1.5, "+1.5 s"], [-0.3, "\u22120.3 s"],
    [0.25, "+0.3 s"], [-0.25, "\u22120.2 s"], [12, "+12.0 s"],
  ])("formatDelay(%s) = %s", (x, expected) => expect(formatDelay(x)).toBe(expected));
});

describe("file names", () => {
  it.each([
    ["/home/ann/Videos/holiday.mkv", "holiday.mkv", "mkv"],
    ["C:\\subs\\film.en.SRT", "film.en.SRT", "srt"],
    ["mixed/dirs\\name.Mp4", "name.Mp4", "mp4"],
    [".hidden", ".hidden", ""],
    ["/v/no-extension", "no-extension", ""],
    ["/v/trailing/", "/v/trailing/", ""],
    ["", "", ""],
    [null, "", ""],
  ])("%s: base name %s, extension %s", (path, base, extension) => {
    expect(baseName(path)).toBe(base);
    expect(fileExtension(path)).toBe(extension);
  });

  it.each([
    ["/v/film.srt", true], ["/v/FILM.ASS", true], ["/v/x.lrc", true], ["/v/film.mkv", false], ["/v/.srt", false],
  ])("isSubtitleFile(%s) = %s", (path, expected) => expect(isSubtitleFile(path)).toBe(expected));

  it("lists the 37 video extensions in the native side's order", () => {
    expect(videoExtensionList.join(" ")).toBe(
      "mp4 m4v mkv webm avi mov wmv asf flv f4v ts m2ts mts m2t tp trp mpg mpeg mpe m2v vob 3gp 3g2 ogv ogm " +
        "divx xvid rm rmvb dv mxf y4m hevc h265 265 h264 264",
    );
  });
});

describe("labels", () => {
  it.each([
    ["eng", "English"], ["ENG", "English"], ["fre", "French"], ["zho", "Chinese"], ["und", ""], ["", ""],
    ["pt", "Portuguese"], ["PT", "Portuguese"], ["qqq", "qqq"], ["Xyz", "Xyz"],
  ])("languageName(%s) = %s", (code, expected) => expect(languageName(code)).toBe(expected));

  it.each([
    ["subrip", "SRT"], ["hdmv_pgs_subtitle", "PGS image"], ["eac3", "E-AC-3"], ["h264", "H264"], ["", ""], [null, ""],
  ])("codecLabel(%s) = %s", (codec, expected) => expect(codecLabel(codec)).toBe(expected));

  it.each([
    [
      "language, a title that names it, codec, 5.1",
      { id: 1, type: "audio", lang: "eng", title: "English Commentary", codec: "ac3", "demux-channel-count": 6 },
      "English Commentary · AC-3 · 5.1",
    ],
    [
      "language and a different title joined by a dash",
      { id: 1, type: "audio", lang: "eng", title: "Director", codec: "ac3", "demux-channel-count": 6 },
      "English – Director · AC-3 · 5.1",
    ],
    [
      "an external file: its title unused, its file name shown",
      { id: 3, type: "sub", title: "film.en", codec: "subrip", external: true, "external-filename": "C:\\subs\\film.en.srt" },
      "film.en.srt · SRT · file",
    ],
    ["only a language", { id: 2, type: "sub", lang: "ger", codec: "ass", forced: true }, "German · ASS · forced"],
    ["nothing but an id", { id: 4, type: "sub" }, "Track 4"],
    ["channels from audio-channels, stereo", { id: 1, type: "audio", codec: "aac", "audio-channels": 2 }, "Track 1 · AAC · stereo"],
    ["mono, 7.1 and other counts", { id: 1, type: "audio", "demux-channel-count": 4 }, "Track 1 · 4 ch"],
    ["channels only count for audio", { id: 1, type: "video", codec: "h264", "demux-channel-count": 2 }, "Track 1 · H264"],
  ])("trackLabel: %s", (_name, track, expected) => {
    expect(trackLabel(track)).toBe(expected);
  });
});

describe("chapters", () => {
  const chapters = [{ time: 0, title: "Opening" }, { time: 60, title: "  " }, { time: 120 }];

  it.each([
    [0, 0], [59.9995, 1], [59.99, 0], [60, 1], [500, 2],
  ])("currentChapterIndex at %s is %s", (position, expected) => {
    expect(currentChapterIndex(chapters, position)).toBe(expected);
  });

  it("has no current chapter before the first one starts", () => {
    expect(currentChapterIndex([{ time: 5 }], 4)).toBe(-1);
    expect(currentChapterIndex([], 4)).toBe(-1);
  });

  it.each([
    [0, "Opening"], [1, "Chapter 2"], [2, "Chapter 3"], [3, ""], [-1, ""],
  ])("chapterTitle(%s) = %s", (index, expected) => expect(chapterTitle(chapters, index)).toBe(expected));

  it.each([
    ["forward from the middle", 1, 70, 1, 2],
    ["forward from the last", 2, 130, 1, null],
    ["back more than 5 s into a chapter: its start", 2, 127, -1, 2],
    ["back 3 s into a chapter: the one before", 2, 123, -1, 1],
    ["back 3 s into the first: the beginning of the file", 0, 3, -1, -1],
    ["back before any chapter", -1, 0, -1, -1],
  ])("chapterStepTarget: %s", (_name, current, position, direction, expected) => {
    expect(chapterStepTarget(chapters, current, position, direction)).toBe(expected);
  });

  it("has no target without chapters", () => {
    expect(chapterStepTarget([], -1, 0, 1)).toBeNull();
    expect(chapterStepTarget([], -1, 0, -1)).toBeNull();
  });
});

describe("slowMotionSpeed", () => {
  it.each([
    [240, 0.125], [120, 0.25], [100, 0.3], [99.9, null], [59.94, null], [null, null], [Number.NaN, null], [1000, 0.03],
  ])("slowMotionSpeed(%s) = %s", (fps, expected) => expect(slowMotionSpeed(fps)).toBe(expected));
});
