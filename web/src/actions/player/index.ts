// The player actions: every change the user makes to playback, whatever it comes from (a key,
// a click on the screen, the controls bar, a panel). Each one shows its change at once where
// the engine confirms later (holding the engine's echo for a moment), sends the engine
// command, and reports itself in a short on-screen message. The actions are written by area
// and composed here into the one object the page uses.

import { Api } from "../../bridge/api";
import { Shell } from "../../bridge/shell";
import { player as pagePlayer, ui as pageUi } from "../../stores";
import { monotonicNow } from "../../stores/clock";
import { messages as pageMessages } from "../messages";
import type { EngineCommand, PlayerActionDeps } from "./context";
import { createPictureActions, type PictureActions } from "./picture";
import { createPlaybackActions, type PlaybackActions } from "./playback";
import { createSoundActions, type SoundActions } from "./sound";
import { createSubtitleActions, type SubtitleActions } from "./subtitles";
import { createWindowActions, type WindowActions } from "./window";

export type { EngineCommand, PlayerActionDeps } from "./context";
export { Limits } from "./limits";
export { SCREENSHOT_TOAST_MS, type DeinterlaceMode, type PictureLevel } from "./picture";
export { UNLOCK_HINT_MS } from "./window";

export interface PlayerActions extends PlaybackActions, SoundActions, SubtitleActions, PictureActions, WindowActions {
  /** Sends one engine command; a failure shows as an error toast. */
  sendCommand(...command: EngineCommand): Promise<unknown>;
}

export function createPlayerActions(deps: PlayerActionDeps): PlayerActions {
  const { api, messages } = deps;
  const sendCommand = (...command: EngineCommand): Promise<unknown> =>
    api.command(...command).catch((failure: unknown) => {
      messages.toastError(failure);
    });
  const context = { ...deps, now: deps.now ?? monotonicNow, sendCommand };
  return {
    sendCommand,
    ...createPlaybackActions(context),
    ...createSoundActions(context),
    ...createSubtitleActions(context),
    ...createPictureActions(context),
    ...createWindowActions(context),
  };
}

export const playerActions = createPlayerActions({
  ui: pageUi,
  player: pagePlayer,
  api: Api,
  shell: Shell,
  messages: pageMessages,
});
