// Everything the screen shows besides the mirrored engine properties: the live settings, what
// the native side reported, and the state of the screen.

import type {
  AudioDevice,
  Neighbors,
  PlaybackError,
  RawInfo,
  ReadyReport,
  Settings,
} from "../bridge/records";
import { copyDefaultSettings } from "./defaults";

/** The open menu of the bottom bar: the controls bar's, or the edit bar's Changes menu. */
export type MenuName = "subs" | "audio" | "speed" | "picture" | "more" | "chapters" | "changes";
export type PanelName = "settings" | "info" | "help" | "subStyle";

export interface OsdMessage {
  text: string;
  /** An icon name, or the empty text for none. */
  icon: string;
}

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  text: string;
  kind: "info" | "error";
  actions: ToastAction[];
}

export class UiState {
  settings = $state<Settings>(copyDefaultSettings());
  engineError = $state<string | null>(null);
  warnings = $state<string[]>([]);
  engineVersion = $state<string | null>(null);
  ffmpegVersion = $state<string | null>(null);
  debugBuild = $state(false);
  dataDir = $state("");
  ready = $state<ReadyReport | null>(null);
  error = $state<PlaybackError | null>(null);
  opening = $state<string | null>(null);
  menu = $state<MenuName | null>(null);
  panel = $state<PanelName | null>(null);
  osd = $state<OsdMessage | null>(null);
  toast = $state<Toast | null>(null);
  neighbors = $state<Neighbors>({ prev: null, next: null });
  raw = $state<RawInfo | null>(null);
  mini = $state(false);
  shotFlash = $state(0);
  audioDevices = $state<AudioDevice[]>([]);
  locked = $state(false);
  unlockHint = $state(false);
  resumeOffer = $state<number | null>(null);
  fullscreen = $state(false);
  dragOver = $state(false);
}
