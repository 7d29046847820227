// The records that cross between the page and the native side, as JSON. Keys are camelCase
// except engine property names.

import type { DragDropEvent, DropPosition, WindowSize } from "./shell";

export interface SkipSettings {
  arrowBack: number;
  arrowForward: number;
  shiftBack: number;
  shiftForward: number;
  ctrlBack: number;
  ctrlForward: number;
}

export type SubStylePreset = "classic" | "yellow" | "custom" | "boxed" | "large";

export interface SubStyle {
  preset: SubStylePreset;
  font: string;
  color: string;
  outline: number;
  boxed: boolean;
  boxStrength: number;
  overrideStyled: boolean;
}

export interface MiniRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Settings {
  skip: SkipSettings;
  preciseSkip: boolean;
  volume: number;
  muted: boolean;
  subScale: number;
  rememberPosition: boolean;
  showTiming: boolean;
  diagnosticLog: boolean;
  autoplayNext: boolean;
  nightMode: boolean;
  hardwareDecoding: boolean;
  subStyle: SubStyle;
  miniRect: MiniRect | null;
  audioDevice: string | null;
}

export interface TimingStep {
  label: string;
  ms: number;
}

export interface StartupTiming {
  kind: "launch" | "open";
  totalMs: number;
  steps: TimingStep[];
  alongside: TimingStep[];
  debugBuild: boolean;
}

export interface ReadyReport {
  path: string | null;
  resumedFrom: number | null;
  timing: StartupTiming | null;
}

export interface PlaybackError {
  path: string | null;
  message: string;
  detail: string;
}

export interface Neighbors {
  prev: string | null;
  next: string | null;
}

export interface RawInfo {
  fps: number;
  keypoints: number;
  keypointInterval: number | null;
  complete: boolean;
}

export interface AudioDevice {
  name: string;
  description: string;
}

export interface AudioDevices {
  devices: AudioDevice[];
  current: string;
  chosen: string | null;
}

export interface Snapshot {
  engineError: string | null;
  warnings: string[];
  props: Record<string, unknown>;
  settings: Settings;
  lastReady: ReadyReport | null;
  lastError: PlaybackError | null;
  opening: string | null;
  engineVersion: string | null;
  ffmpegVersion: string | null;
  debugBuild: boolean;
  dataDir: string;
  neighbors?: Neighbors | null;
  raw: RawInfo | null;
  mini: boolean;
}

/** Payload of "player://prop". */
export interface PropChange {
  name: string;
  value: unknown;
}

/** Payload of "player://command-error". */
export interface CommandError {
  command: string;
  message: string;
}

// Editor records.

export type ExportKind = "video" | "audio" | "split" | "join" | "gif" | "clip";
export type ExportFormat = "same" | "mp4" | "mkv";

export interface EditOp {
  type: "remove" | "keep" | "mute";
  from: number;
  to: number;
}

export interface ClipOptions {
  from: number;
  to: number;
  width: number;
  fps: number;
  sound: boolean;
}

export interface ExportRequest {
  path: string;
  kind: ExportKind;
  ops: EditOp[];
  audio: number[] | null;
  subs: number[] | null;
  addSubs: string[];
  format: ExportFormat;
  rotate: number;
  audioStream: number | null;
  splitAt: number[];
  splitEvery: number | null;
  join: string[];
  clip: ClipOptions | null;
}

export interface EditResult {
  outputs: string[];
  notes: string[];
}

/** Payload of "player://edit". */
export interface EditEvent {
  state: "running" | "done" | "failed" | "cancelled";
  kind: ExportKind;
  progress: number | null;
  result?: EditResult;
  error?: string;
}

export type StreamKind = "video" | "audio" | "subtitle" | "attachment" | "data";

/** One stream of a probed file; absent optionals come as null. */
export interface StreamInfo {
  index: number;
  kind: StreamKind;
  codec: string;
  lang: string | null;
  title: string | null;
  channels: number | null;
  sampleRate: number | null;
  width: number | null;
  height: number | null;
  bitRate: number | null;
  hasBFrames: boolean;
  attachedPic: boolean;
  rotationCw: number;
}

/** The probe result of `edit_info`. */
export interface MediaInfo {
  path: string;
  format: string;
  start: number;
  duration: number;
  streams: StreamInfo[];
  raw: boolean;
}

/** One kept stretch of a plan: copying starts at `start` (a key frame), the user asked for `wanted`. */
export interface PlanSegment {
  start: number;
  end: number;
  wanted: number;
}

/** The plan of `edit_plan` or of `edit_split_plan` (its segments the parts), or the editor's own plan of the whole file. */
export interface EditPlan {
  segments: PlanSegment[];
  /** Stretches to silence, as [from, to] pairs. */
  mutes: [number, number][];
  duration: number;
  outputDuration: number;
  whole: boolean;
  /** What the user should know before saving: a source whose data ends early, tracks left out, sound encoded anew. */
  notes?: string[];
}

/** A filter of the open-file dialog: its name and the extensions of the files it offers ("*": every file). */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

/**
 * Every key of the record `T`, each once: a list that leaves a key out, or names one the record
 * lacks, fails the type check.
 */
function keysOf<T>() {
  return <const K extends readonly (keyof T & string)[]>(
    keys: K & ([Exclude<keyof T, K[number]>] extends [never] ? unknown : { missing: Exclude<keyof T, K[number]> }),
  ): readonly string[] => keys;
}

/**
 * The keys of the records with a field table on the native side, by the native record's name:
 * the page's tests check them against the native side's report, and each list against its type
 * here.
 */
export const RecordKeys: Readonly<Record<string, readonly string[]>> = {
  Settings: keysOf<Settings>()([
    "skip",
    "preciseSkip",
    "volume",
    "muted",
    "subScale",
    "rememberPosition",
    "showTiming",
    "diagnosticLog",
    "autoplayNext",
    "nightMode",
    "hardwareDecoding",
    "subStyle",
    "miniRect",
    "audioDevice",
  ]),
  SubStyle: keysOf<SubStyle>()(["preset", "font", "color", "outline", "boxed", "boxStrength", "overrideStyled"]),
  SkipSettings: keysOf<SkipSettings>()(["arrowBack", "arrowForward", "shiftBack", "shiftForward", "ctrlBack", "ctrlForward"]),
  MiniRect: keysOf<MiniRect>()(["x", "y", "width", "height"]),
  Snapshot: keysOf<Snapshot>()([
    "engineError",
    "warnings",
    "props",
    "settings",
    "lastReady",
    "lastError",
    "opening",
    "engineVersion",
    "ffmpegVersion",
    "debugBuild",
    "dataDir",
    "neighbors",
    "raw",
    "mini",
  ]),
  ReadyReport: keysOf<ReadyReport>()(["path", "resumedFrom", "timing"]),
  StartupTiming: keysOf<StartupTiming>()(["kind", "totalMs", "steps", "alongside", "debugBuild"]),
  TimingStep: keysOf<TimingStep>()(["label", "ms"]),
  RawInfo: keysOf<RawInfo>()(["fps", "keypoints", "keypointInterval", "complete"]),
  Neighbors: keysOf<Neighbors>()(["prev", "next"]),
  AudioDevices: keysOf<AudioDevices>()(["devices", "current", "chosen"]),
  AudioDevice: keysOf<AudioDevice>()(["name", "description"]),
  MediaInfo: keysOf<MediaInfo>()(["path", "format", "start", "duration", "streams", "raw"]),
  StreamInfo: keysOf<StreamInfo>()([
    "index",
    "kind",
    "codec",
    "lang",
    "title",
    "channels",
    "sampleRate",
    "width",
    "height",
    "bitRate",
    "hasBFrames",
    "attachedPic",
    "rotationCw",
  ]),
  EditPlan: keysOf<EditPlan>()(["segments", "mutes", "duration", "outputDuration", "whole", "notes"]),
  PlanSegment: keysOf<PlanSegment>()(["start", "end", "wanted"]),
  EditEvent: keysOf<EditEvent>()(["state", "kind", "progress", "result", "error"]),
  EditResult: keysOf<EditResult>()(["outputs", "notes"]),
  ExportRequest: keysOf<ExportRequest>()([
    "path",
    "kind",
    "ops",
    "audio",
    "subs",
    "addSubs",
    "format",
    "rotate",
    "audioStream",
    "splitAt",
    "splitEvery",
    "join",
    "clip",
  ]),
  ClipOptions: keysOf<ClipOptions>()(["from", "to", "width", "fps", "sound"]),
  EditOp: keysOf<EditOp>()(["type", "from", "to"]),
  DialogFilter: keysOf<DialogFilter>()(["name", "extensions"]),
  PropChange: keysOf<PropChange>()(["name", "value"]),
  PlaybackError: keysOf<PlaybackError>()(["path", "message", "detail"]),
  CommandError: keysOf<CommandError>()(["command", "message"]),
  WindowSize: keysOf<WindowSize>()(["width", "height"]),
  DropPosition: keysOf<DropPosition>()(["x", "y"]),
  DragDropEvent: keysOf<DragDropEvent>()(["type", "paths", "position"]),
};
