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

/** A plain copy of a record: no proxies, only JSON values. */
function plain<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export const Api = {
  snapshot: () => invoke<Snapshot>("get_snapshot"),
  uiReady: () => invoke<null>("ui_ready"),
  open: (path: string) => invoke<null>("open_file", { path }),
  addSubtitle: (path: string) => invoke<null>("add_subtitle", { path }),
  /** Each value becomes text by the standard conversion: 5 → "5", 0.25 → "0.25". */
  command: (...values: unknown[]) =>
    invoke<null>("mpv_command", { args: values.map((value) => String(value)) }),
  saveSettings: (settings: Settings) =>
    invoke<Settings>("save_settings", { settings: plain(settings) }),
  savePosition: () => invoke<null>("save_position"),
  refreshNeighbors: () => invoke<Neighbors>("refresh_neighbors"),
  openSibling: (step: 1 | -1) => invoke<null>("open_sibling", { step }),
  setNightMode: (on: boolean) => invoke<Settings>("set_night_mode", { on }),
  setSubStyle: (style: SubStyle) => invoke<Settings>("set_sub_style", { style: plain(style) }),
  audioDevices: () => invoke<AudioDevices>("audio_devices"),
  setAudioDevice: (name: string) => invoke<AudioDevices>("set_audio_device", { name }),
  screenshot: (withSubtitles: boolean) => invoke<string>("screenshot", { withSubtitles }),
  revealFile: (path: string) => invoke<null>("reveal_file", { path }),
  openDefaultApps: () => invoke<null>("open_default_apps"),
  setMini: (on: boolean, aspect: number | null) => invoke<boolean>("set_mini", { on, aspect }),
  editInfo: (path: string) => invoke<MediaInfo>("edit_info", { path }),
  editPlan: (path: string, ops: EditOp[], soundOnly = false) =>
    invoke<EditPlan>("edit_plan", { path, ops: plain(ops), soundOnly }),
  editJoinCheck: (paths: string[]) => invoke<string | null>("edit_join_check", { paths: plain(paths) }),
  editExport: (request: ExportRequest) => invoke<null>("edit_export", { request: plain(request) }),
  editCancel: () => invoke<null>("edit_cancel"),
  editPreview: (on: boolean) => invoke<null>("edit_preview", { on }),
  editPreviewMute: (muted: boolean) => invoke<null>("edit_preview_mute", { muted }),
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
