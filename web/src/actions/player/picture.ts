// The picture: brightness, contrast, deinterlacing, and screenshots.

import { baseName, DeinterlaceLabels, signedLevel } from "../../format";
import type { ActionContext } from "./context";
import { fit, Limits } from "./limits";

export const SCREENSHOT_TOAST_MS = 6000;

export type PictureLevel = "brightness" | "contrast";
export type DeinterlaceMode = "auto" | "yes" | "no";

export interface PictureActions {
  setPictureLevel(name: PictureLevel, value: number, show?: boolean): void;
  setDeinterlace(mode: DeinterlaceMode): void;
  resetPicture(): void;
  takeScreenshot(withSubtitles: boolean): Promise<void>;
}

export function createPictureActions({ ui, player, api, messages, sendCommand }: ActionContext): PictureActions {
  const { showOsd, showToast, toastError } = messages;

  function setPictureLevel(name: PictureLevel, value: number, show = true) {
    const r = fit(value, Limits.pictureLevel);
    player[name] = r;
    player.hold(name, 400);
    void sendCommand("set", name, r);
    if (show) showOsd(`${name === "brightness" ? "Brightness" : "Contrast"} ${signedLevel(r)}`, "picture");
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

  return { setPictureLevel, setDeinterlace, resetPicture, takeScreenshot };
}
