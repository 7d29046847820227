// Time and amount formats, file names and extensions, language, codec and track labels.

import { CodecNames, LanguageNames, SubtitleExtensions } from "./labels";
import { round, roundTenths } from "./numbers";

/** The minus sign of shown numbers. */
export const MINUS = "\u2212";
/** The multiplication sign of speeds ("2×"). */
export const TIMES = "\u00d7";
const DOT = " \u00b7 ";
const EN_DASH = "\u2013";

function two(n: number): string {
  return String(n).padStart(2, "0");
}

/** m:ss, or h:mm:ss from an hour on (or always, when asked). */
export function formatTime(seconds: number | null | undefined, alwaysHours = false): string {
  const n =
    typeof seconds === "number" && Number.isFinite(seconds) && seconds >= 0 ? Math.floor(seconds) : 0;
  const h = Math.floor(n / 3600);
  const m = Math.floor((n % 3600) / 60);
  const s = n % 60;
  return h > 0 || alwaysHours ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
}

/** Tenths as the shortest text: 5 → "5", 2.5 → "2.5". */
export function formatTenths(x: number): string {
  return String(roundTenths(x));
}

/** A skip length: "5 s", "2.5 s", "2 min", "1 min 30 s" (sign not included). */
export function formatSkipAmount(x: number): string {
  const t = Math.abs(x);
  if (t >= 60) {
    const m = Math.floor(t / 60);
    const s = roundTenths(t - 60 * m);
    return s === 0 ? `${m} min` : `${m} min ${formatTenths(s)} s`;
  }
  return `${formatTenths(t)} s`;
}

/** A delay with its sign: "0.0 s", "+1.5 s", "−0.3 s". */
export function formatDelay(x: number): string {
  const t = roundTenths(x);
  if (t === 0) return "0.0 s";
  return `${t > 0 ? "+" : MINUS}${Math.abs(t).toFixed(1)} s`;
}

/** The last piece of a path, split at "/" and "\"; the whole path when that piece is empty. */
export function baseName(path: string | null | undefined): string {
  if (!path) return "";
  const pieces = path.split(/[\\/]/);
  const last = pieces[pieces.length - 1];
  return last === "" ? path : last;
}

/** The lower-cased text after the file name's last dot, unless that dot starts the name. */
export function fileExtension(path: string | null | undefined): string {
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : "";
}

export function isSubtitleFile(path: string | null | undefined): boolean {
  return SubtitleExtensions.includes(fileExtension(path));
}

// The platform's English language names, created on first use; once creating or using them
// has failed they are not tried again.
let displayNames: Intl.DisplayNames | null = null;
let displayNamesFailed = false;

function platformLanguageName(code: string): string | null {
  if (displayNamesFailed) return null;
  try {
    displayNames ??= new Intl.DisplayNames(["en"], { type: "language" });
    return displayNames.of(code) ?? null;
  } catch {
    displayNamesFailed = true;
    return null;
  }
}

export function languageName(code: string | null | undefined): string {
  if (!code) return "";
  const lower = code.toLowerCase();
  if (Object.hasOwn(LanguageNames, lower)) return LanguageNames[lower];
  const name = platformLanguageName(code);
  if (name && name.toLowerCase() !== lower) return name;
  return code;
}

export function codecLabel(codec: string | null | undefined): string {
  if (!codec) return "";
  if (Object.hasOwn(CodecNames, codec)) return CodecNames[codec];
  return codec.toUpperCase();
}

/** What a track label reads: the fields of a track-list entry that it uses. */
export interface LabelledTrack {
  id: number;
  type?: string;
  title?: unknown;
  lang?: unknown;
  codec?: unknown;
  external?: unknown;
  "external-filename"?: unknown;
  "demux-channel-count"?: unknown;
  "audio-channels"?: unknown;
  forced?: unknown;
}

function textOf(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function channelCount(track: LabelledTrack): number | null {
  for (const value of [track["demux-channel-count"], track["audio-channels"]]) {
    if (typeof value === "number" && Number.isFinite(value) && value > 0) return value;
  }
  return null;
}

function channelLabel(n: number): string {
  switch (n) {
    case 6: return "5.1";
    case 8: return "7.1";
    case 2: return "stereo";
    case 1: return "mono";
    default: return `${n} ch`;
  }
}

/** The label of a track in menus and messages, its parts joined with " · ". */
export function trackLabel(track: LabelledTrack): string {
  const external = track.external === true;
  const name = languageName(textOf(track.lang));
  const title = external ? "" : textOf(track.title);

  let first: string;
  if (name && title && !title.toLowerCase().includes(name.toLowerCase())) {
    first = `${name} ${EN_DASH} ${title}`;
  } else if (title) {
    first = title;
  } else if (name) {
    first = name;
  } else if (external && textOf(track["external-filename"])) {
    first = baseName(textOf(track["external-filename"]));
  } else {
    first = `Track ${track.id}`;
  }

  const parts = [first];
  const codec = codecLabel(textOf(track.codec));
  if (codec) parts.push(codec);
  if (track.type === "audio") {
    const channels = channelCount(track);
    if (channels !== null) parts.push(channelLabel(channels));
  }
  if (track.forced === true) parts.push("forced");
  if (external) parts.push("file");
  return parts.join(DOT);
}

/** Speed for watching a high-frame-rate recording in slow motion; null below 100 fps. */
export function slowMotionSpeed(fps: number | null | undefined): number | null {
  if (typeof fps !== "number" || !Number.isFinite(fps) || fps < 100) return null;
  return round((30 / fps) * 1000) / 1000;
}

/** A level with its sign: a plus before positive values; negative ones keep their own sign. */
export function signedLevel(value: number): string {
  return value > 0 ? `+${value}` : String(value);
}
