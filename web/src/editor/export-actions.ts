// Starting and cancelling the one export, following it through the "player://edit" events
// with the toasts of its outcome, and the save dialog's two file pickers.
//
// The events carry no job id: a job's final event is known only as the next final event. So
// the page starts no export while it still shows one (cancelling included), until that job's
// final event has come; a new job's events can't be mistaken for an old one's.

import type { Messages } from "../actions/messages";
import type { ApiTable } from "../bridge/api";
import { failureText } from "../bridge/native";
import type { EditEvent, ExportKind, ExportRequest } from "../bridge/records";
import type { DialogFilter, ShellTable } from "../bridge/shell";
import { baseName, soundExtensionList, videoExtensionList } from "../format";
import type { EditorStore } from "./store.svelte";

export const EDITOR_ERROR_TOAST_MS = 7000;
export const CANCELLED_TOAST_MS = 4000;
export const FAILED_TOAST_MS = 9000;
export const DONE_TOAST_MS = 15000;
const ELLIPSIS = "…";

export const DoneLabels: Readonly<Record<ExportKind, string>> = Object.freeze({
  video: "Saved",
  audio: "Sound saved",
  split: "Split into",
  join: "Joined",
  gif: "GIF saved",
  clip: "Clip saved",
});

export const SoundExtensions: readonly string[] = soundExtensionList;

export const JobTexts = Object.freeze({
  cancelled: "Saving cancelled. Nothing was changed.",
  failed: "Saving failed.",
  showInFolder: "Show in folder",
  play: "Play",
  playFirstPart: "Play part 1",
  subtitleTitle: "Add a subtitle file to the video",
  joinVideosTitle: "Choose videos to join",
  joinRecordingsTitle: "Choose recordings to join",
});

const SubtitleFilter: DialogFilter = { name: "Subtitles", extensions: ["srt", "ass", "ssa", "vtt"] };
const AllFiles: DialogFilter = { name: "All files", extensions: ["*"] };

export interface ExportActions {
  /** Sends the request unless an export is already shown; the dialog closes once it started. */
  startExport(request: ExportRequest): Promise<void>;
  cancelExport(): Promise<void>;
  onEditEvent(event: EditEvent): void;
  pickSubtitleFiles(): Promise<string[]>;
  pickJoinFiles(): Promise<string[]>;
  editorErrorToast(failure: unknown): void;
}

export interface ExportActionDeps {
  store: Pick<EditorStore, "job" | "panel" | "soundFile">;
  api: Pick<ApiTable, "editExport" | "editCancel" | "revealFile">;
  shell: Pick<ShellTable, "openDialog">;
  messages: Pick<Messages, "showToast">;
  /** Opens a file in the player. */
  openPath(path: string): Promise<unknown>;
}

/** The text of a done event's toast, or null when the job wrote nothing. */
export function doneText(kind: ExportKind, outputs: readonly string[], notes: readonly string[]): string | null {
  if (outputs.length === 0) return null;
  const name = baseName(outputs[0]);
  let text = kind === "split" ? `Split into ${outputs.length} parts: ${name}${ELLIPSIS}` : `${DoneLabels[kind] ?? DoneLabels.video}: ${name}`;
  if (!text.endsWith(ELLIPSIS)) text += ".";
  if (notes.length > 0) text += ` ${notes.join(" ")}`;
  return text;
}

/** A fraction as the store keeps it: a number, or -1 when the progress can't be measured. */
function fraction(progress: unknown): number {
  return typeof progress === "number" && Number.isFinite(progress) ? progress : -1;
}

const texts = (list: unknown): string[] =>
  Array.isArray(list) ? list.filter((item): item is string => typeof item === "string") : [];

export function createExportActions(deps: ExportActionDeps): ExportActions {
  const { store, api, shell, messages } = deps;

  function editorErrorToast(failure: unknown) {
    messages.showToast(failureText(failure), "error", EDITOR_ERROR_TOAST_MS);
  }

  async function startExport(request: ExportRequest) {
    if (store.job !== null) return;
    store.job = { kind: request.kind, progress: 0, cancelling: false };
    try {
      await api.editExport(request);
    } catch (failure) {
      store.job = null;
      editorErrorToast(failure);
      return;
    }
    store.panel = null;
  }

  async function cancelExport() {
    const job = store.job;
    if (job === null || job.cancelling) return;
    job.cancelling = true;
    try {
      await api.editCancel();
    } catch (failure) {
      editorErrorToast(failure);
    }
  }

  function onEditEvent(event: EditEvent) {
    if (!event || typeof event !== "object") return;
    if (event.state === "running") {
      if (store.job !== null) store.job.progress = fraction(event.progress);
      else store.job = { kind: event.kind, progress: fraction(event.progress), cancelling: false };
      return;
    }
    store.job = null;
    switch (event.state) {
      case "cancelled":
        messages.showToast(JobTexts.cancelled, "info", CANCELLED_TOAST_MS);
        break;
      case "failed":
        messages.showToast(event.error || JobTexts.failed, "error", FAILED_TOAST_MS);
        break;
      case "done":
        showDone(event);
        break;
    }
  }

  function showDone(event: EditEvent) {
    const outputs = texts(event.result?.outputs);
    const text = doneText(event.kind, outputs, texts(event.result?.notes));
    if (text === null) return;
    const first = outputs[0];
    messages.showToast(
      text,
      "info",
      DONE_TOAST_MS,
      { label: JobTexts.showInFolder, run: () => void api.revealFile(first).catch(editorErrorToast) },
      { label: event.kind === "split" ? JobTexts.playFirstPart : JobTexts.play, run: () => void deps.openPath(first) },
    );
  }

  /** The open-file dialog for several files: the chosen paths, none when cancelled or failed. */
  async function pickFiles(title: string, filters: DialogFilter[]): Promise<string[]> {
    let chosen: string | string[] | null;
    try {
      chosen = await shell.openDialog({ title, multiple: true, filters });
    } catch (failure) {
      editorErrorToast(failure);
      return [];
    }
    if (typeof chosen === "string") return chosen === "" ? [] : [chosen];
    return texts(chosen).filter((path) => path !== "");
  }

  const pickSubtitleFiles = () => pickFiles(JobTexts.subtitleTitle, [SubtitleFilter]);

  function pickJoinFiles() {
    return store.soundFile
      ? pickFiles(JobTexts.joinRecordingsTitle, [{ name: "Sound files", extensions: [...SoundExtensions] }, AllFiles])
      : pickFiles(JobTexts.joinVideosTitle, [{ name: "Videos", extensions: [...videoExtensionList] }, AllFiles]);
  }

  return { startExport, cancelExport, onEditEvent, pickSubtitleFiles, pickJoinFiles, editorErrorToast };
}
