// The page's two message channels: the on-screen message (OSD) and the toast. Each shows at
// most one message; a newer one replaces the shown one, whatever its kind, and restarts the
// clearing timer. The toast stays while it is held (the pointer over it or over the box it is
// drawn in, the keyboard's focus in it), so that neither a link being reached nor the
// controls under the pointer are taken away; its time starts again when the last hold ends.

import { failureText } from "../bridge/native";
import { ui as pageUi, type UiState } from "../stores";
import { Timeout } from "../stores/clock";
import type { ToastAction } from "../stores/ui.svelte";

export type ToastKind = "info" | "error";

export const OSD_MS = 900;
export const TOAST_MS = 4000;
export const ERROR_TOAST_MS = 6000;

export interface Messages {
  /** Shows a short message over the picture for 900 ms; icon is an icon name or "" for none. */
  showOsd(text: string, icon?: string): void;
  showToast(text: string, kind?: ToastKind, milliseconds?: number, ...actions: ToastAction[]): void;
  /** Holds the shown toast for a reason (a name) or lets that hold go. */
  holdToast(reason: string, held: boolean): void;
  /** Shows a failed call's text (the command's error text) as an error toast for 6,000 ms. */
  toastError(failure: unknown): void;
}

export function createMessages(ui: UiState): Messages {
  const osdClear = new Timeout();
  const toastClear = new Timeout();
  const toastHolds = new Set<string>();
  let toastMs = TOAST_MS;

  function showOsd(text: string, icon = "") {
    ui.osd = { text, icon };
    osdClear.start(OSD_MS, () => (ui.osd = null));
  }

  function showToast(text: string, kind: ToastKind = "info", milliseconds = TOAST_MS, ...actions: ToastAction[]) {
    ui.toast = { text, kind, actions };
    toastMs = milliseconds;
    if (toastHolds.size === 0) toastClear.start(milliseconds, () => (ui.toast = null));
    else toastClear.cancel();
  }

  function holdToast(reason: string, held: boolean) {
    const before = toastHolds.size;
    if (held) toastHolds.add(reason);
    else toastHolds.delete(reason);
    if (toastHolds.size > 0) toastClear.cancel();
    else if (before > 0 && ui.toast !== null) toastClear.start(toastMs, () => (ui.toast = null));
  }

  function toastError(failure: unknown) {
    showToast(failureText(failure), "error", ERROR_TOAST_MS);
  }

  return { showOsd, showToast, holdToast, toastError };
}

export const messages = createMessages(pageUi);
export const { showOsd, showToast, holdToast, toastError } = messages;
