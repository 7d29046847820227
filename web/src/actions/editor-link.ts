// What the player's controls, keys and screen need of the editor (edit mode, the save dialog,
// the running export, the actions they call), as an interface: the editor sits above them,
// and the screen hands them its link (screen/editor-link).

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
  /** The position changed. */
  previewTick(position: number | null): void;
}
