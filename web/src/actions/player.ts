// The player actions: every change the user makes to playback, whatever it comes from (a key,
// a click on the screen, the controls bar, a panel). Each one shows its change at once where
// the engine confirms later (holding the engine's echo for a moment), sends the engine
// command, and reports itself in a short on-screen message.

import { Api, type ApiTable } from "../bridge/api";
import type { AudioDevices, SubStyle } from "../bridge/records";
import { Shell, type ShellTable } from "../bridge/shell";
import {
  baseName,
  chapterStepTarget,
  chapterTitle,
  clamp,
  DeinterlaceLabels,
  formatDelay,
  formatSkipAmount,
  round,
  trackLabel,
} from "../format";
import { PlatformTexts } from "../platform";
import { player as pagePlayer, ui as pageUi, type PlayerMirror, type UiState } from "../stores";
import { monotonicNow, type Clock } from "../stores/clock";
import { hideTooltip } from "../theme/tooltip.svelte";
import { messages as pageMessages, type Messages } from "./messages";

const MINUS = "\u2212";
const TIMES = "\u00d7";
export const UNLOCK_HINT_MS = 3000;
export const SCREENSHOT_TOAST_MS = 6000;
/** Skips closer together than this, in one direction, add up in the on-screen message. */
const SKIP_SUM_MS = 1000;

export type PictureLevel = "brightness" | "contrast";
export type DeinterlaceMode = "auto" | "yes" | "no";

export interface PlayerActions {
  sendCommand(...values: unknown[]): Promise<unknown>;
  togglePlayback(): void;
  replayFromStart(): void;
  skipBy(seconds: number): void;
  seekTo(time: number, exact: boolean): void;
  seekPercent(percent: number): void;
  setVolume(value: number, show?: boolean): void;
  changeVolume(delta: number): void;
  toggleMute(): void;
  setSpeed(speed: number, label?: string): void;
  stepFrame(direction: number): void;
  selectSubtitle(id: number | string): void;
  selectAudioTrack(id: number | string): void;
  cycleSubtitle(): void;
  cycleAudioTrack(): void;
  toggleSubtitleVisibility(): void;
  setSubDelay(seconds: number): void;
  setSubScale(scale: number): void;
  setSubPos(position: number): void;
  setAudioDelay(seconds: number): void;
  setPictureLevel(name: PictureLevel, value: number, show?: boolean): void;
  setDeinterlace(mode: DeinterlaceMode): void;
  resetPicture(): void;
  showUnlockHint(): void;
  setLocked(on: boolean): void;
  applyAudioDevices(answer: AudioDevices): void;
  refreshAudioDevices(): Promise<void>;
  chooseAudioDevice(name: string): Promise<void>;
  switchNightMode(on: boolean): Promise<void>;
  applySubStyle(style: SubStyle, scale?: number): Promise<void>;
  stepChapter(direction: number): void;
  goToChapter(index: number): void;
  takeScreenshot(withSubtitles: boolean): Promise<void>;
  toggleFullscreen(state?: boolean): Promise<void>;
  setMiniMode(on: boolean): Promise<void>;
  startOver(): void;
}

export interface PlayerActionDeps {
  ui: UiState;
  player: PlayerMirror;
  api: Pick<
    ApiTable,
    "command" | "screenshot" | "revealFile" | "audioDevices" | "setAudioDevice" | "setNightMode" | "setSubStyle" | "setMini"
  >;
  shell: Pick<ShellTable, "setFullscreen">;
  messages: Pick<Messages, "showOsd" | "showToast" | "toastError">;
  /** The page clock, for adding up quick skips. */
  now?: Clock;
}

const yesNo = (on: boolean) => (on ? "yes" : "no");

export function createPlayerActions({ ui, player, api, shell, messages, now = monotonicNow }: PlayerActionDeps): PlayerActions {
  const { showOsd, showToast, toastError } = messages;

  let skipSum = 0;
  let lastSkipAt = 0;
  let unlockHintTimer: ReturnType<typeof setTimeout> | undefined;

  /** Sends one engine command; a failure shows as an error toast. */
  function sendCommand(...values: unknown[]): Promise<unknown> {
    return api.command(...values).catch((failure: unknown) => {
      toastError(failure);
    });
  }

  function togglePlayback() {
    if (!player.hasFile) return;
    if (player.eof) {
      replayFromStart();
      return;
    }
    const paused = !player.pause;
    player.pause = paused;
    player.hold("pause", 250);
    void sendCommand("set", "pause", yesNo(paused));
    if (paused) showOsd("Paused", "pause");
    else showOsd("Playing", "play");
  }

  function replayFromStart() {
    void sendCommand("seek", 0, "absolute+exact");
    void sendCommand("set", "pause", "no");
  }

  function skipBy(seconds: number) {
    if (!player.hasFile) return;
    void sendCommand("seek", seconds, ui.settings.preciseSkip ? "relative+exact" : "relative+keyframes");
    if (player.timePos !== null) {
      player.timePos = clamp(player.timePos + seconds, 0, player.duration ?? Infinity);
    }
    const at = now();
    if (at - lastSkipAt < SKIP_SUM_MS && Math.sign(skipSum) === Math.sign(seconds)) skipSum += seconds;
    else skipSum = seconds;
    lastSkipAt = at;
    const forward = skipSum > 0;
    showOsd(`${forward ? "+" : MINUS}${formatSkipAmount(skipSum)}`, forward ? "forward" : "back");
  }

  function seekTo(time: number, exact: boolean) {
    if (!player.hasFile) return;
    player.timePos = time;
    void sendCommand("seek", Math.max(0, time).toFixed(3), exact ? "absolute+exact" : "absolute+keyframes");
  }

  function seekPercent(percent: number) {
    if (!player.hasFile) return;
    void sendCommand(
      "seek",
      percent,
      ui.settings.preciseSkip ? "absolute-percent+exact" : "absolute-percent+keyframes",
    );
    showOsd(`${percent} %`, "forward");
  }

  function sendVolume(n: number) {
    player.volume = n;
    player.hold("volume", 400);
    void sendCommand("set", "volume", n);
  }

  function setVolume(value: number, show = true) {
    const n = round(clamp(value, 0, 130));
    sendVolume(n);
    if (player.mute && n > 0) {
      player.mute = false;
      player.hold("mute", 400);
      void sendCommand("set", "mute", "no");
    }
    if (show) showOsd(`Volume ${n} %`, n === 0 ? "mute" : "volume");
  }

  function changeVolume(delta: number) {
    if (!player.mute) {
      setVolume(player.volume + delta);
    } else if (delta > 0) {
      setVolume(player.volume > 0 ? player.volume : delta);
    } else {
      const n = round(clamp(player.volume + delta, 0, 130));
      sendVolume(n);
      showOsd(`Muted (volume ${n} %)`, "mute");
    }
  }

  function toggleMute() {
    const muted = !player.mute;
    player.mute = muted;
    player.hold("mute", 400);
    void sendCommand("set", "mute", yesNo(muted));
    if (muted) showOsd("Muted", "mute");
    else showOsd(`Volume ${round(player.volume)} %`, "volume");
  }

  function setSpeed(speed: number, label = "Speed") {
    const n = round(clamp(speed, 0.1, 4) * 1000) / 1000;
    player.speed = n;
    player.hold("speed", 300);
    void sendCommand("set", "speed", n);
    showOsd(`${label} ${n}${TIMES}`, "speed");
  }

  function stepFrame(direction: number) {
    if (!player.hasFile) return;
    void sendCommand(direction > 0 ? "frame-step" : "frame-back-step");
  }

  const trackById = (tracks: readonly { id: number }[], id: number | string) =>
    tracks.find((track) => String(track.id) === String(id));

  function selectSubtitle(id: number | string) {
    void sendCommand("set", "sid", id);
    if (id !== "no" && !player.subVisible) void sendCommand("set", "sub-visibility", "yes");
    const track = id === "no" ? undefined : trackById(player.subTracks, id);
    showOsd(track ? `Subtitles: ${trackLabel(track)}` : "Subtitles off", "subs");
  }

  function selectAudioTrack(id: number | string) {
    void sendCommand("set", "aid", id);
    const track = trackById(player.audioTracks, id);
    if (track) showOsd(`Audio: ${trackLabel(track)}`, "audio");
  }

  /** The entry after current in list, wrapping; the first when current is not in it. */
  function nextInList<T>(list: readonly T[], current: T): T {
    return list[(list.indexOf(current) + 1) % list.length];
  }

  function cycleSubtitle() {
    if (!player.hasFile) return;
    const list: (number | "no")[] = [...player.subTracks.map((track) => track.id), "no"];
    const current = player.sid === "no" ? "no" : Number(player.sid);
    selectSubtitle(nextInList(list, current));
  }

  function cycleAudioTrack() {
    if (!player.hasFile || player.audioTracks.length === 0) return;
    const list = player.audioTracks.map((track) => track.id);
    selectAudioTrack(nextInList(list, Number(player.aid)));
  }

  function toggleSubtitleVisibility() {
    const visible = !player.subVisible;
    player.subVisible = visible;
    void sendCommand("set", "sub-visibility", yesNo(visible));
    showOsd(visible ? "Subtitles shown" : "Subtitles hidden", "subs");
  }

  function setSubDelay(seconds: number) {
    const t = round(clamp(seconds, -600, 600) * 10) / 10;
    player.subDelay = t;
    void sendCommand("set", "sub-delay", t);
    showOsd(`Subtitle delay ${formatDelay(t)}`, "subs");
  }

  function setSubScale(scale: number) {
    const t = round(clamp(scale, 0.3, 3) * 100) / 100;
    player.subScale = t;
    void sendCommand("set", "sub-scale", t);
    showOsd(`Subtitle size ${round(t * 100)} %`, "subs");
  }

  function setSubPos(position: number) {
    const t = round(clamp(position, 0, 150));
    player.subPos = t;
    void sendCommand("set", "sub-pos", t);
  }

  function setAudioDelay(seconds: number) {
    const t = round(clamp(seconds, -600, 600) * 10) / 10;
    player.audioDelay = t;
    player.hold("audio-delay", 300);
    void sendCommand("set", "audio-delay", t);
    showOsd(`Sound delay ${formatDelay(t)}`, "audio");
  }

  function setPictureLevel(name: PictureLevel, value: number, show = true) {
    const r = round(clamp(value, -100, 100));
    player[name] = r;
    player.hold(name, 400);
    void sendCommand("set", name, r);
    if (show) showOsd(`${name === "brightness" ? "Brightness" : "Contrast"} ${r > 0 ? "+" : ""}${r}`, "picture");
  }

  function setDeinterlace(mode: DeinterlaceMode) {
    player.deinterlace = mode;
    player.hold("deinterlace", 400);
    void sendCommand("set", "deinterlace", mode);
    showOsd(`Deinterlacing: ${DeinterlaceLabels[mode]}`, "picture");
  }

  function resetPicture() {
    setPictureLevel("brightness", 0, false);
    setPictureLevel("contrast", 0, false);
    setDeinterlace("auto");
    showOsd("Picture reset", "picture");
  }

  function showUnlockHint() {
    ui.unlockHint = true;
    if (unlockHintTimer !== undefined) clearTimeout(unlockHintTimer);
    unlockHintTimer = setTimeout(() => {
      unlockHintTimer = undefined;
      ui.unlockHint = false;
    }, UNLOCK_HINT_MS);
  }

  function setLocked(on: boolean) {
    if (on === ui.locked) return;
    if (on && (!player.hasFile || ui.mini)) return;
    ui.locked = on;
    ui.menu = null;
    hideTooltip();
    if (on) {
      showOsd("Controls locked", "lock");
      showUnlockHint();
    } else {
      if (unlockHintTimer !== undefined) clearTimeout(unlockHintTimer);
      unlockHintTimer = undefined;
      ui.unlockHint = false;
      showOsd("Controls unlocked", "unlock");
    }
  }

  function applyAudioDevices(answer: AudioDevices) {
    ui.audioDevices = answer.devices;
    ui.settings.audioDevice = answer.chosen;
    player.audioDevice = answer.current || "auto";
  }

  async function refreshAudioDevices() {
    try {
      applyAudioDevices(await api.audioDevices());
    } catch (failure) {
      toastError(failure);
    }
  }

  async function chooseAudioDevice(name: string) {
    let answer: AudioDevices;
    try {
      answer = await api.setAudioDevice(name);
    } catch (failure) {
      toastError(failure);
      await refreshAudioDevices();
      return;
    }
    applyAudioDevices(answer);
    const described =
      name === "auto"
        ? `Automatic (${PlatformTexts.systemDefault})`
        : (answer.devices.find((device) => device.name === name)?.description ?? name);
    showOsd(`Sound: ${described}`, "audio");
  }

  async function switchNightMode(on: boolean) {
    try {
      const stored = await api.setNightMode(on);
      ui.settings.nightMode = stored.nightMode;
      showOsd(stored.nightMode ? "Night mode on" : "Night mode off", "moon");
    } catch (failure) {
      toastError(failure);
    }
  }

  async function applySubStyle(style: SubStyle, scale?: number) {
    try {
      const stored = await api.setSubStyle(style);
      ui.settings.subStyle = stored.subStyle;
    } catch (failure) {
      toastError(failure);
      return;
    }
    if (scale !== undefined) setSubScale(scale);
  }

  function stepChapter(direction: number) {
    if (!player.hasFile) return;
    const chapters = player.chapters;
    if (chapters.length === 0) {
      showOsd("This video has no chapters", "chapters");
      return;
    }
    const target = chapterStepTarget(chapters, player.chapter, player.timePos ?? 0, direction);
    if (target === null) {
      showOsd("This is the last chapter", "chapters");
    } else if (target < 0) {
      void sendCommand("seek", 0, "absolute+exact");
      showOsd("Beginning", "chapters");
    } else {
      void sendCommand("add", "chapter", direction > 0 ? 1 : -1);
      showOsd(chapterTitle(chapters, target), "chapters");
    }
  }

  function goToChapter(index: number) {
    if (!Number.isInteger(index) || index < 0 || index >= player.chapters.length) return;
    void sendCommand("set", "chapter", index);
    player.chapter = index;
    player.hold("chapter", 400);
    showOsd(chapterTitle(player.chapters, index), "chapters");
  }

  async function takeScreenshot(withSubtitles: boolean) {
    if (!player.hasFile || !player.hasVideo) return;
    ui.shotFlash += 1;
    let path: string;
    try {
      path = await api.screenshot(withSubtitles);
    } catch (failure) {
      toastError(failure);
      return;
    }
    showToast(`Screenshot saved: ${baseName(path)}`, "info", SCREENSHOT_TOAST_MS, {
      label: "Show in folder",
      run: () => {
        api.revealFile(path).catch(toastError);
      },
    });
  }

  async function toggleFullscreen(state?: boolean) {
    const target = state ?? !ui.fullscreen;
    try {
      await shell.setFullscreen(target);
      ui.fullscreen = target;
    } catch (failure) {
      toastError(failure);
    }
  }

  async function setMiniMode(on: boolean) {
    if (on === ui.mini) return;
    ui.menu = null;
    ui.panel = null;
    const { width, height } = player;
    const aspect = width && height ? width / height : null;
    try {
      ui.mini = (await api.setMini(on, aspect)) === true;
    } catch (failure) {
      toastError(failure);
      return;
    }
    if (on) ui.fullscreen = false;
  }

  function startOver() {
    ui.resumeOffer = null;
    void sendCommand("seek", 0, "absolute+exact");
  }

  return {
    sendCommand,
    togglePlayback,
    replayFromStart,
    skipBy,
    seekTo,
    seekPercent,
    setVolume,
    changeVolume,
    toggleMute,
    setSpeed,
    stepFrame,
    selectSubtitle,
    selectAudioTrack,
    cycleSubtitle,
    cycleAudioTrack,
    toggleSubtitleVisibility,
    setSubDelay,
    setSubScale,
    setSubPos,
    setAudioDelay,
    setPictureLevel,
    setDeinterlace,
    resetPicture,
    showUnlockHint,
    setLocked,
    applyAudioDevices,
    refreshAudioDevices,
    chooseAudioDevice,
    switchNightMode,
    applySubStyle,
    stepChapter,
    goToChapter,
    takeScreenshot,
    toggleFullscreen,
    setMiniMode,
    startOver,
  };
}

export const playerActions = createPlayerActions({
  ui: pageUi,
  player: pagePlayer,
  api: Api,
  shell: Shell,
  messages: pageMessages,
});
