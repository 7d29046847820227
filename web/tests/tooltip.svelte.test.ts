import { flushSync, mount, unmount } from "svelte";
import { beforeEach, describe, expect, it, vi } from "vitest";
import Tooltip from "../src/theme/Tooltip.svelte";
import {
  hideTooltip,
  tooltip,
  tooltipLeft,
  tooltipState,
  type TooltipParams,
} from "../src/theme/tooltip.svelte";

/** A control in the document at the given box, with the action applied. */
function control(params: TooltipParams, box = { left: 100, top: 200, width: 40, height: 30 }, parent: Element = document.body) {
  const element = document.createElement("button");
  parent.appendChild(element);
  element.getBoundingClientRect = () =>
    ({ ...box, right: box.left + box.width, bottom: box.top + box.height, x: box.left, y: box.top }) as DOMRect;
  const action = tooltip(element, params);
  return { element, action };
}

const fire = (element: Element, type: string) => element.dispatchEvent(new Event(type));

function keyboardFocus(element: Element, visible: boolean) {
  const original = element.matches.bind(element);
  element.matches = (selector: string) => (selector === ":focus-visible" ? visible : original(selector));
  fire(element, "focus");
}

beforeEach(() => {
  vi.useFakeTimers();
  hideTooltip();
  Object.assign(tooltipState, { text: "", key: "", x: 0, y: 0, below: false, visible: false });
});

describe("tooltip state machine", () => {
  it("shows after the pointer rests 400 ms, and not when it leaves sooner", () => {
    const { element } = control({ text: "Play", key: "Space" });
    fire(element, "pointerenter");
    vi.advanceTimersByTime(399);
    expect(tooltipState.visible).toBe(false);
    vi.advanceTimersByTime(1);
    expect(tooltipState).toMatchObject({ visible: true, text: "Play", key: "Space" });

    fire(element, "pointerleave");
    fire(element, "pointerenter");
    vi.advanceTimersByTime(300);
    fire(element, "pointerleave");
    vi.advanceTimersByTime(1000);
    expect(tooltipState.visible).toBe(false);
  });

  it("starts a new wait when the pointer moves straight to another control", () => {
    const first = control({ text: "Back" }).element;
    const second = control({ text: "Forward" }).element;
    fire(first, "pointerenter");
    vi.advanceTimersByTime(400);
    fire(first, "pointerleave");
    fire(second, "pointerenter");
    expect(tooltipState.visible).toBe(false);
    vi.advanceTimersByTime(400);
    expect(tooltipState).toMatchObject({ visible: true, text: "Forward" });
  });

  it("shows a nested control's tip at once while its container's tip is shown", () => {
    const outer = control({ text: "Volume" }).element;
    const inner = control({ text: "Mute", key: "M" }, undefined, outer).element;
    fire(outer, "pointerenter");
    vi.advanceTimersByTime(400);
    fire(inner, "pointerenter");
    expect(tooltipState).toMatchObject({ visible: true, text: "Mute", key: "M" });
  });

  it("shows at once on keyboard focus, nothing on pointer focus, and hides on a pointer press or blur", async () => {
    const { element } = control({ text: "Settings" });
    keyboardFocus(element, false);
    vi.advanceTimersByTime(1000);
    expect(tooltipState.visible).toBe(false);

    keyboardFocus(element, true);
    expect(tooltipState).toMatchObject({ visible: true, text: "Settings" });
    fire(element, "pointerdown");
    expect(tooltipState.visible).toBe(false);

    keyboardFocus(element, true);
    fire(element, "blur");
    await Promise.resolve();
    expect(tooltipState.visible).toBe(false);
  });

  it("moves the tip along when keyboard focus moves from one control to the next", async () => {
    const first = control({ text: "Back" }).element;
    const second = control({ text: "Forward" }).element;
    keyboardFocus(first, true);
    fire(first, "blur");
    keyboardFocus(second, true);
    await Promise.resolve();
    expect(tooltipState).toMatchObject({ visible: true, text: "Forward" });
  });

  it("shows nothing when the timer fires after the control left the document", () => {
    const { element } = control({ text: "Next" });
    fire(element, "pointerenter");
    element.remove();
    vi.advanceTimersByTime(400);
    expect(tooltipState.visible).toBe(false);
  });

  it.each([
    [47, true, 47 + 30 + 8],
    [48, false, 48 - 8],
  ])("a control whose top is %s px down gets its tip below: %s", (top, below, y) => {
    const { element } = control({ text: "Close" }, { left: 100, top, width: 40, height: 30 });
    keyboardFocus(element, true);
    expect(tooltipState).toMatchObject({ below, y, x: 120 });
  });

  it("changes a shown tip's text in place, without placing it again", () => {
    const { element, action } = control({ text: "Play", key: "Space" });
    fire(element, "pointerenter");
    vi.advanceTimersByTime(400);
    element.getBoundingClientRect = () => ({ left: 500, top: 500, width: 10, height: 10, right: 510, bottom: 510 }) as DOMRect;
    action.update({ text: "Pause", key: "Space" });
    expect(tooltipState).toMatchObject({ visible: true, text: "Pause", x: 120, y: 192 });
    expect(element.getAttribute("aria-label")).toBe("Pause (Space)");
  });

  it("shows the newest parameters when they change while the tip is pending", () => {
    const { element, action } = control({ text: "Play" });
    fire(element, "pointerenter");
    action.update({ text: "Pause" });
    vi.advanceTimersByTime(400);
    expect(tooltipState.text).toBe("Pause");
  });

  it("hides the tip when its control is destroyed, but not for another control", () => {
    const shown = control({ text: "Shown" });
    const other = control({ text: "Other" });
    fire(shown.element, "pointerenter");
    vi.advanceTimersByTime(400);
    other.action.destroy();
    expect(tooltipState.visible).toBe(true);
    shown.action.destroy();
    expect(tooltipState.visible).toBe(false);
    fire(shown.element, "pointerenter");
    vi.advanceTimersByTime(400);
    expect(tooltipState.visible).toBe(false);
  });

  it.each([
    [{ text: "Mini player", key: "Ctrl+M" }, "Mini player (Ctrl+M)"],
    [{ text: "Mini player" }, "Mini player"],
    [{ text: "Mini player", key: "" }, "Mini player"],
  ])("labels the control: %j", (params, label) => {
    expect(control(params).element.getAttribute("aria-label")).toBe(label);
  });
});

describe("tip drawing", () => {
  it.each([
    ["room on both sides", 500, 50, 1000, 500],
    ["at the left edge", 10, 50, 1000, 58],
    ["at the right edge", 995, 50, 1000, 942],
    ["too narrow for both margins: the right wins", 30, 50, 80, 22],
  ])("keeps 8 px from the window edges: %s", (_name, x, half, width, left) => {
    expect(tooltipLeft(x, half, width)).toBe(left);
  });

  it("draws the text as text with the key in a key cap, shifted in from the edge", () => {
    vi.spyOn(HTMLElement.prototype, "offsetWidth", "get").mockReturnValue(100);
    const component = mount(Tooltip, { target: document.body });
    Object.assign(tooltipState, { text: "<img src=x onerror=alert(1)>", key: "Ctrl+O", x: 5, y: 40, below: true, visible: true });
    flushSync();
    const tip = document.querySelector<HTMLElement>('[role="tooltip"]')!;
    expect(tip.classList.contains("below")).toBe(true);
    expect(tip.querySelector("span")!.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(tip.querySelector("img")).toBeNull();
    expect(tip.querySelector("kbd")!.textContent).toBe("Ctrl+O");
    expect(tip.style.left).toBe("58px");
    expect(tip.style.top).toBe("40px");

    tooltipState.key = "";
    flushSync();
    expect(tip.querySelector("kbd")).toBeNull();
    tooltipState.visible = false;
    flushSync();
    expect(document.querySelector('[role="tooltip"]')).toBeNull();
    unmount(component);
  });
});
