// What the controls bar reads out (time, volume, chapter, subtitle position, outputs) and its
// two rules: toggling a menu and opening the editor's save dialog from the More menu.
import { describe, expect, it, vi } from "vitest";
import {
  barChapterTitle,
  openEditorPanel,
  outputMissing,
  pictureChanged,
  shownVolume,
  speedChoiceLabel,
  speedPillText,
  subPositionText,
  timeText,
  toggleMenu,
  volumeIcon,
  type EditorPanelTarget,
} from "../src/controls/model";
import type { MenuName } from "../src/stores";

const MINUS = "\u2212";

describe("timeText", () => {
  it.each([
    ["position", 65, 200, false, "1:05"],
    ["time left", 65, 200, true, `${MINUS}2:15`],
    ["time left never below 0", 230, 200, true, `${MINUS}0:00`],
    ["time left without a position counts from 0", null, 200, true, `${MINUS}3:20`],
    ["time left without a duration shows the position", 65, null, true, "1:05"],
    ["time left with a zero duration shows the position", 65, 0, true, "1:05"],
    ["hours from a length of one hour", 5, 3600, false, "0:00:05"],
    ["hours in the time left", 5, 3728, true, `${MINUS}1:02:03`],
    ["no hours just under an hour", 5, 3599.9, false, "0:05"],
    ["no position", null, null, false, "0:00"],
  ])("%s", (_name, position, duration, remaining, text) => {
    expect(timeText(position, duration, remaining)).toBe(text);
  });
});

describe("read-outs", () => {
  it.each([
    [80, true, "mute", 0],
    [0, false, "mute", 0],
    [49.6, false, "volume-low", 50],
    [50, false, "volume", 50],
    [130, false, "volume", 130],
  ])("volume %d, muted %s: icon %s, shown %d", (volume, muted, icon, shown) => {
    expect(volumeIcon(volume, muted)).toBe(icon);
    expect(shownVolume(volume, muted)).toBe(shown);
  });

  it.each([
    [100, "Bottom"],
    [130, "Bottom"],
    [95, "5 up"],
    [0, "100 up"],
  ])("subtitle position %d reads %s", (position, text) => {
    expect(subPositionText(position)).toBe(text);
  });

  it("labels speeds in the menu and on the pill", () => {
    expect([0.25, 1, 1.5, 2].map(speedChoiceLabel)).toEqual(["0.25\u00d7", "Normal", "1.5\u00d7", "2\u00d7"]);
    expect([1, 2.25].map(speedPillText)).toEqual(["1\u00d7", "2.25\u00d7"]);
  });

  it("calls the picture changed by any level or a deinterlacing other than automatic", () => {
    expect(pictureChanged(0, 0, "auto")).toBe(false);
    expect(pictureChanged(-1, 0, "auto")).toBe(true);
    expect(pictureChanged(0, 3, "auto")).toBe(true);
    expect(pictureChanged(0, 0, "no")).toBe(true);
  });

  it("names the current chapter, the first before it, and none without chapters", () => {
    const chapters = [{ time: 0, title: " Intro " }, { time: 60 }, { time: 120, title: "<b>End</b>" }];
    expect(barChapterTitle(chapters, -1)).toBe("Intro");
    expect(barChapterTitle(chapters, 1)).toBe("Chapter 2");
    expect(barChapterTitle(chapters, 2)).toBe("<b>End</b>");
    expect(barChapterTitle([], 0)).toBe("");
  });

  it.each([
    ["auto", "auto", false],
    ["auto", "pulse/usb", false],
    ["pulse/usb", "pulse/usb", false],
    ["pulse/usb", "auto", true],
    ["pulse/usb", "pulse/speakers", true],
  ])("chosen output %s while the engine plays through %s: missing %s", (chosen, current, missing) => {
    expect(outputMissing(chosen, current)).toBe(missing);
  });
});

describe("toggleMenu", () => {
  it("opens, switches and closes menus, asking for the outputs each time the audio menu opens", () => {
    const ui: { menu: MenuName | null } = { menu: null };
    const refresh = vi.fn(() => Promise.resolve());
    const steps: [MenuName, MenuName | null, number][] = [
      ["audio", "audio", 1],
      ["audio", null, 1],
      ["speed", "speed", 1],
      ["audio", "audio", 2],
      ["more", "more", 2],
    ];
    for (const [name, open, refreshes] of steps) {
      toggleMenu(ui, name, refresh);
      expect(ui.menu).toBe(open);
      expect(refresh).toHaveBeenCalledTimes(refreshes);
    }
  });
});

describe("openEditorPanel", () => {
  function editor(turnsOn: boolean, raw = false) {
    const target: EditorPanelTarget = {
      active: false,
      raw,
      setEditMode: vi.fn(async (on: boolean) => {
        // The editor refuses without a file; the menu must not open the dialog then.
        if (turnsOn) target.active = on;
      }),
      openSaveDialog: vi.fn(),
    };
    return target;
  }

  it.each([
    ["the asked tab", false, "audio", null, ["audio", null]],
    ["MP4 preselected for a conversion", false, "video", "mp4", ["video", "mp4"]],
    ["the video tab for a raw stream, whatever was asked", true, "split", null, ["video", null]],
  ] as const)("opens %s once edit mode is on", async (_name, raw, tab, format, opened) => {
    const ui: { menu: MenuName | null } = { menu: "more" };
    const target = editor(true, raw);
    await openEditorPanel(ui, target, tab, format);
    expect(ui.menu).toBeNull();
    expect(target.setEditMode).toHaveBeenCalledWith(true);
    expect(target.openSaveDialog).toHaveBeenCalledWith(...opened);
  });

  it("closes the menu first and opens nothing when edit mode stays off", async () => {
    const ui: { menu: MenuName | null } = { menu: "more" };
    const target = editor(false);
    const pending = openEditorPanel(ui, target, "join");
    expect(ui.menu).toBeNull();
    await pending;
    expect(target.openSaveDialog).not.toHaveBeenCalled();
  });
});
