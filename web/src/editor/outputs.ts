// What an export will make, as the save dialog shows it before saving: the split points and
// the number of parts a split makes (by the same rules as the native split), the widths
// offered for a GIF or a clip, the name results are named after, and the file type a result
// is likely to get (the native side decides the real container).

import { baseName } from "../format";

/** Split points closer than this to the file's ends, or to each other, are left out. */
const SPLIT_MARGIN = 1;
/** The shortest part length of an even split. */
const MIN_SPLIT_EVERY = 10;

/** The usable split points, ascending: within [1, duration − 1] and at least 1 s apart. */
export function cleanSplitPoints(points: readonly number[], duration: number): number[] {
  const sorted = points
    .filter((p) => Number.isFinite(p) && p >= SPLIT_MARGIN && p <= duration - SPLIT_MARGIN)
    .sort((a, b) => a - b);
  const out: number[] = [];
  for (const p of sorted) {
    if (out.length === 0 || p - out[out.length - 1] >= SPLIT_MARGIN) out.push(p);
  }
  return out;
}

/** How many parts a split every `every` seconds makes; 0 when it can't split. */
export function splitPartCount(duration: number, every: number): number {
  if (!(every >= MIN_SPLIT_EVERY) || !(duration > 0)) return 0;
  const n = Math.ceil(duration / every);
  const points: number[] = [];
  for (let i = 1; i < n; i++) points.push(i * every);
  return cleanSplitPoints(points, duration).length + 1;
}

const GifWidths: readonly number[] = Object.freeze([320, 480, 640, 800]);
const ClipWidths: readonly number[] = Object.freeze([480, 720, 1280, 1920]);
/** A source narrower than this counts as unknown. */
const MIN_SOURCE_WIDTH = 160;

/** The widths offered for a GIF or a clip: none wider than the source, and the source's own when it fits in. */
export function outputWidths(sourceWidth: number | null, forGif: boolean): number[] {
  const base = forGif ? GifWidths : ClipWidths;
  if (sourceWidth === null || !(sourceWidth >= MIN_SOURCE_WIDTH)) return [...base];
  const out = base.filter((width) => width <= sourceWidth);
  if (sourceWidth < base[base.length - 1] && !out.includes(sourceWidth)) out.push(sourceWidth);
  return out;
}

const SoundExtensions: Readonly<Record<string, string>> = Object.freeze({
  aac: "m4a",
  alac: "m4a",
  vorbis: "ogg",
  mp3: "mp3",
  ac3: "ac3",
  eac3: "eac3",
  flac: "flac",
  opus: "opus",
  dts: "dts",
});

/** The PCM kinds each file type holds, as the native side saves them (WAV only little-endian). */
const WavPcm = new Set([
  "pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_s64le", "pcm_f32le", "pcm_f64le", "pcm_alaw", "pcm_mulaw",
]);
const AiffPcm = new Set(["pcm_s16be", "pcm_s24be", "pcm_s32be", "pcm_f32be", "pcm_f64be", "pcm_s8"]);

/** The file type a sound track of this codec is saved as. */
export function soundFileExtension(codec: string): string {
  if (Object.hasOwn(SoundExtensions, codec)) return SoundExtensions[codec];
  if (WavPcm.has(codec)) return "wav";
  if (AiffPcm.has(codec)) return "aiff";
  return "mka";
}

/** Container-less streams become MP4; so does Flash's MP4 variant. */
const ToMp4 = new Set(["hevc", "h265", "265", "h264", "264", "f4v"]);
const KeptTypes = new Set([
  "mp4", "m4v", "mov", "3gp", "3g2", "mkv", "webm", "ts", "mts", "m2t", "tp", "trp", "m2ts", "avi",
  "divx", "xvid", "wmv", "asf", "flv", "mpg", "mpeg", "mpe", "vob", "ogv", "ogm", "dv",
]);

/** The file type a video saved "as the original" gets. */
export function sameTypeExtension(path: string): string {
  const dot = path.lastIndexOf(".");
  const after = dot >= 0 ? path.slice(dot + 1) : "";
  const extension = /[/\\]/.test(after) ? "" : after.toLowerCase();
  if (ToMp4.has(extension)) return "mp4";
  return KeptTypes.has(extension) ? extension : "mkv";
}

/**
 * The name the saved files are named after, as the native side makes it: the file's name
 * without its last extension (a name whose only dot starts it, and "..", stay whole);
 * "Video" when the path names no file.
 */
export function fileStem(path: string | null): string {
  const name = baseName(path);
  if (name === "" || /[\\/]$/.test(name)) return "Video";
  const dot = name.lastIndexOf(".");
  return dot > 0 && name !== ".." ? name.slice(0, dot) : name;
}

const Mp4Family = new Set(["mp4", "m4v", "mov", "3gp", "3g2"]);

export function isMp4Family(extension: string): boolean {
  return Mp4Family.has(extension);
}
