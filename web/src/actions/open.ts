// Opening files: the open-file dialogs, open_file and open_sibling, and adding subtitle files.

import { Api, type ApiTable } from "../bridge/api";
import type { Neighbors } from "../bridge/records";
import { Shell, type ShellTable } from "../bridge/shell";
import { baseName, soundExtensionList, SubtitleExtensions, videoExtensionList } from "../format";
import { ui as pageUi, type UiState } from "../stores";
import { messages as pageMessages, type Messages } from "./messages";

export interface OpenActions {
  /** Asks the native side to open path; true when it took the request. */
  openPath(path: string): Promise<boolean>;
  openFileDialog(): Promise<void>;
  /** Opens the next (direction above 0) or previous video in the open file's folder. */
  openNeighbor(direction: number): Promise<void>;
  /** Adds a subtitle file to the open video; true when the engine took it. */
  loadSubtitle(path: string): Promise<boolean>;
  openSubtitleDialog(): Promise<void>;
}

export interface OpenDeps {
  ui: UiState;
  api: Pick<ApiTable, "open" | "openSibling" | "refreshNeighbors" | "addSubtitle">;
  shell: Pick<ShellTable, "openDialog">;
  messages: Pick<Messages, "showOsd" | "showToast" | "toastError">;
}

export function createOpenActions({ ui, api, shell, messages }: OpenDeps): OpenActions {
  const { showOsd, showToast, toastError } = messages;

  /** The screen state of a file that is being opened, then the request itself. */
  async function startOpen(path: string, request: () => Promise<unknown>): Promise<boolean> {
    ui.error = null;
    ui.resumeOffer = null;
    ui.menu = null;
    ui.opening = path;
    try {
      await request();
      return true;
    } catch (failure) {
      ui.opening = null;
      toastError(failure);
      return false;
    }
  }

  const openPath = (path: string) => startOpen(path, () => api.open(path));

  /** The single path chosen in the dialog, or null when it was cancelled or failed. */
  async function chooseOne(title: string, filter: { name: string; extensions: readonly string[] }) {
    let chosen: string | string[] | null;
    try {
      chosen = await shell.openDialog({
        title,
        multiple: false,
        filters: [
          { name: filter.name, extensions: [...filter.extensions] },
          { name: "All files", extensions: ["*"] },
        ],
      });
    } catch (failure) {
      toastError(failure);
      return null;
    }
    const path = Array.isArray(chosen) ? chosen[0] : chosen;
    return typeof path === "string" && path !== "" ? path : null;
  }

  async function openFileDialog() {
    // The player plays sound files too: the first filter offers them beside the videos.
    const path = await chooseOne("Open a video", {
      name: "Videos and sound files",
      extensions: [...videoExtensionList, ...soundExtensionList],
    });
    if (path !== null) await openPath(path);
  }

  async function openNeighbor(direction: number) {
    try {
      const fresh: Neighbors = await api.refreshNeighbors();
      if (fresh) ui.neighbors = fresh;
    } catch {
      // The neighbours already known will do.
    }
    const target = direction > 0 ? ui.neighbors.next : ui.neighbors.prev;
    if (!target) {
      showOsd(direction > 0 ? "No more videos in this folder" : "No earlier video in this folder");
      return;
    }
    await startOpen(target, () => api.openSibling(direction > 0 ? 1 : -1));
  }

  async function loadSubtitle(path: string) {
    try {
      await api.addSubtitle(path);
    } catch (failure) {
      toastError(failure);
      return false;
    }
    showToast(`Subtitle loaded: ${baseName(path)}`, "info", 4000);
    return true;
  }

  async function openSubtitleDialog() {
    const path = await chooseOne("Load a subtitle file", { name: "Subtitles", extensions: SubtitleExtensions });
    if (path !== null) await loadSubtitle(path);
  }

  return { openPath, openFileDialog, openNeighbor, loadSubtitle, openSubtitleDialog };
}

export const openActions = createOpenActions({ ui: pageUi, api: Api, shell: Shell, messages: pageMessages });
export const { openPath, openFileDialog, openNeighbor, loadSubtitle, openSubtitleDialog } = openActions;
