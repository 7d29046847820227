// The save request the page sends with `edit_export`, built from the save dialog's choices
// and the editor's record, and what still stands in the way of a save of each kind.

import type { ExportFormat, ExportKind, ExportRequest, MediaInfo } from "../bridge/records";
import { splitPartCount } from "./outputs";
import type { Range } from "./ranges";
import type { EditorStore } from "./store.svelte";

/** The save dialog's choices as a request needs them. */
export interface SaveOptions {
  /** The sound tracks to keep, in the order ticked; null keeps them all. */
  audio: number[] | null;
  /** The subtitle tracks to keep, likewise. */
  subs: number[] | null;
  /** Subtitle files to add as tracks. */
  addSubs: string[];
  format: ExportFormat;
  rotate: 0 | 90 | 180 | 270;
  /** The one sound track of a sound-only save. */
  audioStream: number | null;
  /** The cleaned split points, in seconds. */
  splitAt: number[];
  /** The length of each part of an even split, in seconds; null when splitting at points. */
  splitEvery: number | null;
  /** The files to join after the open one, in order. */
  join: string[];
  /** The width of a GIF or clip, in pixels. */
  width: number;
  /** A GIF's pictures per second. */
  fps: number;
  /** A clip keeps its sound. */
  sound: boolean;
}

/** What a request and its checks read of the editor. */
export type ExportContext = Pick<
  EditorStore,
  "path" | "ops" | "sel" | "info" | "infoError" | "planError" | "raw" | "soundFile" | "duration"
>;

export const MAX_SPLIT_PARTS = 500;
/** The shortest part of an even split, in seconds. */
export const MIN_SPLIT_SECONDS = 10;
export const MAX_GIF_SECONDS = 30;
export const MAX_CLIP_SECONDS = 300;

export const ExportTexts = Object.freeze({
  readingFile: "Reading the file…",
  rawOnlyMp4: "Raw video streams can only be converted to MP4.",
  nothingChanged: "Nothing changed yet: mark parts to remove, keep or mute, or choose other options below.",
  noSound: "This file has no sound.",
  partsTooShort: "Parts must be at least 10 seconds long.",
  shorterThanPart: "The video is shorter than one part: choose fewer minutes.",
  tooManyParts: "That would make more than 500 parts.",
  noSplitPoint: "Add at least one split point (not in the first or last second).",
  nothingToJoin: "Add at least one more video to join.",
  noPicture: "This file has no picture.",
  markFirst: "Mark the start and end of the part first (I and O).",
});

function clipTooLong(kind: "gif" | "clip"): string {
  return kind === "gif"
    ? `A GIF can be at most ${MAX_GIF_SECONDS} seconds long; mark a shorter part.`
    : `A clip can be at most ${MAX_CLIP_SECONDS} seconds long; mark a shorter part.`;
}

/** The request of a save of this kind: the base values, with only the kind's own fields changed. */
export function buildExportRequest(kind: ExportKind, options: SaveOptions, editor: ExportContext): ExportRequest {
  const request: ExportRequest = {
    path: editor.path ?? "",
    kind,
    ops: [],
    audio: null,
    subs: null,
    addSubs: [],
    format: "same",
    rotate: 0,
    audioStream: null,
    splitAt: [],
    splitEvery: null,
    join: [],
    clip: null,
  };
  const ops = () => editor.ops.map(({ type, from, to }) => ({ type, from, to }));
  switch (kind) {
    case "video":
      request.ops = ops();
      request.audio = options.audio === null ? null : [...options.audio];
      request.subs = options.subs === null ? null : [...options.subs];
      request.addSubs = [...options.addSubs];
      request.format = options.format;
      request.rotate = options.rotate;
      break;
    case "audio":
      request.ops = ops();
      request.audioStream = options.audioStream;
      break;
    case "split":
      // A split cuts the file as it is: the operations are not sent.
      request.splitEvery = options.splitEvery;
      request.splitAt = options.splitEvery !== null && options.splitEvery !== 0 ? [] : [...options.splitAt];
      break;
    case "join":
      request.join = [...options.join];
      break;
    case "gif":
    case "clip":
      if (editor.sel !== null) {
        const [from, to] = editor.sel;
        request.clip = { from, to, width: options.width, fps: options.fps, sound: options.sound };
      }
      break;
  }
  return request;
}

function hasSound(info: MediaInfo): boolean {
  return info.streams.some((stream) => stream.kind === "audio");
}

function selLength(sel: Range): number {
  return sel[1] - sel[0];
}

/** Why a save of this kind can't start yet, or null when it can; hasVideo: the player shows a picture. */
export function validateExport(
  kind: ExportKind,
  options: SaveOptions,
  editor: ExportContext,
  hasVideo: boolean,
): string | null {
  const info = editor.info;
  if (info === null) return editor.infoError ?? ExportTexts.readingFile;
  if (editor.raw && kind !== "video") return ExportTexts.rawOnlyMp4;
  switch (kind) {
    case "video": {
      if (editor.planError !== null) return editor.planError;
      const unchanged =
        editor.ops.length === 0 &&
        options.rotate === 0 &&
        options.format === "same" &&
        options.addSubs.length === 0 &&
        options.audio === null &&
        options.subs === null;
      return !editor.raw && unchanged ? ExportTexts.nothingChanged : null;
    }
    case "audio":
      return hasSound(info) ? null : ExportTexts.noSound;
    case "split": {
      const every = options.splitEvery;
      if (every === null) return options.splitAt.length === 0 ? ExportTexts.noSplitPoint : null;
      if (!(every >= MIN_SPLIT_SECONDS)) return ExportTexts.partsTooShort;
      const parts = splitPartCount(editor.duration, every);
      if (parts < 2) return ExportTexts.shorterThanPart;
      if (parts > MAX_SPLIT_PARTS || Math.ceil(editor.duration / every) > MAX_SPLIT_PARTS) return ExportTexts.tooManyParts;
      return null;
    }
    case "join":
      return options.join.length === 0 ? ExportTexts.nothingToJoin : null;
    case "gif":
    case "clip": {
      if (!hasVideo || editor.soundFile) return ExportTexts.noPicture;
      if (editor.sel === null) return ExportTexts.markFirst;
      const limit = kind === "gif" ? MAX_GIF_SECONDS : MAX_CLIP_SECONDS;
      return selLength(editor.sel) > limit ? clipTooLong(kind) : null;
    }
  }
}
