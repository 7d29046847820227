// The toast channel: at most one toast at a time; a newer one replaces the shown one, whatever
// its kind, and restarts the clearing timer.

import { failureText } from "../bridge/native";
import { ui as pageUi, type UiState } from "../stores";
import type { ToastAction } from "../stores/ui.svelte";

export type ToastKind = "info" | "error";

export const ERROR_TOAST_MS = 6000;

export interface Messages {
  showToast(text: string, kind?: ToastKind, milliseconds?: number, ...actions: ToastAction[]): void;
  /** Shows a failed call's text (the command's error text) as an error toast for 6,000 ms. */
  toastError(failure: unknown): void;
}

export function createMessages(ui: UiState): Messages {
  let toastTimer: ReturnType<typeof setTimeout> | undefined;

  function showToast(text: string, kind: ToastKind = "info", milliseconds = 4000, ...actions: ToastAction[]) {
    ui.toast = { text, kind, actions };
    if (toastTimer !== undefined) clearTimeout(toastTimer);
    toastTimer = setTimeout(() => {
      toastTimer = undefined;
      ui.toast = null;
    }, milliseconds);
  }

  function toastError(failure: unknown) {
    showToast(failureText(failure), "error", ERROR_TOAST_MS);
  }

  return { showToast, toastError };
}

export const messages = createMessages(pageUi);
export const { showToast, toastError } = messages;
