// What the player screen and its input need of the editor: edit mode, the save dialog, the
// running export, and the actions that keys, bars and the screen's own rules call.

import { editor, editorActions } from "../editor";
import type { EditOp } from "../bridge/records";

export type EditOpType = EditOp["type"];
/** The save dialog's tabs that the controls bar opens. */
export type SaveTab = "video" | "audio" | "split" | "join";

export interface EditorLink {
  /** Edit mode is on. */
  active: boolean;
  /** The editor's save dialog is open. */
  dialogOpen: boolean;
  /** An export job runs. */
  jobRunning: boolean;
  /** The open file is a raw video stream (the editor can only convert it to MP4). */
  raw: boolean;
  setEditMode(on: boolean): Promise<void>;
  /** Opens the save dialog on a tab, with a file type to preselect once (or none). */
  openSaveDialog(tab: SaveTab, wantFormat: "mp4" | null): void;
  closeDialog(): void;
  markStart(): void;
  markEnd(): void;
  addOp(type: EditOpType): void;
  undoOp(): void;
  /** The player shows another file (or none). */
  followPlayerPath(path: string | null): void;
  /** The position or the playing state changed. */
  previewTick(position: number | null, playing: boolean): void;
  /** The engine's audio filters were rebuilt (audio track or night mode changed). */
  reapplyPreviewMute(): void;
}

export const editorLink: EditorLink = {
  get active() {
    return editor.active;
  },
  get dialogOpen() {
    return editor.panel !== null;
  },
  get jobRunning() {
    return editor.job !== null;
  },
  get raw() {
    return editor.raw;
  },
  setEditMode: editorActions.setEditMode,
  openSaveDialog: editorActions.openSaveTab,
  closeDialog() {
    editor.panel = null;
  },
  markStart: editorActions.markStart,
  markEnd: editorActions.markEnd,
  addOp: editorActions.addOp,
  undoOp: editorActions.undoOp,
  followPlayerPath: editorActions.followPlayerPath,
  previewTick: editorActions.previewTick,
  reapplyPreviewMute: editorActions.reapplyPreviewMute,
};
