// The editor's save dialog, drawn over the player in edit mode while its tab is set. The page
// draws it only when its component is here: until then the tabs are never opened, so the
// keys and the bars never wait on a dialog that isn't on screen.

import type { Component } from "svelte";

export type SaveDialogComponent = Component<{ onclose: () => void }>;

export const saveDialog: { component: SaveDialogComponent | null } = { component: null };

export const drawsSaveDialog = (): boolean => saveDialog.component !== null;
