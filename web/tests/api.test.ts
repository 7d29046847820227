// The command table and the shell helpers: command names and argument records as the native
// side reads them.
import { beforeEach, describe, expect, it } from "vitest";
import { Api, EventNames } from "../src/bridge/api";
import { Shell } from "../src/bridge/shell";
import { copyDefaultSettings, UiState } from "../src/stores";
import { FakeNative, installFakeNative } from "./support/fake-native";

let native: FakeNative;
beforeEach(() => {
  native = installFakeNative(new FakeNative());
});

describe("Api", () => {
  const settings = copyDefaultSettings();
  const request = {
    path: "/v/a.mkv", kind: "video", ops: [{ type: "remove", from: 1, to: 2 }], audio: null, subs: null,
    addSubs: [], format: "same", rotate: 0, audioStream: null, splitAt: [], splitEvery: null, join: [], clip: null,
  } as const;

  it.each([
    ["snapshot", () => Api.snapshot(), "get_snapshot", {}],
    ["uiReady", () => Api.uiReady(), "ui_ready", {}],
    ["open", () => Api.open("/v/a.mkv"), "open_file", { path: "/v/a.mkv" }],
    ["addSubtitle", () => Api.addSubtitle("/v/a.srt"), "add_subtitle", { path: "/v/a.srt" }],
    ["command", () => Api.command("seek", 12.5, "relative+exact"), "mpv_command", { args: ["seek", "12.5", "relative+exact"] }],
    ["command with a small number", () => Api.command("set", "speed", 0.25), "mpv_command", { args: ["set", "speed", "0.25"] }],
    ["command with a whole number", () => Api.command("add", "volume", 5), "mpv_command", { args: ["add", "volume", "5"] }],
    ["saveSettings", () => Api.saveSettings(settings), "save_settings", { settings }],
    ["savePosition", () => Api.savePosition(), "save_position", {}],
    ["refreshNeighbors", () => Api.refreshNeighbors(), "refresh_neighbors", {}],
    ["openSibling", () => Api.openSibling(-1), "open_sibling", { step: -1 }],
    ["setNightMode", () => Api.setNightMode(true), "set_night_mode", { on: true }],
    ["setSubStyle", () => Api.setSubStyle(settings.subStyle), "set_sub_style", { style: settings.subStyle }],
    ["audioDevices", () => Api.audioDevices(), "audio_devices", {}],
    ["setAudioDevice", () => Api.setAudioDevice("auto"), "set_audio_device", { name: "auto" }],
    ["screenshot", () => Api.screenshot(false), "screenshot", { withSubtitles: false }],
    ["revealFile", () => Api.revealFile("/v/a 0-00-05.png"), "reveal_file", { path: "/v/a 0-00-05.png" }],
    ["openDefaultApps", () => Api.openDefaultApps(), "open_default_apps", {}],
    ["setMini", () => Api.setMini(true, null), "set_mini", { on: true, aspect: null }],
    ["editInfo", () => Api.editInfo("/v/a.mkv"), "edit_info", { path: "/v/a.mkv" }],
    ["editPlan", () => Api.editPlan("/v/a.mkv", [...request.ops]), "edit_plan", { path: "/v/a.mkv", ops: request.ops, soundOnly: false }],
    ["editSplitPlan", () => Api.editSplitPlan(structuredClone(request) as never), "edit_split_plan", { request }],
    ["editJoinCheck", () => Api.editJoinCheck(["/v/a.mkv", "/v/b.mkv"]), "edit_join_check", { paths: ["/v/a.mkv", "/v/b.mkv"] }],
    ["editExport", () => Api.editExport(structuredClone(request) as never), "edit_export", { request }],
    ["editCancel", () => Api.editCancel(), "edit_cancel", {}],
    ["editPreview", () => Api.editPreview(true), "edit_preview", { on: true }],
    ["editPreviewSkips", () => Api.editPreviewSkips("/v/a.mkv", [[5, 12]], [[20, 30]]), "edit_preview_skips", { path: "/v/a.mkv", parts: [[5, 12]], muted: [[20, 30]] }],
  ])("%s calls its command with its argument record", async (_name, call, cmd, args) => {
    await call();
    expect(native.calls).toEqual([{ cmd, args }]);
  });

  it("sends a plain copy of the live settings record", async () => {
    const ui = new UiState();
    ui.settings.skip.arrowBack = 7;
    await Api.saveSettings(ui.settings);
    expect(native.calls[0].args.settings).toEqual({ ...copyDefaultSettings(), skip: { ...copyDefaultSettings().skip, arrowBack: 7 } });
  });

  it("passes a command's error text through unchanged", async () => {
    native.fail("open_file", "That's a folder. Please choose a video file inside it.");
    await expect(Api.open("/v")).rejects.toBe("That's a folder. Please choose a video file inside it.");
  });

  it("names the twelve player events", () => {
    expect(Object.values(EventNames)).toEqual([
      "player://prop", "player://file-start", "player://ready", "player://error", "player://command-error",
      "player://engine-stopped", "player://engine-error", "player://neighbors", "player://mini",
      "player://notice", "player://raw", "player://edit",
    ]);
  });
});

describe("Shell", () => {
  it.each([
    ["setFullscreen", () => Shell.setFullscreen(true), "shell:window_set_fullscreen", { fullscreen: true }],
    ["isFullscreen", () => Shell.isFullscreen(), "shell:window_is_fullscreen", {}],
    ["setTitle", () => Shell.setTitle("a – Zuvan"), "shell:window_set_title", { title: "a – Zuvan" }],
    ["startDragging", () => Shell.startDragging(), "shell:window_start_dragging", {}],
    ["startResizeDragging", () => Shell.startResizeDragging("SouthEast"), "shell:window_start_resize_dragging", { direction: "SouthEast" }],
    ["focusWebview", () => Shell.focusWebview(), "shell:webview_set_focus", {}],
    [
      "openDialog",
      () => Shell.openDialog({ title: "Load a subtitle file", filters: [{ name: "Subtitles", extensions: ["srt"] }] }),
      "shell:dialog_open",
      { title: "Load a subtitle file", multiple: false, filters: [{ name: "Subtitles", extensions: ["srt"] }] },
    ],
  ])("%s calls its built-in", async (_name, call, cmd, args) => {
    await call();
    expect(native.calls).toEqual([{ cmd, args }]);
  });

  it("subscribes to the window's events and ends the subscription", async () => {
    const sizes: unknown[] = [];
    const end = await Shell.onResized((size) => sizes.push(size));
    native.emit("shell://resized", { width: 800, height: 600 });
    end();
    native.emit("shell://resized", { width: 1, height: 1 });
    expect(sizes).toEqual([{ width: 800, height: 600 }]);
  });
});
