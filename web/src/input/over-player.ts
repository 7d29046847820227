// What is drawn over the player that takes its keys: the open panel, or the editor's save
// dialog (drawn in edit mode while no panel is). Only what is on screen counts, so a dialog
// flag with nothing drawn for it leaves the keys and the bars working.

import type { PanelName } from "../stores";
import type { EditorLink } from "../actions/editor-link";

export interface OverPlayer {
  /** The panel drawn over the player, or null. */
  panel: PanelName | null;
  /** The editor's save dialog is drawn. */
  saveDialog: boolean;
}

export function overPlayer(
  panel: PanelName | null,
  editor: Pick<EditorLink, "active" | "dialogOpen">,
): OverPlayer {
  return { panel, saveDialog: panel === null && editor.active && editor.dialogOpen };
}
