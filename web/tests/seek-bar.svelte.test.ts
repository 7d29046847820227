// The seek bar: the time under the pointer, the tip's place, the wheel accumulator, and the
// component's drag, throttle, marks and tip.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import SeekBar from "../src/seek/SeekBar.svelte";
import { barFill, timeAtX, tipLeft, WheelSkip } from "../src/seek/seek-math";

describe("timeAtX", () => {
  it.each([
    [60, 10, 200, 200, 50],
    [10, 10, 200, 200, 0],
    [-50, 10, 200, 200, 0],
    [500, 10, 200, 200, 200],
    [110, 10, 200, null, 0],
    [110, 10, 0, 200, 0],
  ])("x %d over a bar at %d, %d wide, of %s s is %d s", (x, left, width, duration, time) => {
    expect(timeAtX(x, left, width, duration)).toBe(time);
  });
});

describe("barFill", () => {
  it.each([
    ["a share within one pixel of the last rounds to it", 0.2501, 400, 25],
    ["more than half a pixel on rounds up", 0.2513, 400, 25.25],
    ["before the start", -0.1, 400, 0],
    ["past the end", 1.5, 400, 100],
    ["an unknown width keeps hundredths of a percent", 0.123456, 0, 12.35],
  ])("%s", (_name, share, width, percent) => {
    expect(barFill(share, width)).toBeCloseTo(percent, 10);
  });
});

describe("tipLeft", () => {
  it.each([
    ["at the far left", 0, 600, 80, 40],
    ["in the middle", 300, 600, 80, 300],
    ["at the far right", 600, 600, 80, 560],
    ["over a bar narrower than the tip", 10, 60, 80, 30],
    ["over a bar as wide as the tip", 10, 80, 80, 40],
  ])("%s", (_name, wanted, bar, tip, left) => {
    expect(tipLeft(wanted, bar, tip)).toBe(left);
  });
});

describe("WheelSkip", () => {
  const px = (deltaY: number, deltaX = 0) => ({ deltaX, deltaY, deltaMode: 0 });

  it.each([
    ["a notch of 100 pixels up skips forward", [[px(-100), 0, 1]]],
    ["a notch of 3 lines down skips back (99 px)", [[{ deltaX: 0, deltaY: 3, deltaMode: 1 }, 0, -1]]],
    ["a page skips", [[{ deltaX: 0, deltaY: 0.1, deltaMode: 2 }, 0, -1]]],
    ["a rightward swipe skips forward", [[px(0, 60), 0, 1]]],
    ["mostly vertical movement counts as vertical", [[px(-60, 40), 0, 1]]],
    ["no movement does nothing", [[px(0), 0, 0]]],
    [
      "small steps add up to 100 px",
      [[px(-30), 0, 0], [px(-30), 100, 0], [px(-30), 200, 0], [px(-10), 300, 1], [px(-40), 350, 0]],
    ],
    ["a pause of more than 400 ms starts over", [[px(-40), 0, 0], [px(-40), 100, 0], [px(-40), 501, 0], [px(-40), 600, 0], [px(-20), 700, 1]]],
    ["a pause of exactly 400 ms keeps the sum", [[px(-40), 0, 0], [px(-40), 400, 0], [px(-20), 800, 1]]],
    ["turning back resets the sum before adding", [[px(-45), 0, 0], [px(-45), 50, 0], [px(45), 100, 0], [px(45), 150, 0], [px(10), 200, -1]]],
    ["a notch in between clears the small steps", [[px(-45), 0, 0], [px(-60), 50, 1], [px(-45), 100, 0], [px(-45), 150, 0]]],
  ] as const)("%s", (_name, steps) => {
    const wheel = new WheelSkip();
    for (const [event, at, direction] of steps) expect(wheel.feed(event, at)).toBe(direction);
  });
});

describe("SeekBar", () => {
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

  interface Props {
    time: number | null;
    duration: number | null;
    chapters?: { time: number; title?: string }[];
    onseek?: (time: number, exact: boolean) => void;
    onwheelskip?: (direction: 1 | -1) => void;
  }

  /** Mounts a 400 px bar at x 100. */
  function draw(props: Props) {
    const onseek = props.onseek ?? vi.fn();
    component = mount(SeekBar, { target: document.body, props: { ...props, onseek } });
    flushSync();
    const bar = document.querySelector<HTMLElement>(".seek")!;
    bar.getBoundingClientRect = () => ({ left: 100, width: 400, top: 0, height: 22, right: 500, bottom: 22, x: 100, y: 0, toJSON() {} });
    Object.defineProperty(bar, "clientWidth", { value: 400 });
    return { bar, onseek: onseek as ReturnType<typeof vi.fn> };
  }

  function pointer(target: Element, type: string, clientX: number, button = 0) {
    const event = new MouseEvent(type, { clientX, button, bubbles: true, cancelable: true });
    Object.defineProperty(event, "pointerId", { value: 1 });
    target.dispatchEvent(event);
    flushSync();
  }

  it("drags with key-frame seeks at most every 60 ms, then one exact seek where released", () => {
    const { bar, onseek } = draw({ time: 20, duration: 200 });
    pointer(bar, "pointerdown", 200); // 25 %
    expect(onseek.mock.calls).toEqual([[50, false]]);
    expect(bar.classList.contains("dragging")).toBe(true);
    clock += 50;
    pointer(bar, "pointermove", 400); // 75 % within 50 ms: only drawn
    expect(onseek).toHaveBeenCalledTimes(1);
    expect(bar.getAttribute("aria-valuenow")).toBe("150");
    expect(bar.getAttribute("aria-valuetext")).toBe("2:30");
    expect(document.querySelector<HTMLElement>(".fill")!.style.width).toBe("75%");
    clock += 10;
    pointer(bar, "pointermove", 420); // 60 ms: still not more than 60
    expect(onseek).toHaveBeenCalledTimes(1);
    clock += 1;
    pointer(bar, "pointermove", 440);
    expect(onseek.mock.calls[1]).toEqual([170, false]);
    pointer(bar, "pointerup", 300);
    expect(onseek.mock.calls[2]).toEqual([100, true]);
    expect(onseek).toHaveBeenCalledTimes(3);
    expect(bar.classList.contains("dragging")).toBe(false);
    pointer(bar, "pointerup", 300);
    expect(onseek).toHaveBeenCalledTimes(3);
  });

  it("ends a cancelled drag with an exact seek where the drag was", () => {
    const { bar, onseek } = draw({ time: 0, duration: 100 });
    pointer(bar, "pointerdown", 300);
    pointer(bar, "pointercancel", 0);
    expect(onseek.mock.calls).toEqual([[50, false], [50, true]]);
  });

  it("takes no press but the primary button's", () => {
    const { bar, onseek } = draw({ time: 0, duration: 100 });
    pointer(bar, "pointerdown", 300, 2);
    expect(onseek).not.toHaveBeenCalled();
  });

  it("without a duration is disabled: no seeks, no tip, and the wheel is left alone", () => {
    const onwheelskip = vi.fn();
    const { bar, onseek } = draw({ time: 5, duration: null, onwheelskip });
    expect(bar.classList.contains("disabled")).toBe(true);
    pointer(bar, "pointerdown", 300);
    pointer(bar, "pointermove", 300);
    const wheel = new WheelEvent("wheel", { deltaY: -100, cancelable: true, bubbles: true });
    bar.dispatchEvent(wheel);
    expect(onseek).not.toHaveBeenCalled();
    expect(onwheelskip).not.toHaveBeenCalled();
    expect(wheel.defaultPrevented).toBe(false);
    expect(document.querySelector(".tip")).toBeNull();
    expect(bar.getAttribute("aria-valuemax")).toBe("0");
  });

  it("skips by the wheel and takes the event; leaves it without a wheel handler", () => {
    const onwheelskip = vi.fn();
    const { bar } = draw({ time: 5, duration: 100, onwheelskip });
    const up = new WheelEvent("wheel", { deltaY: -100, cancelable: true, bubbles: true });
    bar.dispatchEvent(up);
    bar.dispatchEvent(new WheelEvent("wheel", { deltaY: 3, deltaMode: 1, cancelable: true, bubbles: true }));
    expect(up.defaultPrevented).toBe(true);
    expect(onwheelskip.mock.calls).toEqual([[1], [-1]]);
    unmount(component!);
    const plain = draw({ time: 5, duration: 100 });
    const event = new WheelEvent("wheel", { deltaY: -100, cancelable: true, bubbles: true });
    plain.bar.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });

  it("marks chapters strictly inside the file and names the chapter under the pointer", () => {
    const chapters = [
      { time: 0, title: "Opening" },
      { time: 0.3, title: "Too early" },
      { time: 0.6, title: "Cold open" },
      { time: 50.0005, title: "  " },
      { time: 100, title: "At the end" },
    ];
    const { bar } = draw({ time: 0, duration: 100, chapters });
    const marks = [...document.querySelectorAll<HTMLElement>(".mark")].map((mark) => mark.style.left);
    expect(marks).toEqual(["0.6%", "50.0005%"]);
    pointer(bar, "pointermove", 300); // 50 s, the fourth chapter starts within 1 ms
    const tip = document.querySelector(".tip")!;
    expect(tip.querySelector(".ch")?.textContent).toBe("Chapter 4");
    expect(tip.textContent).toContain("0:50");
    expect(document.querySelector<HTMLElement>(".hover-fill")!.style.width).toBe("200px");
    pointer(bar, "pointerleave", 300);
    expect(document.querySelector(".tip")).toBeNull();
  });

  it("keeps the tip over the bar at its left edge", () => {
    const { bar } = draw({ time: 0, duration: 100 });
    pointer(bar, "pointermove", 101);
    const tip = document.querySelector<HTMLElement>(".tip")!;
    Object.defineProperty(tip, "offsetWidth", { value: 80 });
    pointer(bar, "pointermove", 100);
    expect(tip.style.left).toBe("40px");
  });

  it("draws chapter titles from files as text", () => {
    const { bar } = draw({ time: 0, duration: 100, chapters: [{ time: 0, title: "<img src=x onerror=alert(1)>" }] });
    pointer(bar, "pointermove", 150);
    expect(document.querySelector(".tip .ch")?.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(document.querySelector(".tip img")).toBeNull();
  });
});
