// What every area of the player actions works with: the stores, the native side, the two
// message channels, the page clock, and one way to send an engine command.

import type { ApiTable, EngineVerb, EngineVerbs, SeekMode } from "../../bridge/api";
import type { ShellTable } from "../../bridge/shell";
import type { PlayerMirror, PropertyUse, PropertyWith, UiState } from "../../stores";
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

/** An engine command of the page with the verb `V`, as its row in `EngineVerbs` says. */
type CommandOf<V extends EngineVerb> = (typeof EngineVerbs)[V] extends { args: "none" }
  ? [V]
  : (typeof EngineVerbs)[V] extends { args: "seek" }
    ? [V, string | number, SeekMode?]
    : (typeof EngineVerbs)[V] extends { args: "property"; use: infer U extends PropertyUse }
      ? [V, PropertyWith<U>]
      : (typeof EngineVerbs)[V] extends { args: "property value"; use: infer U extends PropertyUse }
        ? [V, PropertyWith<U>, string | number]
        : never;

/**
 * An engine command of the page, typed from `EngineVerbs`: "set", "add" and "cycle" name
 * properties whose rows allow it (`Properties`), numbers go as text by the standard conversion.
 */
export type EngineCommand = { [V in EngineVerb]: CommandOf<V> }[EngineVerb];

export interface ActionContext extends Required<PlayerActionDeps> {
  /** Sends one engine command; a failure shows as an error toast. */
  sendCommand(...command: EngineCommand): Promise<unknown>;
}

/** The engine's text for a flag property. */
export const yesNo = (on: boolean) => (on ? "yes" : "no");
