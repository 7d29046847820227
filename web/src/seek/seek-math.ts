// The seek bar's arithmetic: the time under the pointer, where the tip goes, the seeks of a
// drag, and turning wheel and touchpad movement into skips.

import { clamp } from "../format";

/**
 * The played share of a bar as a percentage, rounded to whole pixels of a bar `width` pixels
 * wide (to hundredths of a percent while the width is not known).
 */
export function barFill(share: number, width: number): number {
  const part = clamp(share, 0, 1);
  if (width > 0) return (Math.round(part * width) / width) * 100;
  return Math.round(part * 10000) / 100;
}

/** A drag sends at most one key-frame seek per this many milliseconds. */
export const DRAG_SEEK_INTERVAL_MS = 60;

/**
 * The seeks of one pointer drag over a bar: the press seeks at once and the moves at most once
 * per DRAG_SEEK_INTERVAL_MS, both to key frames; the end of the drag seeks exactly.
 */
export class DragSeeks {
  #lastAt = 0;

  start(t: number, onseek: (time: number, exact: boolean) => void, now: number): void {
    this.#lastAt = now;
    onseek(t, false);
  }

  move(t: number, onseek: (time: number, exact: boolean) => void, now: number): void {
    if (now - this.#lastAt <= DRAG_SEEK_INTERVAL_MS) return;
    this.#lastAt = now;
    onseek(t, false);
  }

  end(t: number, onseek: (time: number, exact: boolean) => void): void {
    onseek(t, true);
  }
}

/** The time at pointer x over a bar whose left edge and width are given; 0 without a duration. */
export function timeAtX(x: number, left: number, width: number, duration: number | null): number {
  if (duration === null || !(width > 0)) return 0;
  return clamp((x - left) / width, 0, 1) * duration;
}

/** The tip's centre: wanted x, kept so the whole tip stays over the bar; centred on a narrow bar. */
export function tipLeft(wantedX: number, barWidth: number, tipWidth: number): number {
  if (barWidth <= tipWidth) return barWidth / 2;
  return clamp(wantedX, tipWidth / 2, barWidth - tipWidth / 2);
}

/** What the accumulator reads of a wheel event. */
export interface WheelInput {
  deltaX: number;
  deltaY: number;
  /** 0 pixels, 1 lines, 2 pages (WheelEvent.deltaMode). */
  deltaMode: number;
}

const LINE_PX = 33;
const PAGE_PX = 800;
/** A single event this large is one notch of a wheel: it skips at once. */
const NOTCH_PX = 50;
/** Travel in one direction that makes one skip. */
const SKIP_PX = 100;
/** A pause this long starts the sum over. */
const WHEEL_PAUSE_MS = 400;

/**
 * Adds up wheel movement: a notched wheel skips once per notch, a touchpad once per 100
 * pixels of travel in one direction. feed gives 1 (forward: up or right), -1 (back) or 0.
 */
export class WheelSkip {
  #sum = 0;
  #lastAt = 0;

  feed(event: WheelInput, now: number): 1 | -1 | 0 {
    const unit = event.deltaMode === 1 ? LINE_PX : event.deltaMode === 2 ? PAGE_PX : 1;
    const horizontal = Math.abs(event.deltaX) > Math.abs(event.deltaY);
    const amount = (horizontal ? event.deltaX : -event.deltaY) * unit;
    if (amount === 0 || !Number.isFinite(amount)) return 0;
    const direction = amount > 0 ? 1 : -1;
    if (Math.abs(amount) >= NOTCH_PX) {
      this.#sum = 0;
      return direction;
    }
    if (now - this.#lastAt > WHEEL_PAUSE_MS || this.#sum * amount < 0) this.#sum = 0;
    this.#lastAt = now;
    this.#sum += amount;
    if (Math.abs(this.#sum) >= SKIP_PX) {
      this.#sum = 0;
      return direction;
    }
    return 0;
  }

  /** Takes a wheel event over a bar that skips: the page does not scroll, and a skip is made when due. */
  take(event: WheelEvent, onwheelskip: (direction: 1 | -1) => void, now: number): void {
    event.preventDefault();
    const direction = this.feed(event, now);
    if (direction !== 0) onwheelskip(direction);
  }
}
