// The page's editor: its one record and the actions on it, wired to the page's stores, the
// command table, the shell's file dialog and the message channels.

import { messages } from "../actions/messages";
import { openPath } from "../actions/open";
import { Api } from "../bridge/api";
import { Shell } from "../bridge/shell";
import { player, ui } from "../stores";
import { createEditorActions } from "./actions";
import { createExportActions } from "./export-actions";
import { EditorStore } from "./store.svelte";

export const editor = new EditorStore(player, ui);

export const editorActions = createEditorActions({
  store: editor,
  player,
  ui,
  api: Api,
  messages,
});

export const exportActions = createExportActions({
  store: editor,
  api: Api,
  shell: Shell,
  messages,
  openPath,
});
