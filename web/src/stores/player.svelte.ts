// The page's copy of the engine properties that the native side observes. It changes only
// through apply (events and the start-up snapshot), by the property's row in `Properties`, and
// through the actions' direct assignments; hold lets the page ignore the engine's echo for a
// moment after it changed a value itself.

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

/** What the page may do with a property, as the native side names it. */
export type PropertyUse = "read" | "set" | "add" | "cycle";

/** The kinds of the properties' values, as the native side names them. */
export type PropertyKind =
  | "flag"
  | "number"
  | "integer"
  | "text"
  | "list"
  | "track"
  | "chapter"
  | "deinterlace mode";

/** A value as `apply` reads it: its number, flag and text forms, computed once, and itself. */
interface Forms {
  /** The value when it is a finite number, else null. */
  number: number | null;
  /** True only for the boolean true. */
  flag: boolean;
  /** The value when it is a text, else the empty text. */
  text: string;
  value: unknown;
}

interface PropertyRow {
  kind: PropertyKind;
  uses: readonly PropertyUse[];
  /** How `apply` takes a value of the property. */
  take(mirror: PlayerMirror, value: Forms, ui: UiState): void;
}

/**
 * The engine properties that cross the bridge, by name: the kind of their values and what the
 * page may do with them (every name, kind and use as the native side's rows say; the page's
 * tests check the table against the native side's), and how `apply` takes their values.
 */
export const Properties = {
  pause: { kind: "flag", uses: ["read", "set", "cycle"], take: (m, v) => { m.pause = v.flag; } },
  "time-pos": { kind: "number", uses: ["read"], take: (m, v) => { m.timePos = v.number; } },
  duration: { kind: "number", uses: ["read"], take: (m, v) => { m.duration = v.number; } },
  volume: {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.volume = v.number ?? m.volume; },
  },
  mute: { kind: "flag", uses: ["read", "set", "cycle"], take: (m, v) => { m.mute = v.flag; } },
  speed: {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.speed = v.number ?? Resting.speed; },
  },
  "eof-reached": { kind: "flag", uses: ["read"], take: (m, v) => { m.eof = v.flag; } },
  "idle-active": { kind: "flag", uses: ["read"], take: (m, v) => { m.idle = v.flag; } },
  seeking: { kind: "flag", uses: ["read"], take: (m, v) => { m.seeking = v.flag; } },
  "track-list": {
    kind: "list",
    uses: ["read"],
    // Entries that are not records carry nothing the page could read.
    take: (m, v) => { m.tracks = Array.isArray(v.value) ? (v.value.filter(isRecord) as Track[]) : []; },
  },
  sid: { kind: "track", uses: ["read", "set", "cycle"], take: (m, v) => { m.sid = v.text || Resting.sid; } },
  aid: { kind: "track", uses: ["read", "set", "cycle"], take: (m, v) => { m.aid = v.text || Resting.aid; } },
  "sub-delay": {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.subDelay = v.number ?? Resting.subDelay; },
  },
  "sub-scale": {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.subScale = v.number ?? Resting.subScale; },
  },
  "sub-pos": {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.subPos = v.number ?? Resting.subPos; },
  },
  "sub-visibility": {
    kind: "flag",
    uses: ["read", "set", "cycle"],
    take: (m, v) => { m.subVisible = v.value !== false; },
  },
  "media-title": { kind: "text", uses: ["read"], take: (m, v) => { m.title = v.text; } },
  path: { kind: "text", uses: ["read"], take: (m, v) => { m.path = v.text || null; } },
  "file-format": { kind: "text", uses: ["read"], take: (m, v) => { m.fileFormat = v.text; } },
  "video-codec": { kind: "text", uses: ["read"], take: (m, v) => { m.videoCodec = v.text; } },
  "audio-codec-name": { kind: "text", uses: ["read"], take: (m, v) => { m.audioCodec = v.text; } },
  width: { kind: "integer", uses: ["read"], take: (m, v) => { m.width = v.number; } },
  height: { kind: "integer", uses: ["read"], take: (m, v) => { m.height = v.number; } },
  "container-fps": { kind: "number", uses: ["read"], take: (m, v) => { m.fps = v.number; } },
  "hwdec-current": { kind: "text", uses: ["read"], take: (m, v) => { m.hwdec = v.text; } },
  "audio-delay": {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.audioDelay = v.number ?? Resting.audioDelay; },
  },
  brightness: {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.brightness = v.number ?? Resting.brightness; },
  },
  contrast: {
    kind: "number",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.contrast = v.number ?? Resting.contrast; },
  },
  deinterlace: {
    kind: "deinterlace mode",
    uses: ["read", "set"],
    take: (m, v) => { m.deinterlace = v.text || Resting.deinterlace; },
  },
  "chapter-list": {
    kind: "list",
    uses: ["read"],
    take: (m, v) => {
      m.chapters = Array.isArray(v.value)
        ? (v.value.filter((entry) => isRecord(entry) && finite(entry.time) !== null) as Chapter[])
        : [];
    },
  },
  chapter: {
    kind: "chapter",
    uses: ["read", "set", "add"],
    take: (m, v) => { m.chapter = v.number ?? Resting.chapter; },
  },
  "audio-device": {
    kind: "text",
    uses: ["read"],
    take: (m, v) => { m.audioDevice = v.text || Resting.audioDevice; },
  },
  "audio-device-list": {
    kind: "list",
    uses: ["read"],
    take: (_m, v, ui) => {
      ui.audioDevices = Array.isArray(v.value)
        ? (v.value.filter(
            (entry) => isRecord(entry) && typeof entry.name === "string" && entry.name !== "auto",
          ) as unknown as AudioDevice[])
        : [];
    },
  },
} as const satisfies Record<string, PropertyRow>;

export type PropertyName = keyof typeof Properties;

/** The names of the properties whose row lets the page use them so. */
export type PropertyWith<U extends PropertyUse> = {
  [N in PropertyName]: U extends (typeof Properties)[N]["uses"][number] ? N : never;
}[PropertyName];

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
  hold(name: PropertyName, milliseconds: number): void {
    this.#holds.set(name, this.#now() + milliseconds);
  }

  /** Takes one engine property value by its row, unless that property is held; a name without a row is ignored. */
  apply(name: string, value: unknown): void {
    const until = this.#holds.get(name);
    if (until !== undefined && until > this.#now()) return;
    if (!Object.hasOwn(Properties, name)) return;
    const row: PropertyRow = Properties[name as PropertyName];
    const text = typeof value === "string" ? value : "";
    row.take(this, { number: finite(value), flag: value === true, text, value }, this.#ui);
  }
}
