// The page's copy of the engine properties that the native side observes. It changes only
// through apply (events and the start-up snapshot) and through the actions' direct
// assignments; hold lets the page ignore the engine's echo for a moment after it changed a
// value itself.

import type { AudioDevice } from "../bridge/records";
import { monotonicNow, type Clock } from "./clock";
import type { UiState } from "./ui.svelte";

/** An entry of the engine's "track-list", as it comes. */
export interface Track {
  id: number;
  type: "video" | "audio" | "sub" | string;
  title?: string;
  lang?: string;
  codec?: string;
  external?: boolean;
  "external-filename"?: string;
  "demux-channel-count"?: number;
  "audio-channels"?: number;
  forced?: boolean;
  image?: boolean;
  albumart?: boolean;
  [key: string]: unknown;
}

/** An entry of the engine's "chapter-list". */
export interface Chapter {
  time: number;
  title?: string;
  [key: string]: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function finite(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

/**
 * The values that properties rest at: before the engine reports them, and when it reports
 * none (an empty text or a value that is not a finite number).
 */
const Resting = {
  speed: 1,
  sid: "no",
  aid: "no",
  subDelay: 0,
  subScale: 1,
  subPos: 100,
  audioDelay: 0,
  brightness: 0,
  contrast: 0,
  deinterlace: "auto",
  chapter: -1,
  audioDevice: "auto",
};

export class PlayerMirror {
  pause = $state(true);
  timePos = $state<number | null>(null);
  duration = $state<number | null>(null);
  volume = $state(100);
  mute = $state(false);
  speed = $state(Resting.speed);
  eof = $state(false);
  idle = $state(true);
  seeking = $state(false);
  tracks = $state<Track[]>([]);
  sid = $state(Resting.sid);
  aid = $state(Resting.aid);
  subDelay = $state(Resting.subDelay);
  subScale = $state(Resting.subScale);
  subPos = $state(Resting.subPos);
  subVisible = $state(true);
  title = $state("");
  path = $state<string | null>(null);
  fileFormat = $state("");
  videoCodec = $state("");
  audioCodec = $state("");
  width = $state<number | null>(null);
  height = $state<number | null>(null);
  fps = $state<number | null>(null);
  hwdec = $state("");
  audioDelay = $state(Resting.audioDelay);
  brightness = $state(Resting.brightness);
  contrast = $state(Resting.contrast);
  deinterlace = $state(Resting.deinterlace);
  chapters = $state<Chapter[]>([]);
  chapter = $state(Resting.chapter);
  audioDevice = $state(Resting.audioDevice);

  hasFile = $derived(this.path !== null && !this.idle);
  subTracks = $derived(this.tracks.filter((track) => track.type === "sub"));
  audioTracks = $derived(this.tracks.filter((track) => track.type === "audio"));
  hasVideo = $derived(
    this.tracks.some((track) => track.type === "video" && track.image !== true && track.albumart !== true),
  );

  readonly #ui: UiState;
  readonly #now: Clock;
  /** Engine property name → page-clock time until which its values are ignored. */
  readonly #holds = new Map<string, number>();

  constructor(ui: UiState, now: Clock = monotonicNow) {
    this.#ui = ui;
    this.#now = now;
  }

  /** Ignores values of the property for the given time from now (replacing an earlier hold). */
  hold(name: string, milliseconds: number): void {
    this.#holds.set(name, this.#now() + milliseconds);
  }

  /** Takes one engine property value, unless that property is held. */
  apply(name: string, value: unknown): void {
    const until = this.#holds.get(name);
    if (until !== undefined && until > this.#now()) return;

    const number = finite(value);
    const flag = value === true;
    const text = typeof value === "string" ? value : "";

    switch (name) {
      case "pause": this.pause = flag; break;
      case "time-pos": this.timePos = number; break;
      case "duration": this.duration = number; break;
      case "volume": this.volume = number ?? this.volume; break;
      case "mute": this.mute = flag; break;
      case "speed": this.speed = number ?? Resting.speed; break;
      case "eof-reached": this.eof = flag; break;
      case "idle-active": this.idle = flag; break;
      case "seeking": this.seeking = flag; break;
      case "track-list":
        // Entries that are not records carry nothing the page could read.
        this.tracks = Array.isArray(value) ? (value.filter(isRecord) as Track[]) : [];
        break;
      case "sid": this.sid = text || Resting.sid; break;
      case "aid": this.aid = text || Resting.aid; break;
      case "sub-delay": this.subDelay = number ?? Resting.subDelay; break;
      case "sub-scale": this.subScale = number ?? Resting.subScale; break;
      case "sub-pos": this.subPos = number ?? Resting.subPos; break;
      case "sub-visibility": this.subVisible = value !== false; break;
      case "media-title": this.title = text; break;
      case "path": this.path = text || null; break;
      case "file-format": this.fileFormat = text; break;
      case "video-codec": this.videoCodec = text; break;
      case "audio-codec-name": this.audioCodec = text; break;
      case "width": this.width = number; break;
      case "height": this.height = number; break;
      case "container-fps": this.fps = number; break;
      case "hwdec-current": this.hwdec = text; break;
      case "audio-delay": this.audioDelay = number ?? Resting.audioDelay; break;
      case "brightness": this.brightness = number ?? Resting.brightness; break;
      case "contrast": this.contrast = number ?? Resting.contrast; break;
      case "deinterlace": this.deinterlace = text || Resting.deinterlace; break;
      case "chapter-list":
        this.chapters = Array.isArray(value)
          ? (value.filter((entry) => isRecord(entry) && finite(entry.time) !== null) as Chapter[])
          : [];
        break;
      case "chapter": this.chapter = number ?? Resting.chapter; break;
      case "audio-device": this.audioDevice = text || Resting.audioDevice; break;
      case "audio-device-list":
        this.#ui.audioDevices = Array.isArray(value)
          ? (value.filter(
              (entry) => isRecord(entry) && typeof entry.name === "string" && entry.name !== "auto",
            ) as unknown as AudioDevice[])
          : [];
        break;
      default:
        break;
    }
  }
}
