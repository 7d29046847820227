// Every change to the editor's record besides a few plain assignments of its components:
// edit mode, following the player to another file, the probe result, the marks, the
// operations with their undo, the plan (asked of the native side once changes settle, late
// answers dropped), and the preview while playing, which the native side has skip removed
// parts (it hears every picture's position, the page only a few a second) and silence muted
// ones.

import type { ApiTable } from "../bridge/api";
import { failureText } from "../bridge/native";
import type { EditOp, EditPlan } from "../bridge/records";
import type { Messages } from "../actions/messages";
import { clamp } from "../format";
import { keyHint } from "../input/key-hints";
import type { PlayerMirror, UiState } from "../stores";
import { Timeout } from "../stores/clock";
import { formatEditTime } from "./edit-texts";
import { keptRanges, MIN_PIECE, mutedRanges, type Range } from "./ranges";
import { HISTORY_LIMIT, type EditorStore, type ExportTab } from "./store.svelte";

/** Changes within this long of each other cost one native plan. */
export const PLAN_DELAY_MS = 200;
export const RAW_TOAST_MS = 7000;
export const NO_MARK_TOAST_MS = 6000;
export const NOTHING_LEFT_TOAST_MS = 4000;

export const Texts = Object.freeze({
  editModeOn: `Edit mode: mark a part with ${keyHint("markIn")} and ${keyHint("markOut")}`,
  editModeOff: "Edit mode off",
  rawOnlyMp4: "Raw video streams can only be converted to MP4. Save it as MP4 first, then edit that.",
  markFirst: `Mark a part first: press ${keyHint("markIn")} at its start and ${keyHint("markOut")} at its end (or use the buttons).`,
  nothingLeft: "That would remove everything.",
  allCleared: "All changes cleared",
  nothingToUndo: "Nothing to undo",
  undone: "Undone",
});

export const OpOsdTexts: Readonly<Record<EditOp["type"], string>> = Object.freeze({
  remove: "Part removed",
  keep: "Keeping only this part",
  mute: "Part muted",
});

export type MarkKind = "in" | "out";

export interface EditorActions {
  setEditMode(on: boolean): Promise<void>;
  followPlayerPath(path: string | null): void;
  resetEditor(path: string | null): void;
  loadEditInfo(): Promise<void>;
  markStart(): void;
  markEnd(): void;
  clearMarks(): void;
  moveMark(which: MarkKind, time: number): void;
  addOp(type: EditOp["type"]): void;
  removeOp(index: number): void;
  clearOps(): void;
  undoOp(): void;
  commitOps(list: EditOp[]): void;
  requestPlan(): void;
  /**
   * The preview at a new position, or with other edits: the removed parts to play past and the
   * muted stretches to silence, told to the native side when they changed.
   */
  previewTick(position: number | null): void;
  /** Opens the save dialog on a tab, with a file type to preselect once when one is given. */
  openSaveTab(tab: ExportTab, wantFormat?: "mp4" | null): void;
}

export interface EditorActionDeps {
  store: EditorStore;
  player: Pick<PlayerMirror, "hasFile" | "path" | "timePos">;
  ui: Pick<UiState, "locked" | "menu">;
  api: Pick<ApiTable, "editInfo" | "editPlan" | "editPreview" | "editPreviewSkips">;
  messages: Pick<Messages, "showOsd" | "showToast">;
}

/** A plain copy of an operation list: no proxies, only values. */
function plainOps(list: readonly EditOp[]): EditOp[] {
  return list.map(({ type, from, to }) => ({ type, from, to }));
}

export function createEditorActions(deps: EditorActionDeps): EditorActions {
  const { store, player, ui, api, messages } = deps;
  const { showOsd, showToast } = messages;
  const ignore = () => {};

  /** The path of the last `edit_info` request that has not failed. */
  let infoRequestedPath: string | null = null;
  const planTimer = new Timeout();
  let planSequence = 0;
  /** The file and parts last given to the native side to play past (none: nothing given yet). */
  let sentSkips: string | null = "[]";

  /** Drops the pending plan request and makes any answer still on its way stale. */
  function cancelPlan() {
    planTimer.cancel();
    planSequence += 1;
    store.planning = false;
  }

  async function setEditMode(on: boolean) {
    if (on === store.active) return;
    if (on) {
      if (!player.hasFile || player.path === null) return;
      ui.locked = false;
      ui.menu = null;
      if (store.path !== player.path) resetEditor(player.path);
      store.active = true;
      api.editPreview(true).catch(ignore);
      showOsd(Texts.editModeOn, "scissors");
      void loadEditInfo();
    } else {
      leaveEditMode();
      api.editPreview(false).catch(ignore);
      showOsd(Texts.editModeOff, "scissors");
    }
  }

  /** Edit mode off, with the save dialog and the edit bar's Changes menu closed. */
  function leaveEditMode() {
    store.active = false;
    store.panel = null;
    if (ui.menu === "changes") ui.menu = null;
  }

  function resetEditor(path: string | null) {
    cancelPlan();
    store.path = path;
    store.info = null;
    store.infoError = null;
    store.markIn = null;
    store.markOut = null;
    store.plan = null;
    store.planError = null;
    store.panel = null;
    store.ops = [];
    store.history = [];
  }

  function followPlayerPath(path: string | null) {
    if (store.path === path) return;
    if (store.active) {
      // Opening another file ends the native preview by itself.
      leaveEditMode();
    }
    resetEditor(null);
  }

  async function loadEditInfo() {
    const path = store.path;
    if (path === null || (store.info !== null && infoRequestedPath === path)) return;
    infoRequestedPath = path;
    try {
      const info = await api.editInfo(path);
      if (store.path !== path) return;
      store.info = info;
      store.infoError = null;
      requestPlan();
    } catch (failure) {
      if (store.path !== path) return;
      infoRequestedPath = null;
      store.infoError = failureText(failure);
    }
  }

  function knownPosition(): number | null {
    const position = player.timePos;
    return store.active && position !== null && Number.isFinite(position) ? position : null;
  }

  function markStart() {
    const position = knownPosition();
    if (position === null) return;
    store.markIn = position;
    if (store.markOut !== null && store.markOut <= position) store.markOut = null;
    showOsd(`Start ${formatEditTime(position)}`, "mark-in");
  }

  function markEnd() {
    const position = knownPosition();
    if (position === null) return;
    store.markOut = position;
    if (store.markIn !== null && store.markIn >= position) store.markIn = null;
    if (store.markIn === null) store.markIn = 0;
    showOsd(`End ${formatEditTime(position)}`, "mark-out");
  }

  function clearMarks() {
    store.markIn = null;
    store.markOut = null;
  }

  /**
   * Moves a mark to a time within the file, at least 0.1 s from the other mark; a move that
   * can't keep both inside the file that far apart is refused.
   */
  function moveMark(which: MarkKind, time: number) {
    if (!Number.isFinite(time)) return;
    const duration = store.duration;
    const t = clamp(time, 0, duration);
    if (which === "in") {
      if (store.markOut === null) {
        store.markIn = t;
        return;
      }
      const latest = store.markOut - MIN_PIECE;
      if (latest >= 0) store.markIn = Math.min(t, latest);
    } else {
      if (store.markIn === null) {
        store.markOut = t;
        return;
      }
      const earliest = store.markIn + MIN_PIECE;
      if (earliest <= duration) store.markOut = Math.max(t, earliest);
    }
  }

  function addOp(type: EditOp["type"]) {
    if (!store.active) return;
    if (store.raw) {
      showToast(Texts.rawOnlyMp4, "info", RAW_TOAST_MS);
      return;
    }
    const sel = store.sel;
    if (sel === null) {
      showToast(Texts.markFirst, "info", NO_MARK_TOAST_MS);
      return;
    }
    const list = [...plainOps(store.ops), { type, from: sel[0], to: sel[1] }];
    if (type !== "mute" && keptRanges(list, store.duration).length === 0) {
      showToast(Texts.nothingLeft, "error", NOTHING_LEFT_TOAST_MS);
      return;
    }
    commitOps(list);
    clearMarks();
    showOsd(OpOsdTexts[type], type === "mute" ? "mute" : "scissors");
  }

  function removeOp(index: number) {
    if (!Number.isInteger(index) || index < 0 || index >= store.ops.length) return;
    commitOps(plainOps(store.ops).filter((_, i) => i !== index));
  }

  function clearOps() {
    if (store.ops.length === 0) return;
    commitOps([]);
    showOsd(Texts.allCleared, "reset");
  }

  function commitOps(list: EditOp[]) {
    store.history = [...store.history.slice(-(HISTORY_LIMIT - 1)), plainOps(store.ops)];
    store.ops = list;
    requestPlan();
  }

  function undoOp() {
    if (!store.active) return;
    const history = store.history;
    if (history.length === 0) {
      showOsd(Texts.nothingToUndo, "undo");
      return;
    }
    store.ops = plainOps(history[history.length - 1]);
    store.history = history.slice(0, -1);
    requestPlan();
    showOsd(Texts.undone, "undo");
  }

  function requestPlan() {
    cancelPlan();
    const { path, info } = store;
    if (path === null || info === null || info.raw) {
      store.plan = null;
      return;
    }
    const ops = plainOps(store.ops);
    if (!ops.some((op) => op.type === "remove" || op.type === "keep")) {
      // Mutes alone keep the whole file: no native plan is needed.
      store.plan = wholePlan(info.duration, ops);
      store.planError = null;
      return;
    }
    const sequence = planSequence;
    store.plan = null;
    store.planning = true;
    planTimer.start(PLAN_DELAY_MS, () => {
      api.editPlan(path, ops, false).then(
        (plan) => {
          if (sequence !== planSequence) return;
          store.planning = false;
          if (store.path !== path) return;
          store.plan = plan;
          store.planError = null;
        },
        (failure: unknown) => {
          if (sequence !== planSequence) return;
          store.planning = false;
          if (store.path !== path) return;
          store.plan = null;
          store.planError = failureText(failure);
        },
      );
    });
  }

  /**
   * Gives the native side the removed parts to play past and the muted stretches to silence
   * while the preview is on, and none otherwise, whenever they change; a failed send is tried
   * again at the next tick. The native side follows every picture's time: it skips and
   * silences at once, where the page hears the position only ten times a second.
   */
  function sendPreviewSkips() {
    const path = store.path;
    const on = store.active && store.preview && store.hasChanges && path !== null;
    const parts: readonly Range[] = on ? store.removed : [];
    const muted: readonly Range[] = on ? store.muted : [];
    const key = parts.length === 0 && muted.length === 0 ? "[]" : JSON.stringify([path, parts, muted]);
    if (key === sentSkips) return;
    sentSkips = key;
    api.editPreviewSkips(path ?? "", parts, muted).catch(() => {
      if (sentSkips === key) sentSkips = null;
    });
  }

  function previewTick() {
    sendPreviewSkips();
  }

  function openSaveTab(tab: ExportTab, wantFormat?: "mp4" | null) {
    if (wantFormat !== undefined) store.wantFormat = wantFormat;
    store.panel = tab;
  }

  return {
    setEditMode,
    followPlayerPath,
    resetEditor,
    loadEditInfo,
    markStart,
    markEnd,
    clearMarks,
    moveMark,
    addOp,
    removeOp,
    clearOps,
    undoOp,
    commitOps,
    requestPlan,
    previewTick,
    openSaveTab,
  };
}

/** The editor's own plan of a file kept whole, with its mutes. */
export function wholePlan(duration: number, ops: readonly EditOp[]): EditPlan {
  const mutes = mutedRanges(ops, duration).map(([from, to]): [number, number] => [from, to]);
  return {
    segments: [{ start: 0, end: duration, wanted: 0 }],
    mutes,
    duration,
    outputDuration: duration,
    whole: true,
  };
}
