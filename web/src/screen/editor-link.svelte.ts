// What the player screen and its input need of the editor: a reactive record that the editor
// fills in when it is loaded; until then edit mode is never on and its actions do nothing.

export type EditOpType = "remove" | "keep" | "mute";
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

export const editorLink: EditorLink = $state({
  active: false,
  dialogOpen: false,
  jobRunning: false,
  raw: false,
  setEditMode: () => Promise.resolve(),
  openSaveDialog: () => {},
  closeDialog: () => {},
  markStart: () => {},
  markEnd: () => {},
  addOp: () => {},
  undoOp: () => {},
  followPlayerPath: () => {},
  previewTick: () => {},
  reapplyPreviewMute: () => {},
});
