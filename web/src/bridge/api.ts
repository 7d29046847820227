// The page's command table: one operation per native command. No operation catches its own
// failure; callers decide what a failure means (most show it as an error toast).

import { invoke } from "./native";
import type {
  AudioDevices,
  EditOp,
  EditPlan,
  ExportRequest,
  MediaInfo,
  Neighbors,
  Settings,
  Snapshot,
  SubStyle,
} from "./records";

/** The native commands the page calls, each name spelled once (the page's tests check the list against the native side's). */
export const CommandNames = [
  "get_snapshot",
  "ui_ready",
  "open_file",
  "open_sibling",
  "refresh_neighbors",
  "add_subtitle",
  "mpv_command",
  "save_position",
  "save_settings",
  "set_night_mode",
  "set_sub_style",
  "edit_preview",
  "edit_preview_mute",
  "screenshot",
  "reveal_file",
  "open_default_apps",
  "audio_devices",
  "set_audio_device",
  "set_mini",
  "edit_info",
  "edit_plan",
  "edit_join_check",
  "edit_export",
  "edit_cancel",
] as const;

export type CommandName = (typeof CommandNames)[number];

function call<T>(name: CommandName, args?: Record<string, unknown>): Promise<T> {
  return invoke<T>(name, args);
}

/** A plain copy of a record: no proxies, only JSON values. */
function plain<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export const Api = {
  snapshot: () => call<Snapshot>("get_snapshot"),
  uiReady: () => call<null>("ui_ready"),
  open: (path: string) => call<null>("open_file", { path }),
  addSubtitle: (path: string) => call<null>("add_subtitle", { path }),
  /** Each value becomes text by the standard conversion: 5 → "5", 0.25 → "0.25". */
  command: (...values: unknown[]) =>
    call<null>("mpv_command", { args: values.map((value) => String(value)) }),
  saveSettings: (settings: Settings) =>
    call<Settings>("save_settings", { settings: plain(settings) }),
  savePosition: () => call<null>("save_position"),
  refreshNeighbors: () => call<Neighbors>("refresh_neighbors"),
  openSibling: (step: 1 | -1) => call<null>("open_sibling", { step }),
  setNightMode: (on: boolean) => call<Settings>("set_night_mode", { on }),
  setSubStyle: (style: SubStyle) => call<Settings>("set_sub_style", { style: plain(style) }),
  audioDevices: () => call<AudioDevices>("audio_devices"),
  setAudioDevice: (name: string) => call<AudioDevices>("set_audio_device", { name }),
  screenshot: (withSubtitles: boolean) => call<string>("screenshot", { withSubtitles }),
  revealFile: (path: string) => call<null>("reveal_file", { path }),
  openDefaultApps: () => call<null>("open_default_apps"),
  setMini: (on: boolean, aspect: number | null) => call<boolean>("set_mini", { on, aspect }),
  editInfo: (path: string) => call<MediaInfo>("edit_info", { path }),
  editPlan: (path: string, ops: EditOp[], soundOnly = false) =>
    call<EditPlan>("edit_plan", { path, ops: plain(ops), soundOnly }),
  editJoinCheck: (paths: string[]) => call<string | null>("edit_join_check", { paths: plain(paths) }),
  editExport: (request: ExportRequest) => call<null>("edit_export", { request: plain(request) }),
  editCancel: () => call<null>("edit_cancel"),
  editPreview: (on: boolean) => call<null>("edit_preview", { on }),
  editPreviewMute: (muted: boolean) => call<null>("edit_preview_mute", { muted }),
} as const;

export type ApiTable = typeof Api;

/** The player's events, by key. "player://engine-stopped" is named but nobody listens to it. */
export const EventNames = {
  prop: "player://prop",
  fileStart: "player://file-start",
  ready: "player://ready",
  error: "player://error",
  commandError: "player://command-error",
  engineStopped: "player://engine-stopped",
  engineError: "player://engine-error",
  neighbors: "player://neighbors",
  mini: "player://mini",
  notice: "player://notice",
  raw: "player://raw",
  edit: "player://edit",
} as const;
