// The player actions: the exact engine commands they send, what they show on screen, the
// values they show before the engine confirms, and their failures.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createMessages } from "../src/actions/messages";
import { createPlayerActions, type PlayerActions } from "../src/actions/player";
import { Api } from "../src/bridge/api";
import type { AudioDevices, Settings } from "../src/bridge/records";
import { Shell } from "../src/bridge/shell";
import { copyDefaultSettings, PlayerMirror, UiState } from "../src/stores";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";

let clock = 10_000;

function setup(script?: (native: FakeNative) => void) {
  const native = installFakeNative(new FakeNative());
  script?.(native);
  const ui = new UiState();
  const player = new PlayerMirror(ui, () => clock);
  const messages = createMessages(ui);
  const actions = createPlayerActions({ ui, player, api: Api, shell: Shell, messages, now: () => clock });
  return { native, ui, player, actions };
}

type Setup = ReturnType<typeof setup>;

function withFile(player: PlayerMirror, path = "/v/film.mkv") {
  player.apply("path", path);
  player.apply("idle-active", false);
}

const commands = (native: FakeNative) => native.callsOf("mpv_command").map((call) => call.args.args);

const tracks = [
  { id: 1, type: "video", codec: "h264" },
  { id: 1, type: "audio", lang: "eng", codec: "ac3", "demux-channel-count": 6 },
  { id: 2, type: "audio", lang: "ger", codec: "aac", "demux-channel-count": 2 },
  { id: 1, type: "sub", lang: "eng", codec: "subrip" },
  { id: 2, type: "sub", title: "Signs", codec: "ass" },
];
const chapters = [
  { time: 0, title: "Intro" },
  { time: 60, title: "  " },
  { time: 120, title: "Part 3" },
];

beforeEach(() => {
  vi.useFakeTimers();
  clock = 10_000;
});
afterEach(() => {
  vi.restoreAllMocks();
});

interface Case {
  name: string;
  /** Prepares the stores; a file is open unless noFile is set. */
  given?: (h: Setup) => void;
  noFile?: boolean;
  run: (actions: PlayerActions) => void;
  sent: string[][];
  osd: { text: string; icon: string } | null;
  /** Mirror fields after the action. */
  fields?: Record<string, unknown>;
}

const cases: Case[] = [
  // Playback.
  { name: "togglePlayback pauses", given: (h) => h.player.apply("pause", false), run: (a) => a.togglePlayback(), sent: [["set", "pause", "yes"]], osd: { text: "Paused", icon: "pause" }, fields: { pause: true } },
  { name: "togglePlayback plays", run: (a) => a.togglePlayback(), sent: [["set", "pause", "no"]], osd: { text: "Playing", icon: "play" }, fields: { pause: false } },
  { name: "togglePlayback at the end plays again from the start", given: (h) => h.player.apply("eof-reached", true), run: (a) => a.togglePlayback(), sent: [["seek", "0", "absolute+exact"], ["set", "pause", "no"]], osd: null },
  { name: "togglePlayback without a file does nothing", noFile: true, run: (a) => a.togglePlayback(), sent: [], osd: null },
  { name: "replayFromStart needs no file", noFile: true, run: (a) => a.replayFromStart(), sent: [["seek", "0", "absolute+exact"], ["set", "pause", "no"]], osd: null },
  { name: "startOver seeks to the start", run: (a) => a.startOver(), sent: [["seek", "0", "absolute+exact"]], osd: null },

  // Skips and seeks.
  { name: "skipBy forward, exact, held at the duration", given: (h) => { h.player.apply("time-pos", 10); h.player.apply("duration", 12); }, run: (a) => a.skipBy(5), sent: [["seek", "5", "relative+exact"]], osd: { text: "+5 s", icon: "forward" }, fields: { timePos: 12 } },
  { name: "skipBy back to key frames, held at 0", given: (h) => { h.ui.settings.preciseSkip = false; h.player.apply("time-pos", 10); }, run: (a) => a.skipBy(-30), sent: [["seek", "-30", "relative+keyframes"]], osd: { text: "\u221230 s", icon: "back" }, fields: { timePos: 0 } },
  { name: "skipBy with no position known and no duration", run: (a) => a.skipBy(90), sent: [["seek", "90", "relative+exact"]], osd: { text: "+1 min 30 s", icon: "forward" }, fields: { timePos: null } },
  { name: "skipBy without a file does nothing", noFile: true, run: (a) => a.skipBy(5), sent: [], osd: null },
  { name: "seekTo to key frames with three decimals", run: (a) => a.seekTo(12.34567, false), sent: [["seek", "12.346", "absolute+keyframes"]], osd: null, fields: { timePos: 12.34567 } },
  { name: "seekTo exactly, never before 0", run: (a) => a.seekTo(-1, true), sent: [["seek", "0.000", "absolute+exact"]], osd: null },
  { name: "seekPercent exact", run: (a) => a.seekPercent(50), sent: [["seek", "50", "absolute-percent+exact"]], osd: { text: "50 %", icon: "forward" } },
  { name: "seekPercent to key frames", given: (h) => (h.ui.settings.preciseSkip = false), run: (a) => a.seekPercent(0), sent: [["seek", "0", "absolute-percent+keyframes"]], osd: { text: "0 %", icon: "forward" } },
  { name: "stepFrame forward", run: (a) => a.stepFrame(1), sent: [["frame-step"]], osd: null },
  { name: "stepFrame back", run: (a) => a.stepFrame(-1), sent: [["frame-back-step"]], osd: null },

  // Volume.
  { name: "setVolume rounds", noFile: true, run: (a) => a.setVolume(55.5), sent: [["set", "volume", "56"]], osd: { text: "Volume 56 %", icon: "volume" }, fields: { volume: 56 } },
  { name: "setVolume above 0 unmutes", given: (h) => h.player.apply("mute", true), run: (a) => a.setVolume(200), sent: [["set", "volume", "130"], ["set", "mute", "no"]], osd: { text: "Volume 130 %", icon: "volume" }, fields: { volume: 130, mute: false } },
  { name: "setVolume to 0 stays muted", given: (h) => h.player.apply("mute", true), run: (a) => a.setVolume(-3), sent: [["set", "volume", "0"]], osd: { text: "Volume 0 %", icon: "mute" }, fields: { mute: true } },
  { name: "setVolume quietly", run: (a) => a.setVolume(40, false), sent: [["set", "volume", "40"]], osd: null },
  { name: "changeVolume up while muted at 0 unmutes at the step", given: (h) => { h.player.apply("volume", 0); h.player.apply("mute", true); }, run: (a) => a.changeVolume(5), sent: [["set", "volume", "5"], ["set", "mute", "no"]], osd: { text: "Volume 5 %", icon: "volume" }, fields: { volume: 5, mute: false } },
  { name: "changeVolume up while muted at 40 unmutes at 40", given: (h) => { h.player.apply("volume", 40); h.player.apply("mute", true); }, run: (a) => a.changeVolume(5), sent: [["set", "volume", "40"], ["set", "mute", "no"]], osd: { text: "Volume 40 %", icon: "volume" }, fields: { volume: 40, mute: false } },
  { name: "changeVolume down while muted stays muted", given: (h) => { h.player.apply("volume", 40); h.player.apply("mute", true); }, run: (a) => a.changeVolume(-5), sent: [["set", "volume", "35"]], osd: { text: "Muted (volume 35 %)", icon: "mute" }, fields: { volume: 35, mute: true } },
  { name: "changeVolume down to nothing", given: (h) => h.player.apply("volume", 3), run: (a) => a.changeVolume(-5), sent: [["set", "volume", "0"]], osd: { text: "Volume 0 %", icon: "mute" } },
  { name: "toggleMute mutes", run: (a) => a.toggleMute(), sent: [["set", "mute", "yes"]], osd: { text: "Muted", icon: "mute" }, fields: { mute: true } },
  { name: "toggleMute unmutes", given: (h) => { h.player.apply("volume", 72.4); h.player.apply("mute", true); }, run: (a) => a.toggleMute(), sent: [["set", "mute", "no"]], osd: { text: "Volume 72 %", icon: "volume" } },

  // Speed.
  { name: "setSpeed at most 4", run: (a) => a.setSpeed(5), sent: [["set", "speed", "4"]], osd: { text: "Speed 4\u00d7", icon: "speed" }, fields: { speed: 4 } },
  { name: "setSpeed at least 0.1", run: (a) => a.setSpeed(0.05), sent: [["set", "speed", "0.1"]], osd: { text: "Speed 0.1\u00d7", icon: "speed" } },
  { name: "setSpeed to thousandths", run: (a) => a.setSpeed(1.23456), sent: [["set", "speed", "1.235"]], osd: { text: "Speed 1.235\u00d7", icon: "speed" } },
  { name: "setSpeed with a label", run: (a) => a.setSpeed(0.125, "Slow motion"), sent: [["set", "speed", "0.125"]], osd: { text: "Slow motion 0.125\u00d7", icon: "speed" } },

  // Tracks.
  { name: "selectSubtitle shows hidden subtitles", given: (h) => { h.player.apply("track-list", tracks); h.player.apply("sub-visibility", false); }, run: (a) => a.selectSubtitle(1), sent: [["set", "sid", "1"], ["set", "sub-visibility", "yes"]], osd: { text: "Subtitles: English \u00b7 SRT", icon: "subs" }, fields: { subVisible: false } },
  { name: "selectSubtitle off", given: (h) => h.player.apply("track-list", tracks), run: (a) => a.selectSubtitle("no"), sent: [["set", "sid", "no"]], osd: { text: "Subtitles off", icon: "subs" } },
  { name: "selectAudioTrack", given: (h) => h.player.apply("track-list", tracks), run: (a) => a.selectAudioTrack(2), sent: [["set", "aid", "2"]], osd: { text: "Audio: German \u00b7 AAC \u00b7 stereo", icon: "audio" } },
  { name: "selectAudioTrack of an unknown track shows nothing", given: (h) => h.player.apply("track-list", tracks), run: (a) => a.selectAudioTrack(9), sent: [["set", "aid", "9"]], osd: null },
  { name: "cycleSubtitle after the last track turns them off", given: (h) => { h.player.apply("track-list", tracks); h.player.apply("sid", "2"); }, run: (a) => a.cycleSubtitle(), sent: [["set", "sid", "no"]], osd: { text: "Subtitles off", icon: "subs" } },
  { name: "cycleSubtitle from off takes the first track", given: (h) => h.player.apply("track-list", tracks), run: (a) => a.cycleSubtitle(), sent: [["set", "sid", "1"]], osd: { text: "Subtitles: English \u00b7 SRT", icon: "subs" } },
  { name: "cycleSubtitle from an unknown track takes the first", given: (h) => { h.player.apply("track-list", tracks); h.player.apply("sid", "7"); }, run: (a) => a.cycleSubtitle(), sent: [["set", "sid", "1"]], osd: { text: "Subtitles: English \u00b7 SRT", icon: "subs" } },
  { name: "cycleAudioTrack wraps", given: (h) => { h.player.apply("track-list", tracks); h.player.apply("aid", "2"); }, run: (a) => a.cycleAudioTrack(), sent: [["set", "aid", "1"]], osd: { text: "Audio: English \u00b7 AC-3 \u00b7 5.1", icon: "audio" } },
  { name: "cycleAudioTrack without audio tracks does nothing", run: (a) => a.cycleAudioTrack(), sent: [], osd: null },
  { name: "toggleSubtitleVisibility", run: (a) => a.toggleSubtitleVisibility(), sent: [["set", "sub-visibility", "no"]], osd: { text: "Subtitles hidden", icon: "subs" }, fields: { subVisible: false } },
  { name: "setSubDelay rounds to 0", run: (a) => a.setSubDelay(-0.04), sent: [["set", "sub-delay", "0"]], osd: { text: "Subtitle delay 0.0 s", icon: "subs" }, fields: { subDelay: 0 } },
  { name: "setSubDelay at most 600 s", run: (a) => a.setSubDelay(1000), sent: [["set", "sub-delay", "600"]], osd: { text: "Subtitle delay +600.0 s", icon: "subs" } },
  { name: "setSubScale to hundredths", run: (a) => a.setSubScale(1.234), sent: [["set", "sub-scale", "1.23"]], osd: { text: "Subtitle size 123 %", icon: "subs" }, fields: { subScale: 1.23 } },
  { name: "setSubScale at most 3", run: (a) => a.setSubScale(5), sent: [["set", "sub-scale", "3"]], osd: { text: "Subtitle size 300 %", icon: "subs" } },
  { name: "setSubPos quietly, at most 150", run: (a) => a.setSubPos(151.2), sent: [["set", "sub-pos", "150"]], osd: null, fields: { subPos: 150 } },
  { name: "setAudioDelay rounds a half up", run: (a) => a.setAudioDelay(0.25), sent: [["set", "audio-delay", "0.3"]], osd: { text: "Sound delay +0.3 s", icon: "audio" } },
  { name: "setAudioDelay rounds a negative half up", run: (a) => a.setAudioDelay(-0.25), sent: [["set", "audio-delay", "-0.2"]], osd: { text: "Sound delay \u22120.2 s", icon: "audio" } },

  // Picture.
  { name: "setPictureLevel brightness", run: (a) => a.setPictureLevel("brightness", 10), sent: [["set", "brightness", "10"]], osd: { text: "Brightness +10", icon: "picture" }, fields: { brightness: 10 } },
  { name: "setPictureLevel contrast below 0", run: (a) => a.setPictureLevel("contrast", -5.4), sent: [["set", "contrast", "-5"]], osd: { text: "Contrast -5", icon: "picture" } },
  { name: "setPictureLevel at 0", run: (a) => a.setPictureLevel("contrast", 0), sent: [["set", "contrast", "0"]], osd: { text: "Contrast 0", icon: "picture" } },
  { name: "setPictureLevel quietly, at most 100", run: (a) => a.setPictureLevel("brightness", 150, false), sent: [["set", "brightness", "100"]], osd: null },
  { name: "setDeinterlace", run: (a) => a.setDeinterlace("yes"), sent: [["set", "deinterlace", "yes"]], osd: { text: "Deinterlacing: On", icon: "picture" }, fields: { deinterlace: "yes" } },
  { name: "resetPicture", given: (h) => { h.player.apply("brightness", 20); h.player.apply("deinterlace", "no"); }, run: (a) => a.resetPicture(), sent: [["set", "brightness", "0"], ["set", "contrast", "0"], ["set", "deinterlace", "auto"]], osd: { text: "Picture reset", icon: "picture" }, fields: { brightness: 0, deinterlace: "auto" } },

  // Chapters.
  { name: "stepChapter back 7 s into chapter 3 goes to its start", given: (h) => { h.player.apply("chapter-list", chapters); h.player.apply("chapter", 2); h.player.apply("time-pos", 127); }, run: (a) => a.stepChapter(-1), sent: [["add", "chapter", "-1"]], osd: { text: "Part 3", icon: "chapters" } },
  { name: "stepChapter back 3 s into chapter 3 goes to chapter 2", given: (h) => { h.player.apply("chapter-list", chapters); h.player.apply("chapter", 2); h.player.apply("time-pos", 123); }, run: (a) => a.stepChapter(-1), sent: [["add", "chapter", "-1"]], osd: { text: "Chapter 2", icon: "chapters" } },
  { name: "stepChapter back early in the first chapter goes to the beginning", given: (h) => { h.player.apply("chapter-list", chapters); h.player.apply("chapter", 0); h.player.apply("time-pos", 3); }, run: (a) => a.stepChapter(-1), sent: [["seek", "0", "absolute+exact"]], osd: { text: "Beginning", icon: "chapters" } },
  { name: "stepChapter forward in the last chapter", given: (h) => { h.player.apply("chapter-list", chapters); h.player.apply("chapter", 2); }, run: (a) => a.stepChapter(1), sent: [], osd: { text: "This is the last chapter", icon: "chapters" } },
  { name: "stepChapter forward", given: (h) => { h.player.apply("chapter-list", chapters); h.player.apply("chapter", 0); }, run: (a) => a.stepChapter(1), sent: [["add", "chapter", "1"]], osd: { text: "Chapter 2", icon: "chapters" } },
  { name: "stepChapter without chapters", run: (a) => a.stepChapter(1), sent: [], osd: { text: "This video has no chapters", icon: "chapters" } },
  { name: "goToChapter", given: (h) => h.player.apply("chapter-list", chapters), run: (a) => a.goToChapter(2), sent: [["set", "chapter", "2"]], osd: { text: "Part 3", icon: "chapters" }, fields: { chapter: 2 } },
  { name: "goToChapter outside the list does nothing", given: (h) => h.player.apply("chapter-list", chapters), run: (a) => a.goToChapter(3), sent: [], osd: null },
];

describe("player actions", () => {
  it.each(cases.map((c) => [c.name, c] as const))("%s", (_name, c) => {
    const h = setup();
    if (!c.noFile) withFile(h.player);
    c.given?.(h);
    c.run(h.actions);
    expect(commands(h.native)).toEqual(c.sent);
    expect(h.ui.osd).toEqual(c.osd);
    for (const [field, value] of Object.entries(c.fields ?? {})) {
      expect((h.player as unknown as Record<string, unknown>)[field], field).toEqual(value);
    }
  });

  it("clears the on-screen message 900 ms after the newest one", () => {
    const { ui, actions, player } = setup();
    withFile(player);
    actions.toggleMute();
    vi.advanceTimersByTime(800);
    actions.toggleMute();
    vi.advanceTimersByTime(800);
    expect(ui.osd?.text).toBe("Volume 100 %");
    vi.advanceTimersByTime(100);
    expect(ui.osd).toBeNull();
  });

  it("shows a command the engine refuses as an error toast and keeps the shown value", async () => {
    const { ui, player, actions } = setup((n) => n.fail("mpv_command", "the playback engine isn't running"));
    actions.setVolume(30);
    await settle();
    expect(ui.toast).toEqual({ text: "the playback engine isn't running", kind: "error", actions: [] });
    expect(player.volume).toBe(30);
    vi.advanceTimersByTime(6000);
    expect(ui.toast).toBeNull();
  });
});

describe("holding the engine's echo", () => {
  it.each([
    ["togglePlayback", (a: PlayerActions) => a.togglePlayback(), "pause", true, 250, "pause"],
    ["setVolume", (a: PlayerActions) => a.setVolume(30), "volume", 90, 400, "volume"],
    ["toggleMute", (a: PlayerActions) => a.toggleMute(), "mute", false, 400, "mute"],
    ["setSpeed", (a: PlayerActions) => a.setSpeed(2), "speed", 1, 300, "speed"],
    ["setAudioDelay", (a: PlayerActions) => a.setAudioDelay(0.5), "audio-delay", 0, 300, "audioDelay"],
    ["setPictureLevel", (a: PlayerActions) => a.setPictureLevel("contrast", 20), "contrast", 0, 400, "contrast"],
    ["setDeinterlace", (a: PlayerActions) => a.setDeinterlace("no"), "deinterlace", "auto", 400, "deinterlace"],
  ] as const)("%s ignores the engine's %s for %i ms", (_name, run, property, echo, ms, field) => {
    const { player, actions } = setup();
    withFile(player);
    player.apply("pause", true);
    run(actions);
    const shown = (player as unknown as Record<string, unknown>)[field];
    clock += ms - 1;
    player.apply(property, echo);
    expect((player as unknown as Record<string, unknown>)[field]).toEqual(shown);
    clock += 2;
    player.apply(property, echo);
    expect((player as unknown as Record<string, unknown>)[field]).toEqual(echo);
  });

  it("never holds the subtitle properties", () => {
    const { player, actions } = setup();
    actions.setSubDelay(1);
    player.apply("sub-delay", 0.5);
    expect(player.subDelay).toBe(0.5);
  });
});

describe("the skip sum", () => {
  // Each step: milliseconds since the previous skip, the skip, the on-screen text.
  it.each([
    ["three quick skips add up", [[0, 5, "+5 s"], [300, 5, "+10 s"], [300, 5, "+15 s"]]],
    ["a pause of a second starts over", [[0, 5, "+5 s"], [999, 5, "+10 s"], [1000, 5, "+5 s"]]],
    ["the other way starts over", [[0, 5, "+5 s"], [100, 5, "+10 s"], [100, -5, "\u22125 s"], [100, -5, "\u221210 s"]]],
    ["whole minutes", [[0, 60, "+1 min"], [100, 60, "+2 min"], [100, 0.5, "+2 min 0.5 s"]]],
    ["half seconds", [[0, 0.5, "+0.5 s"]]],
  ] as const)("%s", (_name, steps) => {
    const { ui, player, actions } = setup();
    withFile(player);
    for (const [after, seconds, text] of steps) {
      clock += after;
      actions.skipBy(seconds);
      expect(ui.osd?.text).toBe(text);
    }
  });
});

describe("actions with answers", () => {
  it("takes a screenshot: flash, toast with the file name, and Show in folder", async () => {
    const path = "/home/ann/Videos/film 00-01-05.png";
    const { native, ui, player, actions } = setup((n) => n.answer("screenshot", path).fail("reveal_file", "That file isn't there any more."));
    withFile(player);
    player.apply("track-list", tracks);
    await actions.takeScreenshot(false);
    expect(ui.shotFlash).toBe(1);
    expect(native.callsOf("screenshot")[0].args).toEqual({ withSubtitles: false });
    expect(ui.toast?.text).toBe("Screenshot saved: film 00-01-05.png");
    expect(ui.toast?.kind).toBe("info");
    expect(ui.toast?.actions.map((action) => action.label)).toEqual(["Show in folder"]);
    ui.toast!.actions[0].run();
    await settle();
    expect(native.callsOf("reveal_file")[0].args).toEqual({ path });
    expect(ui.toast).toEqual({ text: "That file isn't there any more.", kind: "error", actions: [] });
  });

  it("takes no screenshot of a file without video", async () => {
    const { native, ui, player, actions } = setup();
    withFile(player);
    player.apply("track-list", [{ id: 1, type: "video", albumart: true }, { id: 1, type: "audio" }]);
    await actions.takeScreenshot(true);
    expect(native.calls).toEqual([]);
    expect(ui.shotFlash).toBe(0);
  });

  it.each([
    [1920, 800, 2.4],
    [1920, null, null],
    [0, 1080, null],
  ])("asks for mini mode with the video's aspect (%s × %s → %s)", async (width, height, aspect) => {
    const { native, ui, player, actions } = setup((n) => n.answer("set_mini", true));
    player.apply("width", width);
    player.apply("height", height);
    ui.fullscreen = true;
    ui.menu = "speed";
    ui.panel = "info";
    await actions.setMiniMode(true);
    expect(native.callsOf("set_mini")[0].args).toEqual({ on: true, aspect });
    expect([ui.mini, ui.fullscreen, ui.menu, ui.panel]).toEqual([true, false, null, null]);
    await actions.setMiniMode(true);
    expect(native.callsOf("set_mini")).toHaveLength(1);
  });

  it("changes nothing more when mini mode fails", async () => {
    const { ui, actions } = setup((n) => n.fail("set_mini", "no window"));
    ui.fullscreen = true;
    await actions.setMiniMode(true);
    expect([ui.mini, ui.fullscreen]).toEqual([false, true]);
    expect(ui.toast?.text).toBe("no window");
  });

  it("switches full screen after the window did, and not when it failed", async () => {
    const { native, ui, actions } = setup((n) => n.answer("shell:window_set_fullscreen", null).fail("shell:window_set_fullscreen", "no window"));
    await actions.toggleFullscreen();
    expect(native.callsOf("shell:window_set_fullscreen")[0].args).toEqual({ fullscreen: true });
    expect(ui.fullscreen).toBe(true);
    await actions.toggleFullscreen(false);
    expect(ui.fullscreen).toBe(true);
    expect(ui.toast?.kind).toBe("error");
  });

  const devices: AudioDevices = {
    devices: [{ name: "pulse/usb", description: "USB headset" }],
    current: "pulse/usb",
    chosen: "pulse/usb",
  };

  it.each([
    ["pulse/usb", "Sound: USB headset"],
    ["auto", "Sound: Automatic (system default)"],
    ["pulse/gone", "Sound: pulse/gone"],
  ])("chooses the sound output %s", async (name, text) => {
    const { native, ui, player, actions } = setup((n) => n.answer("set_audio_device", { ...devices, current: "" }));
    await actions.chooseAudioDevice(name);
    expect(native.callsOf("set_audio_device")[0].args).toEqual({ name });
    expect(ui.audioDevices).toEqual(devices.devices);
    expect(ui.settings.audioDevice).toBe("pulse/usb");
    expect(player.audioDevice).toBe("auto");
    expect(ui.osd).toEqual({ text, icon: "audio" });
  });

  it("reloads the output list when choosing an output fails", async () => {
    const { native, ui, actions } = setup((n) =>
      n.fail("set_audio_device", "That sound output isn't connected any more.").answer("audio_devices", devices),
    );
    await actions.chooseAudioDevice("pulse/usb");
    expect(native.calls.map((call) => call.cmd)).toEqual(["set_audio_device", "audio_devices"]);
    expect(ui.toast?.text).toBe("That sound output isn't connected any more.");
    expect(ui.audioDevices).toEqual(devices.devices);
    expect(ui.osd).toBeNull();
  });

  it("switches night mode by the stored answer", async () => {
    const stored: Settings = { ...copyDefaultSettings(), nightMode: false };
    const { native, ui, actions } = setup((n) => n.answer("set_night_mode", stored));
    await actions.switchNightMode(true);
    expect(native.callsOf("set_night_mode")[0].args).toEqual({ on: true });
    expect(ui.settings.nightMode).toBe(false);
    expect(ui.osd).toEqual({ text: "Night mode off", icon: "moon" });
  });

  it("applies a subtitle style, then the size, and only the size when the style fails", async () => {
    const stored = copyDefaultSettings();
    stored.subStyle.preset = "large";
    const { native, ui, actions } = setup((n) => n.answer("set_sub_style", stored).fail("set_sub_style", "the playback engine isn't running"));
    await actions.applySubStyle(stored.subStyle, 1.4);
    expect(ui.settings.subStyle.preset).toBe("large");
    expect(commands(native)).toEqual([["set", "sub-scale", "1.4"]]);
    await actions.applySubStyle(stored.subStyle, 2);
    expect(commands(native)).toHaveLength(1);
    expect(ui.toast?.text).toBe("the playback engine isn't running");
  });
});

describe("the lock", () => {
  it("locks only with a file outside mini mode", () => {
    const { ui, player, actions } = setup();
    actions.setLocked(true);
    expect(ui.locked).toBe(false);
    withFile(player);
    ui.mini = true;
    actions.setLocked(true);
    expect(ui.locked).toBe(false);
    ui.mini = false;
    ui.menu = "picture";
    actions.setLocked(true);
    expect([ui.locked, ui.menu, ui.unlockHint]).toEqual([true, null, true]);
    expect(ui.osd).toEqual({ text: "Controls locked", icon: "lock" });
  });

  it("shows the Unlock button for 3 s after each hint, and not after unlocking", () => {
    const { ui, player, actions } = setup();
    withFile(player);
    actions.setLocked(true);
    vi.advanceTimersByTime(2000);
    actions.showUnlockHint();
    vi.advanceTimersByTime(2000);
    expect(ui.unlockHint).toBe(true);
    vi.advanceTimersByTime(1000);
    expect(ui.unlockHint).toBe(false);
    actions.showUnlockHint();
    actions.setLocked(false);
    expect([ui.locked, ui.unlockHint]).toEqual([false, false]);
    expect(ui.osd).toEqual({ text: "Controls unlocked", icon: "unlock" });
  });
});
