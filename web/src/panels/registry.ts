// The panels the page draws, by name. A panel is drawn only when its component is here, so a
// panel name without one never counts as open: opening it says that it isn't available and
// changes nothing, and the keys and the bars never wait on a panel that isn't on screen.

import type { Component } from "svelte";
import type { Messages } from "../actions/messages";
import type { PanelName, UiState } from "../stores";

export type PanelComponent = Component<{ onclose: () => void }>;

/** The panel components by name; a panel takes its place here when it is built. */
export const panelComponents: Partial<Record<PanelName, PanelComponent>> = {};

const Unavailable: Record<PanelName, string> = {
  settings: "The settings panel isn't available in this version of Zuvan.",
  info: "The file info panel isn't available in this version of Zuvan.",
  help: "The keyboard shortcuts panel isn't available in this version of Zuvan.",
  subStyle: "The subtitle style panel isn't available in this version of Zuvan.",
};

export type DrawsPanel = (name: PanelName) => boolean;

export const canDrawPanel: DrawsPanel = (name) => panelComponents[name] !== undefined;

/** Opens a panel the page can draw; for one it cannot, says so and leaves the screen as it is. */
export function openPanel(
  ui: Pick<UiState, "panel">,
  messages: Pick<Messages, "showToast">,
  name: PanelName,
  drawsPanel: DrawsPanel = canDrawPanel,
): void {
  if (drawsPanel(name)) ui.panel = name;
  else messages.showToast(Unavailable[name], "info");
}
