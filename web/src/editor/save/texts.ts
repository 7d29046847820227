// The save dialog's fixed words: the tabs, titles and button labels by kind, and the rotation
// and smoothness choices.

import type { ExportKind } from "../../bridge/records";

export interface SaveTab {
  id: ExportKind;
  label: string;
  icon: string;
  tip: string;
}

export const SaveTabs: readonly SaveTab[] = Object.freeze([
  { id: "video", label: "Video", icon: "save", tip: "Save the edited video" },
  { id: "audio", label: "Sound only", icon: "music", tip: "Save only the sound" },
  { id: "split", label: "Split", icon: "split", tip: "Split into parts" },
  { id: "join", label: "Join", icon: "join", tip: "Join with other videos" },
  { id: "gif", label: "GIF", icon: "gif", tip: "Animated GIF of the marked part" },
  { id: "clip", label: "Clip", icon: "film", tip: "Short MP4 clip of the marked part" },
]);

/** The tabs of a file without a picture. */
const SoundFileTabs: ReadonlySet<ExportKind> = new Set(["audio", "split", "join"]);

export const SaveTitles: Readonly<Record<ExportKind, string>> = Object.freeze({
  video: "Save edited video",
  audio: "Save sound only",
  split: "Split into parts",
  join: "Join videos",
  gif: "Make a GIF",
  clip: "Make a clip",
});

export const SaveButtonLabels: Readonly<Record<ExportKind, string>> = Object.freeze({
  video: "Save video",
  audio: "Save sound",
  split: "Split",
  join: "Join",
  gif: "Make GIF",
  clip: "Make clip",
});

export type Rotation = 0 | 90 | 180 | 270;

export const RotationChoices: readonly { value: Rotation; label: string; tip: string }[] = Object.freeze([
  { value: 0, label: "As it is", tip: "Keep the picture as it is" },
  { value: 90, label: "90° right", tip: "Turn the picture a quarter turn clockwise" },
  { value: 180, label: "Upside down", tip: "Turn the picture upside down" },
  { value: 270, label: "90° left", tip: "Turn the picture a quarter turn counter-clockwise" },
]);

/** A GIF's pictures per second that the dialog offers. */
export const GifSmoothness: readonly number[] = Object.freeze([10, 12, 15, 20]);

export const RAW_TITLE = "Save as MP4";
export const SOUND_TITLE = "Save sound";

/** The kind the dialog saves: for a file without a picture, the picture tabs save its sound. */
export function currentKind(panel: ExportKind | null, soundFile: boolean): ExportKind {
  if (soundFile && (panel === "video" || panel === "gif" || panel === "clip")) return "audio";
  return panel ?? "video";
}

export function visibleTabs(soundFile: boolean): readonly SaveTab[] {
  return soundFile ? SaveTabs.filter((tab) => SoundFileTabs.has(tab.id)) : SaveTabs;
}

/** The icon of a kind's tab and Save button. */
export function tabIcon(kind: ExportKind): string {
  return SaveTabs.find((tab) => tab.id === kind)?.icon ?? "save";
}

export function dialogTitle(kind: ExportKind, raw: boolean, soundFile: boolean): string {
  if (raw) return RAW_TITLE;
  if (soundFile && kind === "audio") return SOUND_TITLE;
  return SaveTitles[kind];
}
