// Pressing and dragging on a bar to seek, for the seek bar and the edit timeline: the press
// takes the pointer and seeks at once, moves seek at most every DRAG_SEEK_INTERVAL_MS (both to
// key frames), and the release seeks exactly where the button came up (a cancelled pointer
// where the drag last was). A drag has a kind (the edit timeline's handles drag marks), and
// the wheel over the bar skips.

import { monotonicNow } from "../stores/clock";
import { DragSeeks, timeAtX, WheelSkip } from "./seek-math";

export interface PointerSeekOptions<Kind extends string> {
  /** The bar, once drawn. */
  bar: () => HTMLElement | null;
  duration: () => number | null;
  /** The bar takes presses and the wheel now. */
  enabled: () => boolean;
  onseek: (time: number, exact: boolean) => void;
  /** Told each time a drag reaches (its press, its moves and its end), with the drag's kind. */
  ondrag?: (kind: Kind, time: number) => void;
}

/** Where the pointer is over the bar: the bar's left edge and width, and the time there. */
export interface BarPoint {
  left: number;
  width: number;
  t: number;
}

export class PointerSeek<Kind extends string = "seek"> {
  /** The running drag's kind, or null. */
  kind = $state<Kind | null>(null);
  /** Where the running drag is (or the last one ended, before the release's own measure). */
  time = $state(0);
  /** The bar's width as last measured. */
  width = $state(0);
  readonly #options: PointerSeekOptions<Kind>;
  readonly #seeks = new DragSeeks();
  readonly #wheel = new WheelSkip();

  constructor(options: PointerSeekOptions<Kind>) {
    this.#options = options;
  }

  /** The pointer over the bar, measuring the bar as it is now. */
  measure(event: PointerEvent): BarPoint {
    const bar = this.#options.bar()!;
    const box = bar.getBoundingClientRect();
    this.width = bar.clientWidth || box.width;
    return { left: box.left, width: box.width, t: timeAtX(event.clientX, box.left, box.width, this.#options.duration()) };
  }

  /** A press: a drag of this kind starts (only with the main button, while enabled). */
  start(event: PointerEvent, kind: Kind): void {
    if (event.button !== 0 || !this.#options.enabled()) return;
    this.#options.bar()?.setPointerCapture?.(event.pointerId);
    this.kind = kind;
    this.time = this.measure(event).t;
    this.#options.ondrag?.(kind, this.time);
    this.#seeks.start(this.time, this.#options.onseek, monotonicNow());
  }

  /** A move over the bar: where the pointer is (null while disabled); a running drag follows it. */
  move(event: PointerEvent): BarPoint | null {
    if (!this.#options.enabled()) return null;
    const point = this.measure(event);
    if (this.kind === null) return point;
    this.time = point.t;
    this.#options.ondrag?.(this.kind, point.t);
    this.#seeks.move(point.t, this.#options.onseek, monotonicNow());
    return point;
  }

  /** The release, or a cancelled pointer, which carries no trustworthy position. */
  end(event: PointerEvent, cancelled: boolean): void {
    if (this.kind === null) return;
    const kind = this.kind;
    this.kind = null;
    const bar = this.#options.bar();
    if (bar?.hasPointerCapture?.(event.pointerId)) bar.releasePointerCapture(event.pointerId);
    const t = cancelled ? this.time : this.measure(event).t;
    this.#options.ondrag?.(kind, t);
    this.#seeks.end(t, this.#options.onseek);
  }

  /** The wheel over the bar skips, when the owner takes skips. */
  wheel(event: WheelEvent, onwheelskip: ((direction: 1 | -1) => void) | undefined): void {
    if (this.#options.enabled() && onwheelskip) this.#wheel.take(event, onwheelskip, monotonicNow());
  }
}
