// Opening a file: the open-file dialog and the open command.

import { Api, type ApiTable } from "../bridge/api";
import { Shell, type ShellTable } from "../bridge/shell";
import { videoExtensionList } from "../format";
import { ui as pageUi, type UiState } from "../stores";
import { toastError as pageToastError } from "./messages";

export interface OpenActions {
  openPath(path: string): Promise<void>;
  openFileDialog(): Promise<void>;
}

export interface OpenDeps {
  ui: UiState;
  api: Pick<ApiTable, "open">;
  shell: Pick<ShellTable, "openDialog">;
  toastError(failure: unknown): void;
}

export function createOpenActions({ ui, api, shell, toastError }: OpenDeps): OpenActions {
  async function openPath(path: string) {
    ui.error = null;
    ui.resumeOffer = null;
    ui.menu = null;
    ui.opening = path;
    try {
      await api.open(path);
    } catch (failure) {
      ui.opening = null;
      toastError(failure);
    }
  }

  async function openFileDialog() {
    let chosen: string | string[] | null;
    try {
      chosen = await shell.openDialog({
        title: "Open a video",
        multiple: false,
        filters: [
          { name: "Videos", extensions: [...videoExtensionList] },
          { name: "All files", extensions: ["*"] },
        ],
      });
    } catch (failure) {
      toastError(failure);
      return;
    }
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    if (typeof path === "string" && path !== "") await openPath(path);
  }

  return { openPath, openFileDialog };
}

export const openActions = createOpenActions({ ui: pageUi, api: Api, shell: Shell, toastError: pageToastError });
export const { openPath, openFileDialog } = openActions;
