// The settings panel against a fake native side: what each skip field accepts and sends, the
// switches, the reset, the default-apps button and the save read-out.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { saveStatus } from "../src/actions/settings-save.svelte";
import type { Settings } from "../src/bridge/records";
import SettingsPanel from "../src/panels/SettingsPanel.svelte";
import { readSkipAmount } from "../src/panels/settings-model";
import { copyDefaultSettings, ui } from "../src/stores";
import { wait } from "./support/dom";
import { FakeNative, installFakeNative } from "./support/fake-native";
import { resetStores } from "./support/page-stores";

let native: FakeNative;
let component: ReturnType<typeof mount> | null = null;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  native = installFakeNative(new FakeNative());
  resetStores();
  Object.assign(saveStatus, { saving: false, savedAt: 0, failed: false });
  component = mount(SettingsPanel, { target: document.body, props: { onclose: () => {} } });
  flushSync();
});
afterEach(async () => {
  // Every save of a test is sent and answered before the next test starts.
  await wait(1000);
  if (component) unmount(component);
  component = null;
});

const field = (label: string) => document.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
const saves = () => native.callsOf("save_settings").map((call) => call.args.settings as Settings);
const status = () => document.querySelector(".status")!.textContent;

function type(input: HTMLInputElement, text: string) {
  input.focus();
  input.value = text;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  flushSync();
}

function toggle(title: string) {
  const row = [...document.querySelectorAll("label.toggle")].find((label) => label.querySelector("b")?.textContent === title)!;
  row.querySelector<HTMLInputElement>("input")!.click();
  flushSync();
}

function button(text: string) {
  return [...document.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent?.trim() === text)!;
}

describe("readSkipAmount", () => {
  it.each<[string, number | null]>([
    ["2.25", 2.25],
    ["2,5", 2.5],
    ["  7", 7],
    ["12abc", 12],
    ["1,5,5", 1.5],
    ["0.1", 0.1],
    ["3600", 3600],
    ["0.09", null],
    ["0", null],
    ["3600.5", null],
    ["5000", null],
    ["-5", null],
    ["", null],
    ["abc", null],
    ["Infinity", null],
  ])("%j reads as %s", (text, seconds) => {
    expect(readSkipAmount(text)).toBe(seconds);
  });
});

describe("skip amounts", () => {
  it("shows the six stored amounts in number fields with their limits and names", () => {
    ui.settings.skip = { arrowBack: 7.5, arrowForward: 12, shiftBack: 30, shiftForward: 31, ctrlBack: 60, ctrlForward: 90 };
    flushSync();
    const fields = [...document.querySelectorAll<HTMLInputElement>("input.num")];
    expect(fields.map((input) => [input.getAttribute("aria-label"), input.value])).toEqual([
      ["Arrow keys back seconds", "7.5"],
      ["Arrow keys forward seconds", "12"],
      ["With Shift back seconds", "30"],
      ["With Shift forward seconds", "31"],
      ["With Ctrl back seconds", "60"],
      ["With Ctrl forward seconds", "90"],
    ]);
    for (const input of fields) {
      expect([input.type, input.min, input.max, input.step, input.inputMode]).toEqual(["number", "0.1", "3600", "0.5", "decimal"]);
    }
  });

  it("sends an amount in range 400 ms after the last keystroke, once, and shows it as stored", async () => {
    const stored = copyDefaultSettings();
    stored.skip.shiftForward = 2.3;
    native.answer("save_settings", stored);
    const input = field("With Shift forward seconds");
    type(input, "1");
    await wait(200);
    type(input, "12");
    await wait(200);
    type(input, "2.25");
    expect(ui.settings.skip.shiftForward).toBe(2.25);
    expect(status()).toBe("Saving\u2026");
    await wait(399);
    expect(saves()).toEqual([]);
    await wait(1);
    expect(saves()).toHaveLength(1);
    expect(saves()[0].skip).toEqual({ ...copyDefaultSettings().skip, shiftForward: 2.25 });
    // The native side rounds to 0.1 s; the field follows the stored amount.
    expect(input.value).toBe("2.3");
    expect(status()).toBe("Saved");
  });

  it.each(["0", "5000", "-1", "x"])("ignores %j and shows the stored amount again on leaving", async (text) => {
    const input = field("Arrow keys back seconds");
    type(input, text);
    await wait(1000);
    expect(saves()).toEqual([]);
    expect(ui.settings.skip.arrowBack).toBe(5);
    input.dispatchEvent(new Event("blur"));
    expect(input.value).toBe("5");
  });

  it("sends a flipped switch at once with the record, and the reset puts back only the skip settings", async () => {
    toggle("Continue where I left off");
    toggle("Land exactly on the time");
    expect(saves()).toEqual([]);
    await wait(0);
    expect(saves()).toHaveLength(1);
    expect([saves()[0].rememberPosition, saves()[0].preciseSkip]).toEqual([false, false]);

    type(field("With Ctrl back seconds"), "90");
    button("Reset skip settings").click();
    await wait(0);
    expect(saves()).toHaveLength(2);
    expect(saves()[1].skip).toEqual(copyDefaultSettings().skip);
    expect([saves()[1].preciseSkip, saves()[1].rememberPosition]).toEqual([true, false]);
    expect(field("With Ctrl back seconds").value).toBe("60");
  });

  it.each<[string, keyof Settings]>([
    ["Play the next video automatically", "autoplayNext"],
    ["Use the graphics card to decode video", "hardwareDecoding"],
    ["Show open speed", "showTiming"],
    ["Write a diagnostic log", "diagnosticLog"],
  ])("the switch %j shows and sets %s", async (title, name) => {
    const before = ui.settings[name];
    const box = [...document.querySelectorAll("label.toggle")].find((l) => l.querySelector("b")?.textContent === title)!.querySelector("input")!;
    expect(box.checked).toBe(before);
    toggle(title);
    await wait(0);
    expect(saves().map((settings) => settings[name])).toEqual([!before]);
  });
});

describe("default apps and the save read-out", () => {
  it("shows a failed default-apps call as an error toast, and nothing on success", async () => {
    native.answer("open_default_apps", null);
    native.fail("open_default_apps", "Opening the default apps settings isn't available in this version of Zuvan.");
    button("Open default apps settings").click();
    await wait(0);
    expect(ui.toast).toBeNull();
    button("Open default apps settings").click();
    await wait(0);
    expect(ui.toast).toMatchObject({
      kind: "error",
      text: "Opening the default apps settings isn't available in this version of Zuvan.",
    });
    await wait(5999);
    expect(ui.toast).not.toBeNull();
    await wait(1);
    expect(ui.toast).toBeNull();
    expect(native.callsOf("open_default_apps")).toHaveLength(2);
  });

  it("reads Not saved after a failed save until a save succeeds", async () => {
    expect(status()).toBe("");
    native.fail("save_settings", "could not write settings.json: No space left on device");
    native.answer("save_settings", null);
    toggle("Show open speed");
    await wait(0);
    expect(status()).toBe("Not saved");
    expect(ui.toast?.text).toBe("could not write settings.json: No space left on device");
    toggle("Show open speed");
    expect(status()).toBe("Saving\u2026");
    await wait(0);
    expect(status()).toBe("Saved");
  });
});
