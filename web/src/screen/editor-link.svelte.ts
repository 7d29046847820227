// What the player screen and its input need of the editor: a reactive record that the editor
// fills in when it is loaded; until then edit mode is never on and its actions do nothing.

export type EditOpType = "remove" | "keep" | "mute";

export interface EditorLink {
  /** Edit mode is on. */
  active: boolean;
  /** The editor's save dialog is open. */
  dialogOpen: boolean;
  /** An export job runs. */
  jobRunning: boolean;
  setEditMode(on: boolean): Promise<void>;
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
  setEditMode: () => Promise.resolve(),
  closeDialog: () => {},
  markStart: () => {},
  markEnd: () => {},
  addOp: () => {},
  undoOp: () => {},
  followPlayerPath: () => {},
  previewTick: () => {},
  reapplyPreviewMute: () => {},
});
