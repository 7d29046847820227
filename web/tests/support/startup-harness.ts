// Runs the page's start-up against a fake native side, with fresh stores, animation frames
// the test runs by hand and a document visibility the test sets.

import { vi } from "vitest";
import { createMessages } from "../../src/actions/messages";
import { Api } from "../../src/bridge/api";
import { listen } from "../../src/bridge/native";
import type { Snapshot } from "../../src/bridge/records";
import { Shell } from "../../src/bridge/shell";
import { runStartup, type StartupHandlers } from "../../src/startup";
import { createPlaybackHandlers } from "../../src/screen/playback";
import { copyDefaultSettings, PlayerMirror, UiState } from "../../src/stores";
import { FakeNative, installFakeNative, settle } from "./fake-native";

export function snapshot(overrides: Partial<Snapshot> = {}): Snapshot {
  return {
    engineError: null,
    warnings: [],
    props: {},
    settings: copyDefaultSettings(),
    lastReady: null,
    lastError: null,
    opening: null,
    engineVersion: "mpv 0.35.1",
    ffmpegVersion: "5.1.6",
    debugBuild: false,
    dataDir: "/home/ann/.config/com.brenic.zuvan",
    neighbors: { prev: null, next: null },
    raw: null,
    mini: false,
    ...overrides,
  };
}

/** Plain copies of some fields of a store (its fields are accessors over private state). */
export function fields(store: object, names: string[]): Record<string, unknown> {
  const record = store as Record<string, unknown>;
  return Object.fromEntries(names.map((name) => [name, JSON.parse(JSON.stringify(record[name] ?? null))]));
}

export interface HarnessOptions {
  visibility?: DocumentVisibilityState;
  /** Prepares the fake before start-up begins (answers, holds). */
  script?: (native: FakeNative) => void;
}

export function startHarness(options: HarnessOptions = {}) {
  const native = installFakeNative(new FakeNative());
  options.script?.(native);
  if (!native.hasAnswer("get_snapshot")) native.answer("get_snapshot", snapshot());

  const state = { visibility: options.visibility ?? ("visible" as DocumentVisibilityState) };
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => state.visibility);

  const frameCallbacks: FrameRequestCallback[] = [];
  vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => {
    frameCallbacks.push(callback);
    return frameCallbacks.length;
  });

  const ui = new UiState();
  const player = new PlayerMirror(ui);
  const messages = createMessages(ui);
  const wakeControls = vi.fn();
  const playback = createPlaybackHandlers({
    ui,
    player,
    showToast: messages.showToast,
    wakeControls,
    openPath: vi.fn(async () => true),
    loadSubtitle: vi.fn(async () => true),
  });
  const handlers: StartupHandlers = {
    onKeyDown: vi.fn(),
    onPointerUpCapture: vi.fn(),
    onWindowClick: vi.fn(),
    persistPlayerSettings: vi.fn(),
    onFileStart: vi.fn(),
    onEditEvent: vi.fn(),
    onDropPaths: vi.fn(),
    onRawInfo: vi.fn(playback.onRawInfo),
    onReady: vi.fn(playback.onReady),
    onPlaybackError: vi.fn(playback.onPlaybackError),
    showToast: vi.fn(messages.showToast),
    wakeControls,
  };
  const onStarted = vi.fn();

  const startup = runStartup({ ui, player, api: Api, shell: Shell, listen, handlers, onStarted });

  return {
    native,
    ui,
    player,
    handlers,
    onStarted,
    startup,
    setVisibility(visibility: DocumentVisibilityState) {
      state.visibility = visibility;
      document.dispatchEvent(new Event("visibilitychange"));
    },
    /** Runs the animation frames requested so far (and lets promises settle). */
    async runFrame() {
      for (const callback of frameCallbacks.splice(0)) callback(performance.now());
      await settle();
    },
    /** Everything up to and including ui_ready. */
    async toReady() {
      await settle();
      await this.runFrame();
      await this.runFrame();
      await startup.done;
    },
  };
}
