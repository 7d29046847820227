// The records that cross between the page and the native side, as JSON. Keys are camelCase
// except engine property names.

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

/** The plan of `edit_plan` (or the editor's own plan of the whole file). */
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
