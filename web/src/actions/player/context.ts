// What every area of the player actions works with: the stores, the native side, the two
// message channels, the page clock, and one way to send an engine command.

import type { ApiTable, EngineCommand } from "../../bridge/api";
import type { ShellTable } from "../../bridge/shell";
import type { PlayerMirror, UiState } from "../../stores";
import type { Clock } from "../../stores/clock";
import type { Messages } from "../messages";

export interface PlayerActionDeps {
  ui: UiState;
  player: PlayerMirror;
  api: Pick<
    ApiTable,
    "command" | "screenshot" | "revealFile" | "audioDevices" | "setAudioDevice" | "setNightMode" | "setSubStyle" | "setMini"
  >;
  shell: Pick<ShellTable, "setFullscreen">;
  messages: Pick<Messages, "showOsd" | "showToast" | "toastError">;
  /** The page clock, for adding up quick skips. */
  now?: Clock;
}

export type { EngineCommand };

export interface ActionContext extends Required<PlayerActionDeps> {
  /** Sends one engine command; a failure shows as an error toast. */
  sendCommand(...command: EngineCommand): Promise<unknown>;
}

/** The engine's text for a flag property. */
export const yesNo = (on: boolean) => (on ? "yes" : "no");
