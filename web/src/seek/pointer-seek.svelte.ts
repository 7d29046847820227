// Pressing and dragging on a bar to seek, for the seek bar and the edit timeline: the press
// takes the pointer and seeks at once, moves seek at most every DRAG_SEEK_INTERVAL_MS (both to
// key frames), and the release seeks exactly where the button came up (a cancelled pointer
// where the drag last was). A press on the bar itself starts a "seek" drag; the owner's own
// parts start drags of their own kinds (the edit timeline's handles drag marks). The pointer
// over the bar is told to the owner, and the wheel over the bar skips. The bar's element takes
// the handlers as they are (`{...seek.handlers}`).

import { clamp } from "../format";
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
  /** Told where the pointer is as it moves over the bar (while enabled), and null as it leaves. */
  onhover?: (point: BarPoint | null) => void;
  /** Where the wheel's skips go now (none: the wheel does nothing). */
  onwheelskip?: () => ((direction: 1 | -1) => void) | undefined;
}

/**
 * Where the pointer is over the bar: the bar's left edge and width, the pointer's place from
 * that edge (within the bar), and the time there.
 */
export interface BarPoint {
  left: number;
  width: number;
  x: number;
  t: number;
}

/** A bar's pointer and wheel handlers. */
export interface BarHandlers {
  onpointerdown(event: PointerEvent): void;
  onpointermove(event: PointerEvent): void;
  onpointerup(event: PointerEvent): void;
  onpointercancel(event: PointerEvent): void;
  onpointerleave(): void;
  onwheel(event: WheelEvent): void;
}

/** A drag's kind: the bar's own "seek", or one of the owner's handles. */
export type Kind<Handle extends string> = "seek" | Handle;

/** `Handle`: the kinds of drag the owner's own parts start, besides the bar's "seek". */
export class PointerSeek<Handle extends string = never> {
  /** The running drag's kind, or null. */
  kind = $state<Kind<Handle> | null>(null);
  /** Where the running drag is (or the last one ended, before the release's own measure). */
  time = $state(0);
  /** The bar's width as last measured. */
  width = $state(0);
  readonly #options: PointerSeekOptions<Kind<Handle>>;
  readonly #seeks = new DragSeeks();
  readonly #wheel = new WheelSkip();

  /** The bar's own handlers: its press seeks, its moves and leave are told, its wheel skips. */
  readonly handlers: BarHandlers = {
    onpointerdown: (event) => this.start(event, "seek"),
    onpointermove: (event) => {
      const point = this.#move(event);
      if (point) this.#options.onhover?.(point);
    },
    onpointerup: (event) => this.#end(event, false),
    onpointercancel: (event) => this.#end(event, true),
    onpointerleave: () => this.#options.onhover?.(null),
    onwheel: (event) => {
      const skip = this.#options.onwheelskip?.();
      if (this.#options.enabled() && skip) this.#wheel.take(event, skip, monotonicNow());
    },
  };

  constructor(options: PointerSeekOptions<Kind<Handle>>) {
    this.#options = options;
  }

  /** The pointer over the bar, measuring the bar as it is now. */
  #measure(event: PointerEvent): BarPoint {
    const bar = this.#options.bar()!;
    const box = bar.getBoundingClientRect();
    this.width = bar.clientWidth || box.width;
    return {
      left: box.left,
      width: box.width,
      x: clamp(event.clientX - box.left, 0, box.width),
      t: timeAtX(event.clientX, box.left, box.width, this.#options.duration()),
    };
  }

  /** A press: a drag of this kind starts (only with the main button, while enabled). */
  start(event: PointerEvent, kind: Kind<Handle>): void {
    if (event.button !== 0 || !this.#options.enabled()) return;
    this.#options.bar()?.setPointerCapture?.(event.pointerId);
    this.kind = kind;
    this.time = this.#measure(event).t;
    this.#options.ondrag?.(kind, this.time);
    this.#seeks.start(this.time, this.#options.onseek, monotonicNow());
  }

  /** A move over the bar: where the pointer is (null while disabled); a running drag follows it. */
  #move(event: PointerEvent): BarPoint | null {
    if (!this.#options.enabled()) return null;
    const point = this.#measure(event);
    if (this.kind === null) return point;
    this.time = point.t;
    this.#options.ondrag?.(this.kind, point.t);
    this.#seeks.move(point.t, this.#options.onseek, monotonicNow());
    return point;
  }

  /** The release, or a cancelled pointer, which carries no trustworthy position. */
  #end(event: PointerEvent, cancelled: boolean): void {
    if (this.kind === null) return;
    const kind = this.kind;
    this.kind = null;
    const bar = this.#options.bar();
    if (bar?.hasPointerCapture?.(event.pointerId)) bar.releasePointerCapture(event.pointerId);
    const t = cancelled ? this.time : this.#measure(event).t;
    this.#options.ondrag?.(kind, t);
    this.#seeks.end(t, this.#options.onseek);
  }
}
