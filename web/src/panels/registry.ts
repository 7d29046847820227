// The panels the page draws over the player, by name. App draws the one that UiState.panel
// names; the rows, keys and the open-speed badge open them through openPanel.

import type { Component } from "svelte";
import type { PanelName, UiState } from "../stores";
import InfoPanel from "./InfoPanel.svelte";
import SettingsPanel from "./SettingsPanel.svelte";
import ShortcutsPanel from "./ShortcutsPanel.svelte";
import SubStylePanel from "./SubStylePanel.svelte";

export type PanelComponent = Component<{ onclose: () => void }>;

export const panelComponents: Readonly<Record<PanelName, PanelComponent>> = Object.freeze({
  settings: SettingsPanel,
  info: InfoPanel,
  help: ShortcutsPanel,
  subStyle: SubStylePanel,
});

/** Opens the named panel in place of any other. */
export function openPanel(ui: Pick<UiState, "panel">, name: PanelName): void {
  ui.panel = name;
}
