// Playback: play and pause, skips and seeks, speed, frame steps and chapters.

import { chapterStepTarget, chapterTitle, clamp, formatSkipAmount, MINUS, TIMES } from "../../format";
import type { ActionContext } from "./context";
import { yesNo } from "./context";
import { fit, Limits } from "./limits";

/** Skips closer together than this, in one direction, add up in the on-screen message. */
const SKIP_SUM_MS = 1000;

export interface PlaybackActions {
  togglePlayback(): void;
  replayFromStart(): void;
  skipBy(seconds: number): void;
  seekTo(time: number, exact: boolean): void;
  seekPercent(percent: number): void;
  setSpeed(speed: number, label?: string): void;
  stepFrame(direction: number): void;
  stepChapter(direction: number): void;
  goToChapter(index: number): void;
  startOver(): void;
}

export function createPlaybackActions({ ui, player, messages, now, sendCommand }: ActionContext): PlaybackActions {
  const { showOsd } = messages;
  let skipSum = 0;
  let lastSkipAt = 0;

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

  function setSpeed(speed: number, label = "Speed") {
    const n = fit(speed, Limits.speed);
    player.speed = n;
    player.hold("speed", 300);
    void sendCommand("set", "speed", n);
    showOsd(`${label} ${n}${TIMES}`, "speed");
  }

  function stepFrame(direction: number) {
    if (!player.hasFile) return;
    void sendCommand(direction > 0 ? "frame-step" : "frame-back-step");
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

  function startOver() {
    ui.resumeOffer = null;
    void sendCommand("seek", 0, "absolute+exact");
  }

  return {
    togglePlayback,
    replayFromStart,
    skipBy,
    seekTo,
    seekPercent,
    setSpeed,
    stepFrame,
    stepChapter,
    goToChapter,
    startOver,
  };
}
