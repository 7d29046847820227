// What the info panel says: the open-speed section from the last ready report, the rows about
// the open file and the rows about the engine. Pure functions of the stores' values, so the
// panel follows every change while it is open.

import type { RawInfo, ReadyReport, TimingStep } from "../bridge/records";
import { baseName, codecLabel, formatTenths, formatTime, round } from "../format";
import { PlatformTexts } from "../platform";

/** One line of the open-speed list: what took the time and how long, in whole ms. */
export interface TimingLine {
  label: string;
  ms: string;
}

export interface OpenSpeed {
  heading: string;
  total: string;
  /** The total is within the target (the unrounded total, at most 1000 ms). */
  good: boolean;
  debugBuild: boolean;
  steps: TimingLine[];
  alongside: TimingLine[];
  note: string;
}

const ms = (value: number) => `${round(value)} ms`;
const line = (step: TimingStep): TimingLine => ({ label: step.label, ms: ms(step.ms) });

/** The open-speed section of the last ready report, or null when it has no timing. */
export function openSpeed(ready: ReadyReport | null): OpenSpeed | null {
  const timing = ready?.timing;
  if (!timing) return null;
  const launch = timing.kind === "launch";
  return {
    heading: launch ? "Launch to first frame" : "Opening to first frame",
    total: ms(timing.totalMs),
    good: timing.totalMs <= 1000,
    debugBuild: timing.debugBuild,
    steps: timing.steps.map(line),
    alongside: timing.alongside.map(line),
    note: launch
      ? PlatformTexts.launchTimingNote
      : "Measured from the moment the file was chosen until its first frame was ready.",
  };
}

/** What the file rows read of the player. */
export interface OpenFile {
  path: string | null;
  fileFormat: string;
  videoCodec: string;
  width: number | null;
  height: number | null;
  fps: number | null;
  audioCodec: string;
  hwdec: string;
  duration: number | null;
  audioTracks: readonly unknown[];
  subTracks: readonly unknown[];
  chapters: readonly unknown[];
}

export type InfoRow = [name: string, value: string];

function rawStreamText(raw: RawInfo): string {
  if (!raw.complete) return "Yes: still reading the file\u2026";
  const every = raw.keypointInterval !== null ? `, about every ${formatTenths(raw.keypointInterval)} s` : "";
  return `Yes: ${raw.keypoints} key points${every}. Skips land on the nearest key point.`;
}

/** The rows about the open file, in order, leaving out those with nothing to say. */
export function fileRows(file: OpenFile, raw: RawInfo | null): InfoRow[] {
  const video = [
    file.videoCodec,
    file.width !== null && file.height !== null ? `${file.width}\u00d7${file.height}` : "",
    file.fps !== null ? `${round(file.fps * 100) / 100} fps` : "",
  ].filter((part) => part !== "");
  const rows: InfoRow[] = [
    ["File", baseName(file.path)],
    ["Container", file.fileFormat],
    ["Video", video.join(" \u00b7 ")],
    ["Audio", codecLabel(file.audioCodec)],
    [
      "Hardware decoding",
      file.hwdec === "" || file.hwdec === "no" ? "Off (decoded by the processor)" : `On (${file.hwdec})`,
    ],
    ["Length", file.duration ? formatTime(file.duration) : ""],
    ["Tracks", `${file.audioTracks.length} audio, ${file.subTracks.length} subtitle`],
    ["Chapters", file.chapters.length > 0 ? String(file.chapters.length) : ""],
    ["Raw video stream", raw ? rawStreamText(raw) : ""],
  ];
  return rows.filter(([, value]) => value !== "");
}

/** The engine rows: the engine's and FFmpeg's versions and the data folder. */
export function engineRows(engineVersion: string | null, ffmpegVersion: string | null, dataDir: string): InfoRow[] {
  return [
    ["mpv", engineVersion ?? "not running"],
    ["FFmpeg", ffmpegVersion ?? "\u2013"],
    ["Data folder", dataDir],
  ];
}
