// The save dialog's own choices. They live as long as the dialog is open (it starts afresh
// each time), take their per-file values once per path when the probe result arrives, and
// give the `SaveOptions` of a save. The join check lives here too: a newer check supersedes
// an older one, whose late answer is dropped.

import type { ApiTable } from "../../bridge/api";
import { failureText } from "../../bridge/native";
import type { EditPlan, ExportFormat, ExportKind, ExportRequest, MediaInfo, StreamInfo } from "../../bridge/records";
import { round } from "../../format";
import type { SaveOptions } from "../export-request";
import { cleanSplitPoints, outputWidths } from "../outputs";
import type { Rotation } from "./texts";

export type SplitMode = "every" | "points";

/** The most subtitle files a video takes in. */
export const MAX_ADDED_SUBTITLES = 10;
const GIF_WIDTH = 480;
const CLIP_WIDTH = 720;

const indexesOf = (info: MediaInfo, kind: StreamInfo["kind"]) =>
  info.streams.filter((stream) => stream.kind === kind).map((stream) => stream.index);

/**
 * The width of the picture as it is shown: the first video stream that is not a cover
 * picture, its height when it is stored turned a quarter; else the player's width.
 */
export function sourceWidth(info: MediaInfo | null, playerWidth: number | null): number | null {
  const stream = info?.streams.find((s) => s.kind === "video" && !s.attachedPic);
  if (!stream) return playerWidth;
  return stream.rotationCw === 90 || stream.rotationCw === 270 ? stream.height : stream.width;
}

/** A list of tracks to keep: ticking again puts a track at the end. */
function toggled(list: readonly number[], index: number): number[] {
  return list.includes(index) ? list.filter((i) => i !== index) : [...list, index];
}

/** null when every track of the file is ticked (keep all), else the ticked ones in order. */
function keptTracks(ticked: readonly number[], all: readonly number[]): number[] | null {
  return all.every((index) => ticked.includes(index)) ? null : [...ticked];
}

export class SaveChoices {
  audio = $state<number[]>([]);
  subs = $state<number[]>([]);
  addSubs = $state<string[]>([]);
  format = $state<ExportFormat>("same");
  rotate = $state<Rotation>(0);
  audioStream = $state<number | null>(null);
  splitMode = $state<SplitMode>("every");
  /** Minutes per part; null while the field is empty. */
  minutes = $state<number | null>(10);
  splitPoints = $state<number[]>([]);
  join = $state<string[]>([]);
  gifWidth = $state(GIF_WIDTH);
  gifFps = $state(12);
  clipWidth = $state(CLIP_WIDTH);
  sound = $state(true);

  /** A join check is on its way. */
  joinChecking = $state(false);
  /** Why the files can't be joined by copying, or null. */
  joinReason = $state<string | null>(null);

  /** The native plan of the split on the split tab (its parts and notes), once it is in. */
  splitPlan = $state<EditPlan | null>(null);
  /** Why the split can't be planned, or null. */
  splitPlanError = $state<string | null>(null);

  /** The path whose per-file values are set. */
  #defaultsFor: string | null = null;
  #joinSequence = 0;
  #splitSequence = 0;
  /** The file and points of the split plan asked last. */
  #splitAsked: string | null = null;

  /** Sets the per-file values once per path; true when it did. */
  applyFileDefaults(path: string, info: MediaInfo, width: number | null): boolean {
    if (this.#defaultsFor === path) return false;
    this.#defaultsFor = path;
    const sounds = indexesOf(info, "audio");
    this.audio = sounds;
    this.subs = indexesOf(info, "subtitle");
    this.addSubs = [];
    this.format = info.raw ? "mp4" : "same";
    this.rotate = 0;
    this.audioStream = sounds[0] ?? null;
    this.splitPoints = [];
    this.join = [];
    this.joinReason = null;
    const gifWidths = outputWidths(width, true);
    this.gifWidth = gifWidths.includes(GIF_WIDTH) ? GIF_WIDTH : gifWidths[0];
    const clipWidths = outputWidths(width, false);
    this.clipWidth = clipWidths.includes(CLIP_WIDTH) ? CLIP_WIDTH : clipWidths[clipWidths.length - 1];
    return true;
  }

  toggleTrack(which: "audio" | "subs", index: number): void {
    this[which] = toggled(this[which], index);
  }

  /** Adds subtitle files not in the list yet, keeping the first ten in all. */
  addSubtitleFiles(paths: readonly string[]): void {
    const list = [...this.addSubs];
    for (const path of paths) if (!list.includes(path)) list.push(path);
    this.addSubs = list.slice(0, MAX_ADDED_SUBTITLES);
  }

  /** Adds files to join after the open one: not the open file, none twice. */
  addJoinFiles(paths: readonly string[], own: string | null): void {
    const list = [...this.join];
    for (const path of paths) if (path !== own && !list.includes(path)) list.push(path);
    this.join = list;
  }

  /** Swaps a join entry with its neighbour (-1 up, 1 down). */
  moveJoinFile(index: number, step: -1 | 1): void {
    const other = index + step;
    if (index < 0 || other < 0 || index >= this.join.length || other >= this.join.length) return;
    const list = [...this.join];
    [list[index], list[other]] = [list[other], list[index]];
    this.join = list;
  }

  /** Seconds per part in "every" mode; 0 for an empty field. */
  everySeconds(): number {
    return this.minutes === null ? 0 : round(this.minutes * 60);
  }

  options(kind: ExportKind, info: MediaInfo | null, duration: number): SaveOptions {
    return {
      audio: keptTracks(this.audio, info ? indexesOf(info, "audio") : []),
      subs: keptTracks(this.subs, info ? indexesOf(info, "subtitle") : []),
      addSubs: [...this.addSubs],
      format: this.format,
      rotate: this.rotate,
      audioStream: this.audioStream,
      splitAt: cleanSplitPoints(this.splitPoints, duration),
      splitEvery: this.splitMode === "every" ? this.everySeconds() : null,
      join: [...this.join],
      width: kind === "gif" ? this.gifWidth : this.clipWidth,
      fps: this.gifFps,
      sound: this.sound,
    };
  }

  /**
   * Checks whether the open file and the join list can be joined by copying. Only the latest
   * check counts; with no list (or another kind) there is nothing to check.
   */
  checkJoin(api: Pick<ApiTable, "editJoinCheck">, kind: ExportKind, path: string | null): void {
    const sequence = ++this.#joinSequence;
    const list = [...this.join];
    if (kind !== "join" || path === null || list.length === 0) {
      this.joinReason = null;
      this.joinChecking = false;
      return;
    }
    this.joinChecking = true;
    const settle = (reason: string | null) => {
      if (sequence !== this.#joinSequence) return;
      this.joinReason = reason;
      this.joinChecking = false;
    };
    api.editJoinCheck([path, ...list]).then(
      (reason) => settle(typeof reason === "string" ? reason : null),
      (failure: unknown) => settle(failureText(failure)),
    );
  }

  /**
   * Asks the plan of the split that `request` would save when its file or points differ from
   * those asked last. Only the latest answer counts; with no request (another tab, or a split
   * that can't be saved yet) there is no plan.
   */
  planSplit(api: Pick<ApiTable, "editSplitPlan">, request: ExportRequest | null): void {
    const asked = request === null ? null : JSON.stringify([request.path, request.splitAt, request.splitEvery]);
    if (asked === this.#splitAsked) return;
    this.#splitAsked = asked;
    const sequence = ++this.#splitSequence;
    this.splitPlan = null;
    this.splitPlanError = null;
    if (request === null) return;
    api.editSplitPlan(request).then(
      (plan) => {
        if (sequence === this.#splitSequence) this.splitPlan = plan;
      },
      (failure: unknown) => {
        if (sequence === this.#splitSequence) this.splitPlanError = failureText(failure);
      },
    );
  }

  /** Saving waits for a join check, and a join that can't be copied is refused. */
  joinBlocks(kind: ExportKind): boolean {
    return kind === "join" && (this.joinChecking || this.joinReason !== null);
  }
}
