// The key dispatcher of the player: decides whether a key-down may act (text fields, a panel
// or the editor's save dialog drawn over the player, held keys) and carries out its action.

import type { Messages } from "../actions/messages";
import type { OpenActions } from "../actions/open";
import type { PlayerActions } from "../actions/player";
import type { EditorLink } from "../actions/editor-link";
import { overPlayer } from "./over-player";
import type { PlayerMirror, UiState } from "../stores";
import type { PanelName } from "../stores/ui.svelte";
import { mapKey, NonRepeatingActions, type KeyAction, type KeyActionType } from "./keys";

export const LOCK_IN_EDIT_MODE = "Leave edit mode first (E), then lock the controls.";

/** Actions that still act while a panel is open. */
const PANEL_KEYS: ReadonlySet<KeyActionType> = new Set<KeyActionType>(["escape", "help", "info", "settings", "swallow"]);
/** Actions that still act while the save dialog is open. */
const DIALOG_KEYS: ReadonlySet<KeyActionType> = new Set<KeyActionType>(["escape", "swallow"]);

const UNTYPED_INPUTS = new Set(["range", "checkbox"]);

/** An element that takes typed text: where keys belong to the element, not the player. */
export function isTextField(target: EventTarget | null): target is HTMLElement {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !UNTYPED_INPUTS.has(target.type);
  return target instanceof HTMLTextAreaElement || target.isContentEditable;
}

export interface KeyDispatchDeps {
  ui: UiState;
  player: PlayerMirror;
  actions: PlayerActions;
  open: Pick<OpenActions, "openFileDialog" | "openNeighbor">;
  messages: Pick<Messages, "showToast">;
  editor: EditorLink;
  /** The up-next countdown: its seconds are set while it runs. */
  upNext: { readonly seconds: number | null };
  /** Cancels the up-next countdown for this end of the file. */
  dismissUpNext(): void;
}

export interface KeyDispatch {
  onKeyDown(event: KeyboardEvent): void;
  runKeyAction(action: KeyAction): Promise<void>;
  togglePanel(name: PanelName): Promise<void>;
}

export function createKeyDispatch(deps: KeyDispatchDeps): KeyDispatch {
  const { ui, player, actions, open, messages, editor, upNext } = deps;
  const shown = () => overPlayer(ui.panel, editor);

  async function togglePanel(name: PanelName) {
    if (ui.mini) await actions.setMiniMode(false);
    ui.panel = ui.panel === name ? null : name;
  }

  function escape() {
    const over = shown();
    if (over.panel !== null) ui.panel = null;
    else if (over.saveDialog) editor.closeDialog();
    else if (ui.menu !== null) ui.menu = null;
    else if (editor.active) void editor.setEditMode(false);
    else if (upNext.seconds !== null) deps.dismissUpNext();
    else if (ui.mini) void actions.setMiniMode(false);
    else if (ui.fullscreen) void actions.toggleFullscreen(false);
  }

  async function runKeyAction(action: KeyAction) {
    switch (action.type) {
      case "togglePause": actions.togglePlayback(); break;
      case "skip": actions.skipBy(action.seconds); break;
      case "volume": actions.changeVolume(action.delta); break;
      case "pause":
        if (player.hasFile && !player.pause && !player.eof) actions.togglePlayback();
        break;
      case "mute": actions.toggleMute(); break;
      case "fullscreen":
        if (ui.mini) {
          await actions.setMiniMode(false);
          await actions.toggleFullscreen(true);
        } else {
          await actions.toggleFullscreen();
        }
        break;
      case "escape": escape(); break;
      case "frame": actions.stepFrame(action.dir); break;
      case "speed": actions.setSpeed(player.speed + action.delta); break;
      case "speedReset": actions.setSpeed(1); break;
      case "subDelay": actions.setSubDelay(player.subDelay + action.delta); break;
      case "audioDelay": actions.setAudioDelay(player.audioDelay + action.delta); break;
      case "cycleSub": actions.cycleSubtitle(); break;
      case "toggleSubs": actions.toggleSubtitleVisibility(); break;
      case "cycleAudio": actions.cycleAudioTrack(); break;
      case "percent": actions.seekPercent(action.value); break;
      case "open":
        if (!ui.engineError) await open.openFileDialog();
        break;
      case "help":
      case "info":
      case "settings":
        await togglePanel(action.type);
        break;
      case "nextFile": await open.openNeighbor(1); break;
      case "prevFile": await open.openNeighbor(-1); break;
      case "chapter": actions.stepChapter(action.dir); break;
      case "nightMode": await actions.switchNightMode(!ui.settings.nightMode); break;
      case "screenshot": await actions.takeScreenshot(action.withSubtitles); break;
      case "mini":
        if (editor.active) await editor.setEditMode(false);
        if (player.hasFile || ui.mini) await actions.toggleMiniMode();
        break;
      case "lock":
        if (editor.active) messages.showToast(LOCK_IN_EDIT_MODE, "info", 4000);
        else actions.setLocked(!ui.locked);
        break;
      case "edit":
        if (ui.mini) {
          await actions.setMiniMode(false);
          await editor.setEditMode(true);
        } else if (player.hasFile) {
          await editor.setEditMode(!editor.active);
        }
        break;
      case "markIn": editor.markStart(); break;
      case "markOut": editor.markEnd(); break;
      case "removePart": editor.addOp("remove"); break;
      case "undo": editor.undoOp(); break;
      case "swallow": break;
    }
  }

  function onKeyDown(event: KeyboardEvent) {
    if (isTextField(event.target)) {
      if (event.key === "Escape") event.target.blur();
      return;
    }
    const over = shown();
    const editMode = editor.active && over.panel === null && !over.saveDialog;
    const action = mapKey(event, ui.settings.skip, editMode);
    if (!action) return;
    if (over.panel !== null && !PANEL_KEYS.has(action.type)) return;
    if (over.saveDialog && !DIALOG_KEYS.has(action.type)) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.repeat && NonRepeatingActions.has(action.type)) return;
    runKeyAction(action).catch((failure) => console.error("zuvan: a key action failed:", failure));
  }

  return { onKeyDown, runKeyAction, togglePanel };
}
