// Subtitles: the subtitle track, showing and hiding, delay, size, position and style.

import type { SubStyle } from "../../bridge/records";
import { formatDelay, round, trackLabel } from "../../format";
import type { ActionContext } from "./context";
import { yesNo } from "./context";
import { fit, Limits } from "./limits";
import { nextInList, trackById } from "./tracks";

export interface SubtitleActions {
  selectSubtitle(id: number | string): void;
  cycleSubtitle(): void;
  toggleSubtitleVisibility(): void;
  setSubDelay(seconds: number): void;
  setSubScale(scale: number): void;
  setSubPos(position: number): void;
  applySubStyle(style: SubStyle, scale?: number): Promise<void>;
}

export function createSubtitleActions({ ui, player, api, messages, sendCommand }: ActionContext): SubtitleActions {
  const { showOsd, toastError } = messages;

  function selectSubtitle(id: number | string) {
    void sendCommand("set", "sid", id);
    if (id !== "no" && !player.subVisible) void sendCommand("set", "sub-visibility", "yes");
    const track = id === "no" ? undefined : trackById(player.subTracks, id);
    showOsd(track ? `Subtitles: ${trackLabel(track)}` : "Subtitles off", "subs");
  }

  function cycleSubtitle() {
    if (!player.hasFile) return;
    const list: (number | "no")[] = [...player.subTracks.map((track) => track.id), "no"];
    const current = player.sid === "no" ? "no" : Number(player.sid);
    selectSubtitle(nextInList(list, current));
  }

  function toggleSubtitleVisibility() {
    const visible = !player.subVisible;
    player.subVisible = visible;
    void sendCommand("set", "sub-visibility", yesNo(visible));
    showOsd(visible ? "Subtitles shown" : "Subtitles hidden", "subs");
  }

  function setSubDelay(seconds: number) {
    const t = fit(seconds, Limits.delay);
    player.subDelay = t;
    void sendCommand("set", "sub-delay", t);
    showOsd(`Subtitle delay ${formatDelay(t)}`, "subs");
  }

  function setSubScale(scale: number) {
    const t = fit(scale, Limits.subScale);
    player.subScale = t;
    void sendCommand("set", "sub-scale", t);
    showOsd(`Subtitle size ${round(t * 100)} %`, "subs");
  }

  function setSubPos(position: number) {
    const t = fit(position, Limits.subPos);
    player.subPos = t;
    void sendCommand("set", "sub-pos", t);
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

  return {
    selectSubtitle,
    cycleSubtitle,
    toggleSubtitleVisibility,
    setSubDelay,
    setSubScale,
    setSubPos,
    applySubStyle,
  };
}
