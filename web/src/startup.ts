// The page's start-up, run once when the root component mounts: subscribe to the events, hold
// most of them back until the player's snapshot is applied, apply it, replay what was held,
// draw, and tell the native side that the controls are drawn.

import type { ApiTable } from "./bridge/api";
import { EventNames } from "./bridge/api";
import { failureText } from "./bridge/native";
import type {
  CommandError,
  EditEvent,
  Neighbors,
  PlaybackError,
  PropChange,
  RawInfo,
  ReadyReport,
  Snapshot,
} from "./bridge/records";
import type { DragDropEvent, ShellTable } from "./bridge/shell";
import type { PlayerMirror } from "./stores/player.svelte";
import type { UiState } from "./stores/ui.svelte";

export const CORE_UNREACHABLE = "Could not reach the player core: ";
export const NOTICE_TOAST_MS = 7000;
export const COMMAND_ERROR_TOAST_MS = 6000;

/** Engine commands whose later failure the user is not told about. */
const SILENT_COMMANDS = new Set(["seek", "frame-step", "frame-back-step"]);
/** How a failed engine command is named in "Couldn't {verb}: {message}"; else its own name. */
export const CommandVerbs: Readonly<Record<string, string>> = Object.freeze({ set: "change that setting" });

/** What start-up hands events to; the screen, input and editor provide these. */
export interface StartupHandlers {
  onKeyDown(event: KeyboardEvent): void;
  /** Pointer-up in the capturing phase: controls give up the focus a press gave them. */
  onPointerUpCapture(event: PointerEvent): void;
  /** Click in the bubbling phase: closes an open menu. */
  onWindowClick(event: MouseEvent): void;
  /** After each "volume", "mute" or "sub-scale" change: keep the settings record in step. */
  persistPlayerSettings(): void;
  /** A new file began loading (besides clearing the resume offer). */
  onFileStart(): void;
  onRawInfo(info: RawInfo | null): void;
  onEditEvent(event: EditEvent): void;
  onReady(report: ReadyReport): void;
  onPlaybackError(error: PlaybackError): void;
  onDropPaths(paths: string[]): void;
  showToast(text: string, kind: "info" | "error", milliseconds: number): void;
  wakeControls(): void;
}

export interface StartupDeps {
  ui: UiState;
  player: PlayerMirror;
  api: Pick<ApiTable, "snapshot" | "uiReady" | "refreshNeighbors">;
  shell: Pick<ShellTable, "isFullscreen" | "focusWebview" | "onFocusChanged" | "onResized" | "onDragDrop">;
  listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
  handlers: StartupHandlers;
  /** The screen may draw from the applied state now. */
  onStarted(): void;
  /** The page's window and document; the real ones unless a test hands in its own. */
  window?: Window;
  document?: Document;
}

export interface Startup {
  /** Settles when `ui_ready` has been answered (or start-up was stopped). */
  readonly done: Promise<void>;
  /** Removes the window listeners and ends every subscription. */
  dispose(): void;
}

function commandErrorText({ command, message }: CommandError): string {
  const verb = Object.hasOwn(CommandVerbs, command) ? CommandVerbs[command] : command;
  return `Couldn't ${verb}: ${message}`;
}

export function runStartup(deps: StartupDeps): Startup {
  const { ui, player, api, shell, handlers } = deps;
  const win = deps.window ?? window;
  const doc = deps.document ?? document;

  let snapshotApplied = false;
  let disposed = false;
  const startupQueue: (() => void)[] = [];
  const undo: (() => void)[] = [];

  const runSafely = (body: () => void) => {
    try {
      body();
    } catch (failure) {
      console.error("zuvan: an event handler failed:", failure);
    }
  };
  /** Runs now once the snapshot is applied; until then waits in the queue. */
  const queued =
    <T>(body: (payload: T) => void) =>
    (payload: T) => {
      if (snapshotApplied) runSafely(() => body(payload));
      else startupQueue.push(() => body(payload));
    };

  // The window's key, pointer and click listeners act from the start, snapshot or not.
  const keyDown = (event: KeyboardEvent) => handlers.onKeyDown(event);
  const pointerUp = (event: PointerEvent) => handlers.onPointerUpCapture(event);
  const click = (event: MouseEvent) => handlers.onWindowClick(event);
  win.addEventListener("keydown", keyDown, true);
  win.addEventListener("pointerup", pointerUp, true);
  win.addEventListener("click", click, false);
  undo.push(
    () => win.removeEventListener("keydown", keyDown, true),
    () => win.removeEventListener("pointerup", pointerUp, true),
    () => win.removeEventListener("click", click, false),
  );

  // A resize asks the window whether it is full screen; only the newest answer counts.
  let fullscreenQuery = 0;
  const onResized = () => {
    const asked = ++fullscreenQuery;
    shell.isFullscreen().then(
      (fullscreen) => {
        if (asked === fullscreenQuery && typeof fullscreen === "boolean") ui.fullscreen = fullscreen;
      },
      () => {},
    );
  };

  const subscriptions: Promise<() => void>[] = [
    deps.listen<PropChange>(
      EventNames.prop,
      queued(({ name, value }) => {
        player.apply(name, value);
        if (name === "volume" || name === "mute" || name === "sub-scale") handlers.persistPlayerSettings();
      }),
    ),
    deps.listen<null>(
      EventNames.fileStart,
      queued(() => {
        ui.resumeOffer = null;
        handlers.onFileStart();
      }),
    ),
    deps.listen<Neighbors>(
      EventNames.neighbors,
      queued((neighbors) => {
        ui.neighbors = neighbors ?? { prev: null, next: null };
      }),
    ),
    deps.listen<boolean>(
      EventNames.mini,
      queued((mini) => {
        ui.mini = mini === true;
      }),
    ),
    shell.onFocusChanged((focused) => {
      if (focused === true && player.hasFile) api.refreshNeighbors().catch(() => {});
    }),
    deps.listen<RawInfo | null>(EventNames.raw, queued((info) => handlers.onRawInfo(info ?? null))),
    deps.listen<EditEvent>(EventNames.edit, (event) => handlers.onEditEvent(event)),
    deps.listen<string>(
      EventNames.notice,
      queued((text) => handlers.showToast(String(text), "info", NOTICE_TOAST_MS)),
    ),
    deps.listen<ReadyReport>(EventNames.ready, queued((report) => handlers.onReady(report))),
    deps.listen<PlaybackError>(EventNames.error, queued((error) => handlers.onPlaybackError(error))),
    deps.listen<string>(
      EventNames.engineError,
      queued((text) => {
        ui.engineError = String(text);
        ui.opening = null;
      }),
    ),
    deps.listen<CommandError>(EventNames.commandError, (failure) => {
      if (!failure || SILENT_COMMANDS.has(failure.command)) return;
      handlers.showToast(commandErrorText(failure), "error", COMMAND_ERROR_TOAST_MS);
    }),
    shell.onDragDrop((event: DragDropEvent) => {
      switch (event?.type) {
        case "enter":
        case "over":
          ui.dragOver = true;
          break;
        case "leave":
          ui.dragOver = false;
          break;
        case "drop":
          ui.dragOver = false;
          handlers.onDropPaths(Array.isArray(event.paths) ? event.paths : []);
          break;
      }
    }),
    shell.onResized(onResized),
  ];

  function applySnapshot(snapshot: Snapshot) {
    if (snapshot.settings) ui.settings = snapshot.settings;
    ui.engineError = snapshot.engineError ?? null;
    ui.warnings = snapshot.warnings ?? [];
    ui.engineVersion = snapshot.engineVersion ?? null;
    ui.ffmpegVersion = snapshot.ffmpegVersion ?? null;
    ui.debugBuild = snapshot.debugBuild === true;
    ui.dataDir = snapshot.dataDir ?? "";
    ui.neighbors = snapshot.neighbors ?? { prev: null, next: null };
    ui.mini = snapshot.mini === true;
    for (const [name, value] of Object.entries(snapshot.props ?? {})) player.apply(name, value);
    handlers.onRawInfo(snapshot.raw ?? null);
    if (snapshot.lastError) handlers.onPlaybackError(snapshot.lastError);
    else if (snapshot.opening) ui.opening = snapshot.opening;
    else if (snapshot.lastReady) handlers.onReady(snapshot.lastReady);
  }

  /**
   * Resolves after two animation frames, so that the first frame showing the applied state
   * has been drawn. A hidden document runs no frames, so then it resolves at once, also when
   * the document becomes hidden while waiting.
   */
  function afterFirstDrawnFrame(): Promise<void> {
    return new Promise((resolve) => {
      if (doc.visibilityState === "hidden") {
        resolve();
        return;
      }
      let settled = false;
      const finish = () => {
        if (settled) return;
        settled = true;
        doc.removeEventListener("visibilitychange", onVisibility);
        resolve();
      };
      const onVisibility = () => {
        if (doc.visibilityState === "hidden") finish();
      };
      doc.addEventListener("visibilitychange", onVisibility);
      win.requestAnimationFrame(() => win.requestAnimationFrame(finish));
    });
  }

  async function start() {
    // Every subscription is in place before the first command, so that no event the native
    // side sends from then on is missed.
    const settled = await Promise.allSettled(subscriptions);
    for (const outcome of settled) {
      if (outcome.status === "fulfilled") {
        if (disposed) outcome.value();
        else undo.push(outcome.value);
      } else {
        console.error("zuvan: an event subscription failed:", outcome.reason);
      }
    }
    if (disposed) return;

    // The snapshot; without one the screen says that the player core can't be reached.
    try {
      const snapshot = await api.snapshot();
      if (disposed) return;
      applySnapshot(snapshot);
    } catch (failure) {
      if (disposed) return;
      ui.engineError = CORE_UNREACHABLE + failureText(failure);
    }

    // The events that arrived meanwhile are applied after the snapshot, in arrival order.
    snapshotApplied = true;
    for (const body of startupQueue.splice(0)) runSafely(body);

    deps.onStarted();

    // Once drawn, tell the native side, which shows the window; then take the focus.
    const told = afterFirstDrawnFrame().then(async () => {
      if (disposed) return;
      try {
        await api.uiReady();
      } catch {
        // Nothing to show: the native side reveals the window by itself after a while.
      }
      if (!disposed) shell.focusWebview().catch(() => {});
    });

    // The controls show at first, and hide after their usual time.
    handlers.wakeControls();
    await told;
  }

  const done = start();

  return {
    done,
    dispose() {
      if (disposed) return;
      disposed = true;
      for (const step of undo.splice(0)) step();
    },
  };
}
