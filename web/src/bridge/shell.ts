// The shell's built-ins that the page may call: window operations, web-view focus, the
// open-file dialog, and the window's focus, resize and drag-and-drop events.

import { callerOf, type CallTable } from "./api";
import { listen } from "./native";
import type { DialogFilter } from "./records";

export type { DialogFilter } from "./records";

/** The directions "shell:window_start_resize_dragging" takes, as the window's edges are named. */
export const ResizeDirections = [
  "North",
  "South",
  "East",
  "West",
  "NorthEast",
  "NorthWest",
  "SouthEast",
  "SouthWest",
] as const;

export type ResizeDirection = (typeof ResizeDirections)[number];

export interface OpenDialogOptions {
  title: string;
  multiple?: boolean;
  filters: DialogFilter[];
}

/** The types of "shell://drag-drop": a drag came in, moved over the page, left it, or dropped. */
export const DragDropTypes = ["enter", "over", "leave", "drop"] as const;

/** Where a drag is over the page, in the page's pixels. */
export interface DropPosition {
  x: number;
  y: number;
}

/** Payload of "shell://drag-drop"; a drop names the dropped files. */
export interface DragDropEvent {
  type: (typeof DragDropTypes)[number];
  paths?: string[];
  position: DropPosition;
}

/** Payload of "shell://resized": the web view's size in device pixels. */
export interface WindowSize {
  width: number;
  height: number;
}

export const ShellEvents = {
  focusChanged: "shell://focus-changed",
  resized: "shell://resized",
  dragDrop: "shell://drag-drop",
} as const;

/**
 * The window's built-ins the page calls, each with its arguments' keys and kinds: every name and
 * key spelled once (the page's tests check the table against the native side's), and each call
 * below must send exactly these keys, with values of these kinds.
 */
export const ShellBuiltins = {
  "shell:window_set_fullscreen": { fullscreen: "bool" },
  "shell:window_is_fullscreen": {},
  "shell:window_set_title": { title: "text" },
  "shell:window_start_dragging": {},
  "shell:window_start_resize_dragging": { direction: "text" },
  "shell:webview_set_focus": {},
  "shell:dialog_open": { title: "text", multiple: "bool", filters: "DialogFilter list" },
} as const satisfies CallTable;

/** Calls a built-in with its argument record, as its row in `ShellBuiltins` gives it. */
const call = callerOf(ShellBuiltins);

export const Shell = {
  setFullscreen: (fullscreen: boolean): Promise<null> => call("shell:window_set_fullscreen", { fullscreen }),
  isFullscreen: (): Promise<boolean> => call("shell:window_is_fullscreen"),
  setTitle: (title: string): Promise<null> => call("shell:window_set_title", { title }),
  startDragging: (): Promise<null> => call("shell:window_start_dragging"),
  startResizeDragging: (direction: ResizeDirection): Promise<null> =>
    call("shell:window_start_resize_dragging", { direction }),
  focusWebview: (): Promise<null> => call("shell:webview_set_focus"),
  /** The native open-file dialog: null when cancelled, a path, or a list of paths when multiple. */
  openDialog: (options: OpenDialogOptions): Promise<string | string[] | null> =>
    call("shell:dialog_open", {
      title: options.title,
      multiple: options.multiple ?? false,
      filters: options.filters.map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
    }),
  onFocusChanged: (handler: (focused: boolean) => void) => listen<boolean>(ShellEvents.focusChanged, handler),
  onResized: (handler: (size: WindowSize) => void) => listen<WindowSize>(ShellEvents.resized, handler),
  onDragDrop: (handler: (event: DragDropEvent) => void) => listen<DragDropEvent>(ShellEvents.dragDrop, handler),
} as const;

export type ShellTable = typeof Shell;
