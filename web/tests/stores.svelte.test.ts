import { flushSync } from "svelte";
import { describe, expect, it } from "vitest";
import { copyDefaultSettings, defaultSettings, PlayerMirror, UiState } from "../src/stores";

function stores(start = 1000) {
  const clock = { now: start };
  const ui = new UiState();
  const player = new PlayerMirror(ui, () => clock.now);
  return { ui, player, clock };
}

describe("PlayerMirror.apply", () => {
  // [property, value, field, expected]; a table of each rule's telling cases.
  it.each([
    ["pause", false, "pause", false],
    ["pause", "yes", "pause", false],
    ["pause", true, "pause", true],
    ["time-pos", 12.5, "timePos", 12.5],
    ["time-pos", null, "timePos", null],
    ["duration", "12", "duration", null],
    ["duration", Number.NaN, "duration", null],
    ["speed", null, "speed", 1],
    ["speed", 1.5, "speed", 1.5],
    ["eof-reached", true, "eof", true],
    ["idle-active", false, "idle", false],
    ["sid", "", "sid", "no"],
    ["sid", 2, "sid", "no"],
    ["sid", "2", "sid", "2"],
    ["aid", null, "aid", "no"],
    ["sub-delay", null, "subDelay", 0],
    ["sub-scale", "big", "subScale", 1],
    ["sub-pos", null, "subPos", 100],
    ["sub-visibility", null, "subVisible", true],
    ["sub-visibility", "no", "subVisible", true],
    ["sub-visibility", false, "subVisible", false],
    ["media-title", 5, "title", ""],
    ["media-title", "<b>Holiday</b>", "title", "<b>Holiday</b>"],
    ["path", "", "path", null],
    ["path", "/v/a.mkv", "path", "/v/a.mkv"],
    ["audio-codec-name", "aac", "audioCodec", "aac"],
    ["width", 1920, "width", 1920],
    ["container-fps", null, "fps", null],
    ["audio-delay", null, "audioDelay", 0],
    ["deinterlace", "", "deinterlace", "auto"],
    ["deinterlace", "yes", "deinterlace", "yes"],
    ["chapter", null, "chapter", -1],
    ["audio-device", null, "audioDevice", "auto"],
  ])("%s = %j sets %s to %j", (name, value, field, expected) => {
    const { player } = stores();
    player.apply(name, value);
    expect((player as unknown as Record<string, unknown>)[field]).toEqual(expected);
  });

  it("keeps the volume when the engine reports no number", () => {
    const { player } = stores();
    player.apply("volume", 40);
    player.apply("volume", null);
    player.apply("volume", "loud");
    expect(player.volume).toBe(40);
  });

  it("ignores names it does not mirror", () => {
    const { player } = stores();
    const before = JSON.stringify(player);
    player.apply("estimated-vf-fps", 30);
    player.apply("__proto__", {});
    expect(JSON.stringify(player)).toBe(before);
  });

  it("keeps the chapters with a time, in order", () => {
    const { player } = stores();
    player.apply("chapter-list", [{ time: 0, title: "A" }, { title: "no time" }, { time: 90, title: "C" }, null, { time: "5" }]);
    expect(player.chapters).toEqual([{ time: 0, title: "A" }, { time: 90, title: "C" }]);
    player.apply("chapter-list", "none");
    expect(player.chapters).toEqual([]);
  });

  it("writes the choosable sound outputs to UiState, without auto and without non-records", () => {
    const { ui, player } = stores();
    player.apply("audio-device-list", [
      { name: "auto", description: "Autoselect device" },
      { name: "pulse/alsa_output.pci", description: "Built-in Audio" },
      "pulse/bare-text",
    ]);
    expect(ui.audioDevices).toEqual([{ name: "pulse/alsa_output.pci", description: "Built-in Audio" }]);
    player.apply("audio-device-list", null);
    expect(ui.audioDevices).toEqual([]);
  });
});

describe("PlayerMirror derived values", () => {
  it("has a file only with a path while not idle", () => {
    const { player } = stores();
    player.apply("path", "/v/a.mkv");
    expect(player.hasFile).toBe(false);
    player.apply("idle-active", false);
    expect(player.hasFile).toBe(true);
    player.apply("path", "");
    expect(player.hasFile).toBe(false);
  });

  it.each([
    ["album art alone", [{ id: 1, type: "video", albumart: true }, { id: 1, type: "audio" }], false],
    ["a still image", [{ id: 1, type: "video", image: true }], false],
    ["a real video track", [{ id: 1, type: "video", image: false, albumart: false }], true],
    ["no tracks", [], false],
  ])("hasVideo with %s is %s", (_name, tracks, expected) => {
    const { player } = stores();
    player.apply("track-list", tracks);
    expect(player.hasVideo).toBe(expected);
  });

  it("splits the tracks by type in list order and follows changes of one track", () => {
    const { player } = stores();
    player.apply("track-list", [
      { id: 1, type: "video" }, { id: 2, type: "sub" }, { id: 1, type: "audio" }, { id: 1, type: "sub" }, 7,
    ]);
    expect(player.subTracks.map((t) => t.id)).toEqual([2, 1]);
    expect(player.audioTracks.map((t) => t.id)).toEqual([1]);
    player.tracks[1].type = "audio";
    flushSync();
    expect(player.audioTracks.map((t) => t.id)).toEqual([2, 1]);
  });
});

describe("PlayerMirror.hold", () => {
  it("drops values that arrive while the hold lasts and takes them afterwards", () => {
    const { player, clock } = stores();
    player.pause = false;
    player.hold("pause", 250);
    clock.now += 100;
    player.apply("pause", true);
    expect(player.pause).toBe(false);
    clock.now += 200;
    player.apply("pause", true);
    expect(player.pause).toBe(true);
  });

  it("holds only the named property", () => {
    const { player } = stores();
    player.hold("volume", 400);
    player.apply("volume", 20);
    player.apply("mute", true);
    expect(player.volume).toBe(100);
    expect(player.mute).toBe(true);
  });

  it("lets a later hold shorten an earlier one", () => {
    const { player, clock } = stores();
    player.hold("speed", 300);
    player.hold("speed", 50);
    clock.now += 60;
    player.apply("speed", 2);
    expect(player.speed).toBe(2);
  });

  it("ends exactly at its time", () => {
    const { player, clock } = stores();
    player.hold("chapter", 400);
    clock.now += 400;
    player.apply("chapter", 3);
    expect(player.chapter).toBe(3);
  });
});

describe("UiState and defaultSettings", () => {
  it("starts from a deep copy of the defaults, which stay untouched", () => {
    const ui = new UiState();
    ui.settings.skip.arrowBack = 9;
    ui.settings.subStyle.color = "#FFE14D";
    expect(defaultSettings.skip.arrowBack).toBe(5);
    expect(defaultSettings.subStyle.color).toBe("#FFFFFF");
    expect(new UiState().settings).toEqual(copyDefaultSettings());
  });

  it("makes a change of one settings member observable", () => {
    const ui = new UiState();
    const seen: boolean[] = [];
    const stop = $effect.root(() => {
      $effect(() => {
        seen.push(ui.settings.nightMode);
      });
    });
    flushSync();
    ui.settings.nightMode = true;
    flushSync();
    stop();
    expect(seen).toEqual([false, true]);
  });
});
