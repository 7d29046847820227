// The shell's built-ins that the page may call: window operations, web-view focus, the
// open-file dialog, and the window's focus, resize and drag-and-drop events.

import { invoke, listen } from "./native";

export type ResizeDirection =
  | "North"
  | "South"
  | "East"
  | "West"
  | "NorthEast"
  | "NorthWest"
  | "SouthEast"
  | "SouthWest";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title: string;
  multiple?: boolean;
  filters: DialogFilter[];
}

export interface DragDropEvent {
  type: "enter" | "over" | "leave" | "drop";
  paths?: string[];
  position?: { x: number; y: number };
}

export interface WindowSize {
  width: number;
  height: number;
}

export const ShellEvents = {
  focusChanged: "shell://focus-changed",
  resized: "shell://resized",
  dragDrop: "shell://drag-drop",
} as const;

export const Shell = {
  setFullscreen: (fullscreen: boolean) => invoke<null>("shell:window_set_fullscreen", { fullscreen }),
  isFullscreen: () => invoke<boolean>("shell:window_is_fullscreen"),
  setTitle: (title: string) => invoke<null>("shell:window_set_title", { title }),
  startDragging: () => invoke<null>("shell:window_start_dragging"),
  startResizeDragging: (direction: ResizeDirection) =>
    invoke<null>("shell:window_start_resize_dragging", { direction }),
  focusWebview: () => invoke<null>("shell:webview_set_focus"),
  /** The native open-file dialog: null when cancelled, a path, or a list of paths when multiple. */
  openDialog: (options: OpenDialogOptions) =>
    invoke<string | string[] | null>("shell:dialog_open", {
      title: options.title,
      multiple: options.multiple ?? false,
      directory: false,
      filters: options.filters.map((filter) => ({ name: filter.name, extensions: [...filter.extensions] })),
    }),
  onFocusChanged: (handler: (focused: boolean) => void) => listen<boolean>(ShellEvents.focusChanged, handler),
  onResized: (handler: (size: WindowSize) => void) => listen<WindowSize>(ShellEvents.resized, handler),
  onDragDrop: (handler: (event: DragDropEvent) => void) => listen<DragDropEvent>(ShellEvents.dragDrop, handler),
} as const;

export type ShellTable = typeof Shell;
