// The page's editor: its one record and the actions on it, wired to the page's stores, the
// command table and the message channels.

import { messages } from "../actions/messages";
import { Api } from "../bridge/api";
import { player, ui } from "../stores";
import { createEditorActions } from "./actions";
import { drawsSaveDialog } from "./save-dialog";
import { EditorStore } from "./store.svelte";

export const editor = new EditorStore(player, ui);

export const editorActions = createEditorActions({
  store: editor,
  player,
  ui,
  api: Api,
  messages,
  drawsSaveDialog,
});
