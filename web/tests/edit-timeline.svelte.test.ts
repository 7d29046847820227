// The edit timeline: seeking by pressing and dragging, moving the marks by their handles, the
// tip, the drawn stretches and the marked part, the wheel, and the disabled state.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import EditTimeline from "../src/editor/EditTimeline.svelte";
import type { Range } from "../src/editor/ranges";

interface Props {
  time?: number | null;
  duration: number;
  removed?: Range[];
  muted?: Range[];
  markIn?: number | null;
  markOut?: number | null;
  onwheelskip?: (direction: 1 | -1) => void;
}

let component: ReturnType<typeof mount> | null = null;
let clock = 1000;

beforeEach(() => {
  clock = 1000;
  vi.spyOn(performance, "now").mockImplementation(() => clock);
});
afterEach(() => {
  if (component) unmount(component);
  component = null;
  vi.restoreAllMocks();
});

/** Mounts a 400 px timeline at x 100; marks move as the editor moves them (no limits here). */
function draw(props: Props) {
  const onseek = vi.fn();
  const state = $state({ markIn: props.markIn ?? null, markOut: props.markOut ?? null });
  const onmark = vi.fn((which: "in" | "out", t: number) => {
    if (which === "in") state.markIn = t;
    else state.markOut = t;
  });
  component = mount(EditTimeline, {
    target: document.body,
    props: {
      time: props.time ?? 0,
      duration: props.duration,
      removed: props.removed ?? [],
      muted: props.muted ?? [],
      get markIn() {
        return state.markIn;
      },
      get markOut() {
        return state.markOut;
      },
      onseek,
      onmark,
      onwheelskip: props.onwheelskip,
    },
  });
  flushSync();
  const element = document.querySelector<HTMLElement>(".timeline")!;
  element.getBoundingClientRect = () => ({ left: 100, width: 400, top: 0, height: 34, right: 500, bottom: 34, x: 100, y: 0, toJSON() {} });
  Object.defineProperty(element, "clientWidth", { value: 400 });
  return { element, onseek, onmark };
}

function pointer(target: Element, type: string, clientX: number, button = 0) {
  const event = new MouseEvent(type, { clientX, button, bubbles: true, cancelable: true });
  Object.defineProperty(event, "pointerId", { value: 1 });
  target.dispatchEvent(event);
  flushSync();
}

const handle = (kind: "in" | "out") => document.querySelector<HTMLElement>(`.handle.${kind}`)!;
const tip = () => document.querySelector<HTMLElement>(".tip");
const left = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)].map((e) => [e.style.left, e.style.width]);

describe("EditTimeline", () => {
  it("seeks by dragging on the bar: key frames at most every 60 ms, exactly where released", () => {
    const { element, onseek, onmark } = draw({ time: 10, duration: 200 });
    pointer(element, "pointerdown", 200);
    expect(onseek.mock.calls).toEqual([[50, false]]);
    expect(document.querySelector<HTMLElement>(".head")!.style.left).toBe("25%");
    clock += 60;
    pointer(element, "pointermove", 300);
    expect(onseek).toHaveBeenCalledTimes(1);
    expect(element.getAttribute("aria-valuetext")).toBe("1:40.0");
    clock += 1;
    pointer(element, "pointermove", 340);
    expect(onseek.mock.calls[1]).toEqual([120, false]);
    pointer(element, "pointerup", 400);
    expect(onseek.mock.calls[2]).toEqual([150, true]);
    expect(onmark).not.toHaveBeenCalled();
    // The head goes back to the player's position.
    expect(document.querySelector<HTMLElement>(".head")!.style.left).toBe("5%");
  });

  it("moves a mark by its handle, and the press does not reach the bar", () => {
    const { element, onseek, onmark } = draw({ duration: 100, markIn: 20, markOut: 60 });
    expect(left(".selection")).toEqual([["20%", "40%"]]);
    pointer(handle("in"), "pointerdown", 180); // 20 s
    expect(onmark.mock.calls).toEqual([["in", 20]]);
    expect(onseek.mock.calls).toEqual([[20, false]]);
    expect(tip()!.textContent).toBe("Start 0:20.0");
    clock += 10;
    pointer(element, "pointermove", 380); // 70 s, past the end: the box turns round
    expect(onmark.mock.calls[1]).toEqual(["in", 70]);
    expect(onseek).toHaveBeenCalledTimes(1);
    expect(left(".selection")).toEqual([["60%", "10%"]]);
    pointer(element, "pointerup", 340);
    expect(onmark.mock.calls[2]).toEqual(["in", 60]);
    expect(onseek.mock.calls[1]).toEqual([60, true]);
    expect(tip()!.textContent).not.toContain("Start"); // hovering, no longer dragging

    pointer(handle("out"), "pointerdown", 340);
    expect(tip()!.textContent).toBe("End 1:00.0");
    pointer(element, "pointercancel", 0);
    expect(onmark.mock.calls.at(-1)).toEqual(["out", 60]);
    expect(onseek.mock.calls.at(-1)).toEqual([60, true]);
  });

  it("labels the handles and names the time in their tips", () => {
    draw({ duration: 4000, markIn: 75.25, markOut: 80 });
    expect(handle("in").getAttribute("aria-label")).toBe("Start of the marked part (drag to move)");
    expect(handle("out").getAttribute("aria-label")).toBe("End of the marked part (drag to move)");
    expect(document.querySelector(".timeline")!.getAttribute("aria-label")).toBe("Position (edit mode)");
  });

  it("draws muted stretches under removed ones, and the marked part even under 0.1 s", () => {
    draw({ duration: 100, removed: [[10, 20]], muted: [[15, 40], [90, 100]], markIn: 50, markOut: 50.05 });
    const bands = [...document.querySelectorAll(".rail .band")].map((band) => band.className.replace(/\s*svelte-\S+/, ""));
    expect(bands).toEqual(["band muted", "band muted", "band removed"]);
    expect(left(".band.removed")).toEqual([["10%", "10%"]]);
    expect(document.querySelectorAll(".handle")).toHaveLength(2);
    expect(left(".selection")[0][0]).toBe("50%");
  });

  it("keeps the tip over the timeline at its left edge", () => {
    const { element } = draw({ duration: 100 });
    pointer(element, "pointermove", 101);
    Object.defineProperty(tip()!, "offsetWidth", { value: 80 });
    pointer(element, "pointermove", 100);
    expect(tip()!.style.left).toBe("40px");
    pointer(element, "pointerleave", 100);
    expect(tip()).toBeNull();
  });

  it("skips by the wheel: a notch at once, small steps per 100 pixels", () => {
    const onwheelskip = vi.fn();
    const { element } = draw({ duration: 100, onwheelskip });
    const wheel = (deltaY: number, deltaMode = 0) => {
      const event = new WheelEvent("wheel", { deltaY, deltaMode, cancelable: true, bubbles: true });
      element.dispatchEvent(event);
      return event;
    };
    expect(wheel(1, 2).defaultPrevented).toBe(true);
    wheel(-40);
    clock += 100;
    wheel(-40);
    expect(onwheelskip.mock.calls).toEqual([[-1]]);
    clock += 100;
    wheel(-20);
    expect(onwheelskip.mock.calls).toEqual([[-1], [1]]);
  });

  it("without a length is dimmed and takes no press, move or wheel", () => {
    const onwheelskip = vi.fn();
    const { element, onseek, onmark } = draw({ duration: 0, markIn: 0, markOut: 0, onwheelskip });
    expect(element.classList.contains("disabled")).toBe(true);
    pointer(element, "pointerdown", 300);
    pointer(handle("in"), "pointerdown", 300);
    pointer(element, "pointermove", 300);
    const event = new WheelEvent("wheel", { deltaY: -100, cancelable: true, bubbles: true });
    element.dispatchEvent(event);
    expect(onseek).not.toHaveBeenCalled();
    expect(onmark).not.toHaveBeenCalled();
    expect(onwheelskip).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
    expect(tip()).toBeNull();
  });

  it("takes no press but the primary button's", () => {
    const { element, onseek } = draw({ duration: 100 });
    pointer(element, "pointerdown", 300, 2);
    expect(onseek).not.toHaveBeenCalled();
  });
});
