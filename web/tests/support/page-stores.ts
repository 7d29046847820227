// Puts the page-wide stores back to their start values between tests that mount components
// reading them.

import { player, ui, UiState } from "../../src/stores";

export function resetStores(): void {
  const fresh = new UiState() as unknown as Record<string, unknown>;
  for (const [name, descriptor] of Object.entries(Object.getOwnPropertyDescriptors(UiState.prototype))) {
    if (descriptor.set) (ui as unknown as Record<string, unknown>)[name] = fresh[name];
  }
  Object.assign(player, {
    pause: true, timePos: null, duration: null, volume: 100, mute: false, speed: 1, eof: false, idle: true,
    seeking: false, tracks: [], sid: "no", aid: "no", subDelay: 0, subScale: 1, subPos: 100, subVisible: true,
    title: "", path: null, fileFormat: "", videoCodec: "", audioCodec: "", width: null, height: null, fps: null,
    hwdec: "", audioDelay: 0, brightness: 0, contrast: 0, deinterlace: "auto", chapters: [], chapter: -1,
    audioDevice: "auto",
  });
}
