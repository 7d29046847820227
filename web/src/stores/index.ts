// The page-wide store instances, created when the page loads.

import { PlayerMirror } from "./player.svelte";
import { UiState } from "./ui.svelte";

export const ui = new UiState();
export const player = new PlayerMirror(ui);

export { PlayerMirror, UiState };
export { Properties } from "./player.svelte";
export type { PropertyKind, PropertyName, PropertyUse, PropertyWith } from "./player.svelte";
export { defaultSettings, defaultSubStyle, copyDefaultSettings } from "./defaults";
export type { MenuName, PanelName } from "./ui.svelte";
export { SettingRanges, SubStyleChoices } from "./setting-ranges";
export type { Limit, SubColour, SubFont } from "./setting-ranges";
