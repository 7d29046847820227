// The player screen's link to the editor: what its controls, keys and rules need of edit mode,
// the save dialog, the running export and the editor's actions (see actions/editor-link).

import type { EditorLink } from "../actions/editor-link";
import { editor, editorActions } from "../editor";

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
};
