// Saving the settings record: the delay, the answers of older saves, one save on its way at a
// time, the status read-out after failures, and keeping volume, mute and subtitle size.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createMessages } from "../src/actions/messages";
import { createSettingsSaver, saveStatusText } from "../src/actions/settings-save.svelte";
import { Api } from "../src/bridge/api";
import type { Settings } from "../src/bridge/records";
import { PlayerMirror, UiState } from "../src/stores";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";

function setup(script?: (native: FakeNative) => void) {
  const native = installFakeNative(new FakeNative());
  script?.(native);
  const ui = new UiState();
  const player = new PlayerMirror(ui);
  const { toastError } = createMessages(ui);
  let wall = 1_700_000_000_000;
  const saver = createSettingsSaver({ ui, player, api: Api, toastError, wallNow: () => ++wall });
  const sent = () => native.callsOf("save_settings").map((call) => call.args.settings as Settings);
  return { native, ui, player, saver, sent };
}

/** What the native side answers: the record as stored (here with its skip amounts rounded). */
function stored(record: Settings): Settings {
  const copy = JSON.parse(JSON.stringify(record)) as Settings;
  copy.skip.arrowForward = Math.round(copy.skip.arrowForward * 10) / 10;
  return copy;
}

beforeEach(() => {
  vi.useFakeTimers();
});

describe("saveSettingsSoon", () => {
  it("shows a change at once and sends the whole record once after the last change", async () => {
    const { ui, saver, sent } = setup();
    saver.saveSettingsSoon((s) => (s.skip.arrowForward = 12));
    expect(ui.settings.skip.arrowForward).toBe(12);
    expect(saveStatusText(saver.status)).toBe("Saving\u2026");
    vi.advanceTimersByTime(300);
    saver.saveSettingsSoon((s) => (s.autoplayNext = false));
    vi.advanceTimersByTime(399);
    expect(sent()).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(sent()).toHaveLength(1);
    expect(sent()[0].skip.arrowForward).toBe(12);
    expect(sent()[0].autoplayNext).toBe(false);
    await settle();
    expect(saver.status.saving).toBe(false);
    expect(saver.status.savedAt).toBeGreaterThan(0);
    expect(saveStatusText(saver.status)).toBe("Saved");
  });

  it("takes over the stored record as answered", async () => {
    const { native, ui, saver } = setup((n) => n.hold("save_settings"));
    saver.saveSettingsSoon((s) => (s.skip.arrowForward = 12.34));
    vi.advanceTimersByTime(400);
    native.settle("save_settings", stored(ui.settings));
    await settle();
    expect(ui.settings.skip.arrowForward).toBe(12.3);
  });

  // Their own commands answer these; a save's answer holds the stored value of the moment the
  // native side took the save, which can be older than the page's.
  it.each<[string, (settings: Settings) => void]>([
    ["subStyle", (s) => (s.subStyle = { ...s.subStyle, preset: "custom", boxed: true })],
    ["nightMode", (s) => (s.nightMode = true)],
    ["audioDevice", (s) => (s.audioDevice = "pulse/usb-headset")],
  ])("keeps %s as its own command answered it while a save was on its way", async (field, answered) => {
    const { native, ui, saver, sent } = setup((n) => n.hold("save_settings"));
    saver.saveSettingsSoon((s) => (s.skip.arrowForward = 12.34), 0);
    vi.advanceTimersByTime(0);
    const olderStored = stored(sent()[0]);
    answered(ui.settings);
    const expected = JSON.parse(JSON.stringify(ui.settings[field as keyof Settings]));
    native.settle("save_settings", olderStored);
    await settle();
    expect(ui.settings[field as keyof Settings]).toEqual(expected);
    expect(ui.settings.skip.arrowForward).toBe(12.3);
  });

  it("keeps a change made while a save is on its way, and sends it only after that answer", async () => {
    const { native, ui, saver, sent } = setup((n) => n.hold("save_settings"));
    saver.saveSettingsSoon((s) => (s.skip.arrowForward = 10));
    vi.advanceTimersByTime(400);
    expect(sent()).toHaveLength(1);

    saver.saveSettingsSoon((s) => (s.skip.arrowBack = 20));
    vi.advanceTimersByTime(400);
    // Still one on its way: the newer record waits, so the two can't reach the disk out of order.
    expect(sent()).toHaveLength(1);

    native.settle("save_settings", stored({ ...sent()[0] }));
    await settle();
    expect(ui.settings.skip.arrowBack).toBe(20); // the older answer did not undo the change
    expect(sent()).toHaveLength(2);
    expect(sent()[1].skip).toMatchObject({ arrowForward: 10, arrowBack: 20 });
    expect(saver.status.saving).toBe(true);

    native.settle("save_settings", stored(sent()[1]));
    await settle();
    expect(saver.status.saving).toBe(false);
    expect(ui.settings.skip.arrowBack).toBe(20);
  });

  it("sends a change made while a save is on its way 400 ms after it was made when the answer came sooner", async () => {
    const { native, saver, sent } = setup((n) => n.hold("save_settings"));
    saver.saveSettingsSoon((s) => (s.preciseSkip = false), 0);
    vi.advanceTimersByTime(0);
    saver.saveSettingsSoon((s) => (s.showTiming = false));
    native.settle("save_settings", stored(sent()[0]));
    await settle();
    expect(sent()).toHaveLength(1);
    vi.advanceTimersByTime(400);
    expect(sent()).toHaveLength(2);
    expect(sent()[1].showTiming).toBe(false);
  });

  it("reports a failed save as not saved, with an error toast, until a save succeeds", async () => {
    const { native, ui, saver } = setup((n) =>
      n.answer("save_settings", null).fail("save_settings", "could not save settings: disk full").hold("save_settings"),
    );
    // A first save succeeds.
    saver.saveSettingsSoon((s) => (s.autoplayNext = false), 0);
    vi.advanceTimersByTime(0);
    await settle();
    expect(saveStatusText(saver.status)).toBe("Saved");

    // The next one fails: the page keeps its values and does not claim they were saved.
    saver.saveSettingsSoon((s) => (s.showTiming = false), 0);
    vi.advanceTimersByTime(0);
    await settle();
    expect(ui.settings.showTiming).toBe(false);
    expect(ui.toast).toEqual({ text: "could not save settings: disk full", kind: "error", actions: [] });
    expect(saveStatusText(saver.status)).toBe("Not saved");

    // The next change sends the whole record again; once it is stored, it is saved.
    saver.saveSettingsSoon((s) => (s.nightMode = true), 0);
    vi.advanceTimersByTime(0);
    expect(saveStatusText(saver.status)).toBe("Saving\u2026");
    expect(native.callsOf("save_settings")[2].args.settings).toMatchObject({ showTiming: false, autoplayNext: false });
    native.settle("save_settings", stored(ui.settings));
    await settle();
    expect(saveStatusText(saver.status)).toBe("Saved");
  });

  it("shows nothing before the first save", () => {
    const { saver } = setup();
    expect(saveStatusText(saver.status)).toBe("");
  });
});

describe("persistPlayerSettings", () => {
  it("saves volume, mute and subtitle size after 800 ms when they differ", async () => {
    const { player, saver, sent } = setup();
    player.apply("volume", 72.6);
    player.apply("mute", true);
    player.apply("sub-scale", 1.234);
    saver.persistPlayerSettings();
    vi.advanceTimersByTime(799);
    expect(sent()).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(sent()[0]).toMatchObject({ volume: 73, muted: true, subScale: 1.23 });
  });

  it("sends nothing while they match", () => {
    const { player, saver } = setup();
    player.apply("volume", 100.2);
    saver.persistPlayerSettings();
    expect(saver.status.saving).toBe(false);
  });
});
