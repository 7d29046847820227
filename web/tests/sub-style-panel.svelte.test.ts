// The subtitle style panel against a fake native side: each quick style sends its record
// (and "Large" its size), every change under "Make your own" sends the whole style as
// "custom" once, and a rejected call changes nothing but shows its text.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SubStyle } from "../src/bridge/records";
import SubStylePanel from "../src/panels/SubStylePanel.svelte";
import { QuickStyles, quickStyleChoice } from "../src/panels/sub-style-model";
import { copyDefaultSettings, defaultSubStyle, player, ui } from "../src/stores";
import { q, squeeze } from "./support/dom";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";
import { resetStores } from "./support/page-stores";

let native: FakeNative;
let component: ReturnType<typeof mount> | null = null;

/** The native side's answer to set_sub_style: the settings with the style as sent. */
function storing(native: FakeNative) {
  const original = native.invoke;
  native.invoke = (cmd, args = {}) => {
    if (cmd === "set_sub_style" && !native.hasAnswer(cmd)) {
      native.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      return Promise.resolve({ ...copyDefaultSettings(), subStyle: args.style as SubStyle });
    }
    return original(cmd, args);
  };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  native = installFakeNative(new FakeNative());
  storing(native);
  resetStores();
  player.apply("path", "/v/film.mkv");
  player.apply("idle-active", false);
  component = mount(SubStylePanel, { target: document.body, props: { onclose: () => {} } });
  flushSync();
});
afterEach(() => {
  if (component) unmount(component);
  component = null;
});

async function answered() {
  await settle();
  flushSync();
}

const sent = () => native.callsOf("set_sub_style").map((call) => call.args.style as SubStyle);
const scaleCommands = () => native.callsOf("mpv_command").map((call) => (call.args.args as string[]).join(" "));
const preset = (name: string) =>
  [...document.querySelectorAll<HTMLButtonElement>(".preset")].find((b) => b.querySelector(".name")!.textContent === name)!;
const chosen = () => [...document.querySelectorAll(".preset.sel .name")].map((name) => name.textContent);
const note = () => squeeze(q(".size")!.textContent);

function slide(label: string, value: string, release = true) {
  const input = q<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  input.value = value;
  input.dispatchEvent(new Event("input", { bubbles: true }));
  if (release) input.dispatchEvent(new Event("change", { bubbles: true }));
  flushSync();
}

describe("quick styles", () => {
  it.each(QuickStyles.map((quick) => [quick.name, quick] as const))("%s sends its whole record", async (_name, quick) => {
    preset(quick.name).click();
    await answered();
    expect(sent()).toEqual([{ ...defaultSubStyle, ...quick.style }]);
    expect(ui.settings.subStyle).toEqual(quick.style);
    expect(chosen()).toEqual([quick.name]);
    expect(preset(quick.name).getAttribute("aria-label")).toBe(quick.tooltip);
  });

  it("lights the chosen style only when the answer comes", async () => {
    native.hold("set_sub_style");
    preset("Yellow").click();
    await answered();
    expect(chosen()).toEqual(["Classic"]);
    native.settle("set_sub_style", { ...copyDefaultSettings(), subStyle: QuickStyles[2].style });
    await answered();
    expect(chosen()).toEqual(["Yellow"]);
  });

  it("Large sets 140 %, Classic after it 100 %, and Boxed after a custom style leaves the size", async () => {
    preset("Large").click();
    await answered();
    expect(scaleCommands()).toEqual(["set sub-scale 1.4"]);
    expect(note()).toBe("Size and position are in the Subtitles menu (now 140 %). Your style is kept for every video.");
    preset("Classic").click();
    await answered();
    expect(scaleCommands()).toEqual(["set sub-scale 1.4", "set sub-scale 1"]);

    player.subScale = 1.2;
    q<HTMLButtonElement>('.swatch[aria-label="Light blue"]')!.click();
    await answered();
    preset("Boxed").click();
    await answered();
    expect(scaleCommands()).toHaveLength(2);
    expect(player.subScale).toBe(1.2);
  });

  it("tells the size to choose from the style chosen before", () => {
    const [classic, boxed, , large] = QuickStyles;
    const styled = (preset: SubStyle["preset"]) => ({ ...defaultSubStyle, preset });
    expect(quickStyleChoice(large, styled("classic")).size).toBe(1.4);
    expect(quickStyleChoice(classic, styled("large")).size).toBe(1);
    expect(quickStyleChoice(boxed, styled("large")).size).toBe(1);
    expect(quickStyleChoice(boxed, styled("custom")).size).toBeUndefined();
    expect(quickStyleChoice(large, styled("large")).size).toBe(1.4);
  });

  it("shows a rejected choice as an error toast and leaves everything as it was", async () => {
    native.fail("set_sub_style", "The player is still starting. Please try again in a moment.");
    preset("Large").click();
    await answered();
    expect(ui.toast).toMatchObject({ kind: "error", text: "The player is still starting. Please try again in a moment." });
    expect([ui.settings.subStyle, chosen(), scaleCommands()]).toEqual([defaultSubStyle, ["Classic"], []]);
  });
});

describe("make your own", () => {
  it.each<[string, () => void, Partial<SubStyle>]>([
    ["a font", () => {
      const select = q<HTMLSelectElement>('select[aria-label="Font"]')!;
      select.value = "Nirmala UI";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }, { font: "Nirmala UI" }],
    ["a colour", () => q<HTMLButtonElement>('.swatch[aria-label="Light green"]')!.click(), { color: "#9BFF8A" }],
    ["the dark box", () => [...document.querySelectorAll<HTMLButtonElement>('[role="radio"]')][1].click(), { boxed: true }],
    ["the outline already chosen", () => [...document.querySelectorAll<HTMLButtonElement>('[role="radio"]')][0].click(), { boxed: false }],
    ["a released outline slider", () => slide("Outline thickness", "2.5"), { outline: 2.5 }],
    ["the restyle switch", () => q<HTMLInputElement>("label.toggle input")!.click(), { overrideStyled: true }],
  ])("%s sends the whole style as custom, once, and shows it before the answer", async (_name, act, change) => {
    native.hold("set_sub_style");
    act();
    flushSync();
    const expected = { ...defaultSubStyle, preset: "custom", ...change };
    expect(ui.settings.subStyle).toEqual(expected);
    expect(q(".custom")!.textContent).toBe("Custom style");
    await answered();
    expect(sent()).toEqual([expected]);
  });

  it("keeps Large's size when the colour changes, and the quick style takes the custom note away", async () => {
    preset("Large").click();
    await answered();
    q<HTMLButtonElement>('.swatch[aria-label="Yellow"]')!.click();
    await answered();
    expect(sent().at(-1)).toEqual({ ...defaultSubStyle, preset: "custom", color: "#FFE14D" });
    expect(scaleCommands()).toEqual(["set sub-scale 1.4"]);
    expect(q('.swatch[aria-label="Yellow"]')!.getAttribute("aria-pressed")).toBe("true");
    preset("Classic").click();
    await answered();
    expect(q(".custom")).toBeNull();
  });

  it("sends a slider only on release, and takes the stored value from the answer", async () => {
    slide("Outline thickness", "1.5", false);
    slide("Outline thickness", "2", false);
    expect(q(".row .value")!.textContent).toBe("2");
    await answered();
    expect(sent()).toEqual([]);
    native.answer("set_sub_style", { ...copyDefaultSettings(), subStyle: { ...defaultSubStyle, preset: "custom", outline: 2.5 } });
    slide("Outline thickness", "2.4");
    await answered();
    expect(sent().map((style) => style.outline)).toEqual([2.4]);
    expect(ui.settings.subStyle.outline).toBe(2.5);
    expect(q<HTMLInputElement>('input[aria-label="Outline thickness"]')!.value).toBe("2.5");
  });

  it("offers the box darkness in place of the outline while boxed", async () => {
    expect(q('input[aria-label="Box darkness"]')).toBeNull();
    [...document.querySelectorAll<HTMLButtonElement>('[role="radio"]')][1].click();
    await answered();
    expect(q('input[aria-label="Outline thickness"]')).toBeNull();
    const box = q<HTMLInputElement>('input[aria-label="Box darkness"]')!;
    expect([box.min, box.max, box.step, box.value]).toEqual(["0", "100", "5", "70"]);
    expect(q(".row .value")!.textContent).toBe("70 %");
    slide("Box darkness", "35");
    await answered();
    expect(sent().at(-1)).toMatchObject({ preset: "custom", boxed: true, boxStrength: 35 });
  });

  it("keeps a custom change on screen when the native side rejects it", async () => {
    native.fail("set_sub_style", "could not write settings.json: Read-only file system");
    q<HTMLButtonElement>('.swatch[aria-label="Light blue"]')!.click();
    await answered();
    expect(ui.settings.subStyle.color).toBe("#7FE7FF");
    expect(ui.toast?.text).toBe("could not write settings.json: Read-only file system");
  });
});
