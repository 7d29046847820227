// Sound: volume and mute, the audio track, the sound delay, the sound output and night mode.

import type { AudioDevices } from "../../bridge/records";
import { formatDelay, round, trackLabel } from "../../format";
import { PlatformTexts } from "../../platform";
import type { ActionContext } from "./context";
import { yesNo } from "./context";
import { fit, Limits } from "./limits";
import { nextInList, trackById } from "./tracks";

export interface SoundActions {
  setVolume(value: number, show?: boolean): void;
  changeVolume(delta: number): void;
  toggleMute(): void;
  selectAudioTrack(id: number | string): void;
  cycleAudioTrack(): void;
  setAudioDelay(seconds: number): void;
  applyAudioDevices(answer: AudioDevices): void;
  refreshAudioDevices(): Promise<void>;
  chooseAudioDevice(name: string): Promise<void>;
  switchNightMode(on: boolean): Promise<void>;
}

export function createSoundActions({ ui, player, api, messages, sendCommand }: ActionContext): SoundActions {
  const { showOsd, toastError } = messages;

  function sendVolume(n: number) {
    player.volume = n;
    player.hold("volume", 400);
    void sendCommand("set", "volume", n);
  }

  function setVolume(value: number, show = true) {
    const n = fit(value, Limits.volume);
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
      const n = fit(player.volume + delta, Limits.volume);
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

  function selectAudioTrack(id: number | string) {
    void sendCommand("set", "aid", id);
    const track = trackById(player.audioTracks, id);
    if (track) showOsd(`Audio: ${trackLabel(track)}`, "audio");
  }

  function cycleAudioTrack() {
    if (!player.hasFile || player.audioTracks.length === 0) return;
    const list = player.audioTracks.map((track) => track.id);
    selectAudioTrack(nextInList(list, Number(player.aid)));
  }

  function setAudioDelay(seconds: number) {
    const t = fit(seconds, Limits.delay);
    player.audioDelay = t;
    player.hold("audio-delay", 300);
    void sendCommand("set", "audio-delay", t);
    showOsd(`Sound delay ${formatDelay(t)}`, "audio");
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

  return {
    setVolume,
    changeVolume,
    toggleMute,
    selectAudioTrack,
    cycleAudioTrack,
    setAudioDelay,
    applyAudioDevices,
    refreshAudioDevices,
    chooseAudioDevice,
    switchNightMode,
  };
}
