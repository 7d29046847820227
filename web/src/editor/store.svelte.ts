// The page's one record of the editor: edit mode, the file being edited and what it holds,
// the two marks, the user's operations with their undo history, the plan, the save dialog's
// tab, the running export and the preview switch; and what follows from them.

import type { EditOp, EditPlan, ExportKind, MediaInfo } from "../bridge/records";
import type { PlayerMirror, UiState } from "../stores";
import { effectiveKept, mutedRanges, removedRanges, selectionRange } from "./ranges";

/** The save dialog's tabs, one per kind of export. */
export type ExportTab = ExportKind;

/** The running export as the page sees it. */
export interface ExportJob {
  kind: ExportKind;
  /** Below 0: the progress can't be measured; 1: complete. */
  progress: number;
  cancelling: boolean;
}

/** The most earlier operation lists that undo keeps. */
export const HISTORY_LIMIT = 50;

export class EditorStore {
  active = $state(false);
  /** The file the editor's state belongs to. */
  path = $state<string | null>(null);
  info = $state<MediaInfo | null>(null);
  infoError = $state<string | null>(null);
  markIn = $state<number | null>(null);
  markOut = $state<number | null>(null);
  /** The user's operations, in the order added. */
  ops = $state<EditOp[]>([]);
  /** Earlier operation lists, oldest first. */
  history = $state<EditOp[][]>([]);
  /** The native plan, or the editor's own plan of the whole file. */
  plan = $state<EditPlan | null>(null);
  planError = $state<string | null>(null);
  /** A native plan has been asked for and not answered yet. */
  planning = $state(false);
  /** The save dialog's tab; null while the dialog is closed. */
  panel = $state<ExportTab | null>(null);
  job = $state<ExportJob | null>(null);
  /** Preview while playing: skip removed parts, silence muted ones. */
  preview = $state(true);
  /** The file type the save dialog is to preselect once. */
  wantFormat = $state<"mp4" | null>(null);

  readonly #player: Pick<PlayerMirror, "duration">;
  readonly #ui: Pick<UiState, "raw">;

  constructor(player: Pick<PlayerMirror, "duration">, ui: Pick<UiState, "raw">) {
    this.#player = player;
    this.#ui = ui;
  }

  /** The marked part. */
  sel = $derived(selectionRange(this.markIn, this.markOut));
  /** The probe's length, else the player's, else 0. */
  duration = $derived.by(() => {
    if (this.info && this.info.duration > 0) return this.info.duration;
    const playing = this.#player.duration;
    return playing !== null && playing > 0 ? playing : 0;
  });
  kept = $derived(effectiveKept(this.ops, this.duration, this.plan));
  removed = $derived(removedRanges(this.kept, this.duration));
  muted = $derived(mutedRanges(this.ops, this.duration));
  /** A container-less stream: it can only be saved as MP4. */
  raw = $derived.by(() => this.info?.raw === true || this.#ui.raw !== null);
  /** A file with sound and no moving picture. */
  soundFile = $derived(
    this.info !== null &&
      !this.info.raw &&
      !this.info.streams.some((stream) => stream.kind === "video" && !stream.attachedPic) &&
      this.info.streams.some((stream) => stream.kind === "audio"),
  );
  hasChanges = $derived(this.ops.length > 0);
}
