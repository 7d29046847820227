// What the controls bar, its menus, the mini player and the edit bar show, worked out from the
// stores' values, and the rules they run: the wheel's skip over a seek bar, opening and closing
// a menu, and opening one of the editor's save tabs from the More menu.

import { Limits } from "../actions/player/limits";
import type { PictureLevel } from "../actions/player/picture";
import type { SkipSettings } from "../bridge/records";
import { chapterTitle, formatTime, MINUS, round, TIMES, type ChapterLike } from "../format";
import type { EditorLink, SaveTab } from "../actions/editor-link";

export type { SaveTab };
import type { MenuName, UiState } from "../stores";

/** The speed menu's choices, in order. */
export const SpeedChoices: readonly number[] = Object.freeze([0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2]);

export const PictureSliders: readonly { property: PictureLevel; label: string }[] = Object.freeze([
  { property: "brightness", label: "Brightness" },
  { property: "contrast", label: "Contrast" },
]);

export const DeinterlaceModes = Object.freeze(["auto", "yes", "no"] as const);

/** The top of the volume slider's range. */
export const VOLUME_MAX = Limits.volume.max;

/** The play button of the bar and the mini player: play again at the end, else play or pause. */
export function playButton(eof: boolean, paused: boolean): { icon: "reset" | "play" | "pause"; text: string } {
  if (eof) return { icon: "reset", text: "Play again" };
  return paused ? { icon: "play", text: "Play" } : { icon: "pause", text: "Pause" };
}

/** A wheel step over a seek bar skips as the arrow keys do: forward (1) or back (-1). */
export function wheelSkipSeconds(skip: SkipSettings, direction: 1 | -1): number {
  return direction > 0 ? skip.arrowForward : -skip.arrowBack;
}

/** A speed menu row: "Normal" for 1, else the number and ×. */
export function speedChoiceLabel(speed: number): string {
  return speed === 1 ? "Normal" : `${speed}${TIMES}`;
}

/** The speed pill: the speed and × ("1×" at normal speed). */
export function speedPillText(speed: number): string {
  return `${speed}${TIMES}`;
}

export function volumeIcon(volume: number, muted: boolean): "mute" | "volume-low" | "volume" {
  if (muted || volume === 0) return "mute";
  return volume < 50 ? "volume-low" : "volume";
}

/** Every time the bar shows has hours when the file lasts an hour or more. */
export function isLongFormat(duration: number | null): boolean {
  return (duration ?? 0) >= 3600;
}

/**
 * The time read-out's first part: the position, or with `remaining` and a known, non-zero
 * duration, "−" and the time left (never below 0).
 */
export function timeText(position: number | null, duration: number | null, remaining: boolean): string {
  const long = isLongFormat(duration);
  if (remaining && duration !== null && duration !== 0) {
    return MINUS + formatTime(Math.max(0, duration - (position ?? 0)), long);
  }
  return formatTime(position, long);
}

export function durationText(duration: number | null): string {
  return formatTime(duration ?? 0, isLongFormat(duration));
}

export function pictureChanged(brightness: number, contrast: number, deinterlace: string): boolean {
  return brightness !== 0 || contrast !== 0 || deinterlace !== "auto";
}

/** The chapter button's title: the current chapter's, or the first one's before it; "" without chapters. */
export function barChapterTitle(chapters: readonly ChapterLike[], chapter: number): string {
  if (chapters.length === 0) return "";
  return chapterTitle(chapters, chapter < 0 ? 0 : chapter);
}

/** The sound output the user chose: its name, or "auto" for none. */
export function chosenOutput(saved: string | null): string {
  return saved ?? "auto";
}

/** The chosen output is not the one the engine plays through. */
export function outputMissing(chosen: string, current: string): boolean {
  return chosen !== "auto" && current !== chosen;
}

/** The subtitle position as the menu reads it: "Bottom" at 100 or more, else how far up. */
export function subPositionText(position: number): string {
  return position >= 100 ? "Bottom" : `${100 - position} up`;
}

/** The volume slider's and the read-out's value: 0 while muted. */
export function shownVolume(volume: number, muted: boolean): number {
  return muted ? 0 : round(volume);
}

/** Opens the named menu, or closes it when it is the open one; the audio menu asks for the outputs afresh. */
export function toggleMenu(ui: Pick<UiState, "menu">, name: MenuName, refreshAudioDevices: () => Promise<void>): void {
  ui.menu = ui.menu === name ? null : name;
  if (ui.menu === "audio") void refreshAudioDevices();
}

export type EditorPanelTarget = Pick<EditorLink, "active" | "raw" | "setEditMode" | "openSaveDialog">;

/**
 * A More-menu row that leads to the editor's save dialog: closes the menu, enters edit mode
 * and, once the editor is on, opens the dialog on the asked tab ("video" for a raw stream).
 */
export async function openEditorPanel(
  ui: Pick<UiState, "menu">,
  editor: EditorPanelTarget,
  tab: SaveTab,
  wantFormat: "mp4" | null = null,
): Promise<void> {
  ui.menu = null;
  await editor.setEditMode(true);
  if (!editor.active) return;
  editor.openSaveDialog(editor.raw ? "video" : tab, wantFormat);
}
