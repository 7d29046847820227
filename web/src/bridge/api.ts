// The page's command table: one operation per native command. No operation catches its own
// failure; callers decide what a failure means (most show it as an error toast).

import { invoke } from "./native";
import type {
  AudioDevices,
  DialogFilter,
  EditOp,
  EditPlan,
  ExportRequest,
  MediaInfo,
  Neighbors,
  Settings,
  Snapshot,
  SubStyle,
} from "./records";
import type { PropertyUse, PropertyWith } from "../stores";

/** What an argument of a native call holds, by the kind's name, as the native side names it. */
export type ArgKinds = {
  text: string;
  bool: boolean;
  i32: number;
  "text list": string[];
  "number or null": number | null;
  "range list": [number, number][];
  Settings: Settings;
  SubStyle: SubStyle;
  "EditOp list": EditOp[];
  ExportRequest: ExportRequest;
  "DialogFilter list": DialogFilter[];
};

/** A table of native calls, each with its arguments' keys and kinds. */
export type CallTable = Record<string, Record<string, keyof ArgKinds>>;

/** The argument record of a row of a call table. */
type ArgsOfRow<Row> = { -readonly [K in keyof Row]: ArgKinds[Row[K] & keyof ArgKinds] };

/**
 * The caller of a table's calls: each takes the argument record of its row (none for a row
 * without arguments); the answer's type is the one the operation states.
 */
export function callerOf<Table extends CallTable>(_table: Table) {
  return <T, N extends keyof Table & string>(
    name: N,
    ...args: keyof ArgsOfRow<Table[N]> extends never ? [] : [ArgsOfRow<Table[N]>]
  ): Promise<T> => invoke<T>(name, args[0]);
}

/**
 * The native commands the page calls, each with its arguments' keys and kinds: every name and
 * key spelled once (the page's tests check the table against the native side's), and each call
 * below must send exactly these keys, with values of these kinds.
 */
export const Commands = {
  get_snapshot: {},
  ui_ready: {},
  open_file: { path: "text" },
  open_sibling: { step: "i32" },
  refresh_neighbors: {},
  add_subtitle: { path: "text" },
  mpv_command: { args: "text list" },
  save_position: {},
  save_settings: { settings: "Settings" },
  set_night_mode: { on: "bool" },
  set_sub_style: { style: "SubStyle" },
  edit_preview: { on: "bool" },
  edit_preview_skips: { path: "text", parts: "range list", muted: "range list" },
  screenshot: { withSubtitles: "bool" },
  reveal_file: { path: "text" },
  open_default_apps: {},
  audio_devices: {},
  set_audio_device: { name: "text" },
  set_mini: { on: "bool", aspect: "number or null" },
  edit_info: { path: "text" },
  edit_plan: { path: "text", ops: "EditOp list", soundOnly: "bool" },
  edit_split_plan: { request: "ExportRequest" },
  edit_join_check: { paths: "text list" },
  edit_export: { request: "ExportRequest" },
  edit_cancel: {},
} as const satisfies CallTable;

export type CommandName = keyof typeof Commands;

export const CommandNames = Object.keys(Commands) as CommandName[];

/** Calls a command with its argument record, as its row in `Commands` gives it. */
const call = callerOf(Commands);

/** A plain copy of a record: no proxies, only JSON values. */
function plain<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

/** A plain copy of a list of ranges, as pairs. */
function plainRanges(ranges: readonly (readonly [number, number])[]): [number, number][] {
  return ranges.map(([from, to]): [number, number] => [from, to]);
}

export const Api = {
  snapshot: (): Promise<Snapshot> => call("get_snapshot"),
  uiReady: (): Promise<null> => call("ui_ready"),
  open: (path: string): Promise<null> => call("open_file", { path }),
  addSubtitle: (path: string): Promise<null> => call("add_subtitle", { path }),
  /** Each value becomes text by the standard conversion: 5 → "5", 0.25 → "0.25". */
  command: (...values: EngineCommand): Promise<null> =>
    call("mpv_command", { args: values.map((value) => String(value)) }),
  saveSettings: (settings: Settings): Promise<Settings> =>
    call("save_settings", { settings: plain(settings) }),
  savePosition: (): Promise<null> => call("save_position"),
  refreshNeighbors: (): Promise<Neighbors> => call("refresh_neighbors"),
  openSibling: (step: 1 | -1): Promise<null> => call("open_sibling", { step }),
  setNightMode: (on: boolean): Promise<Settings> => call("set_night_mode", { on }),
  setSubStyle: (style: SubStyle): Promise<Settings> => call("set_sub_style", { style: plain(style) }),
  audioDevices: (): Promise<AudioDevices> => call("audio_devices"),
  setAudioDevice: (name: string): Promise<AudioDevices> => call("set_audio_device", { name }),
  screenshot: (withSubtitles: boolean): Promise<string> => call("screenshot", { withSubtitles }),
  revealFile: (path: string): Promise<null> => call("reveal_file", { path }),
  openDefaultApps: (): Promise<null> => call("open_default_apps"),
  setMini: (on: boolean, aspect: number | null): Promise<boolean> => call("set_mini", { on, aspect }),
  editInfo: (path: string): Promise<MediaInfo> => call("edit_info", { path }),
  editPlan: (path: string, ops: EditOp[], soundOnly = false): Promise<EditPlan> =>
    call("edit_plan", { path, ops: plain(ops), soundOnly }),
  /** The plan of a split as its save will plan it: the parts (its segments) and what the save will say. */
  editSplitPlan: (request: ExportRequest): Promise<EditPlan> =>
    call("edit_split_plan", { request: plain(request) }),
  editJoinCheck: (paths: string[]): Promise<string | null> => call("edit_join_check", { paths: plain(paths) }),
  editExport: (request: ExportRequest): Promise<null> => call("edit_export", { request: plain(request) }),
  editCancel: (): Promise<null> => call("edit_cancel"),
  editPreview: (on: boolean): Promise<null> => call("edit_preview", { on }),
  /**
   * The parts of the file at `path` that the preview plays past and the stretches of it whose
   * sound the preview silences; none of either ends both.
   */
  editPreviewSkips: (
    path: string,
    parts: readonly (readonly [number, number])[],
    muted: readonly (readonly [number, number])[] = [],
  ): Promise<null> =>
    call("edit_preview_skips", { path, parts: plainRanges(parts), muted: plainRanges(muted) }),
} as const;

export type ApiTable = typeof Api;

/** The third argument of "seek": how its number counts and how exactly it lands. */
export const SeekModes = [
  "relative",
  "absolute",
  "relative+exact",
  "absolute+exact",
  "absolute-percent",
  "relative+keyframes",
  "absolute+keyframes",
  "absolute-percent+exact",
  "absolute-percent+keyframes",
] as const;

export type SeekMode = (typeof SeekModes)[number];

/** What follows an engine command's verb, by the native side's name for it. */
export type VerbArgs = "none" | "seek" | "property" | "property value";

/**
 * The engine commands the page sends through `mpv_command`, each verb with what follows it and,
 * for the property verbs, the use a property's row must allow (`Properties`): every verb and
 * mode spelled once; the page's tests check the table against the native side's, and the
 * commands the page sends are typed from it (`EngineCommand`).
 */
export const EngineVerbs = {
  "frame-step": { args: "none" },
  "frame-back-step": { args: "none" },
  seek: { args: "seek", modes: SeekModes },
  cycle: { args: "property", use: "cycle" },
  add: { args: "property value", use: "add" },
  set: { args: "property value", use: "set" },
} as const satisfies Record<string, { args: VerbArgs; modes?: readonly string[]; use?: string }>;

export type EngineVerb = keyof typeof EngineVerbs;

/** An engine command of the page with the verb `V`, as its row in `EngineVerbs` says. */
type CommandOf<V extends EngineVerb> = (typeof EngineVerbs)[V] extends { args: "none" }
  ? [V]
  : (typeof EngineVerbs)[V] extends { args: "seek" }
    ? [V, string | number, SeekMode?]
    : (typeof EngineVerbs)[V] extends { args: "property"; use: infer U extends PropertyUse }
      ? [V, PropertyWith<U>]
      : (typeof EngineVerbs)[V] extends { args: "property value"; use: infer U extends PropertyUse }
        ? [V, PropertyWith<U>, string | number]
        : never;

/**
 * An engine command of the page, typed from `EngineVerbs`: "set", "add" and "cycle" name
 * properties whose rows allow it (`Properties`), numbers go as text by the standard conversion.
 */
export type EngineCommand = { [V in EngineVerb]: CommandOf<V> }[EngineVerb];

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
