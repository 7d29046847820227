// Whether the pointer is over a bar (the controls bar, the edit bar), as an element action:
// entering and leaving, and also every pointer move and press over the page, since an element
// removed under the pointer (a menu row that closes its menu) takes the bar's pointer-leave
// with it in WebKit. A change of `recheck` (the open menu) looks again at what lies where the
// pointer rests, and a bar that goes away reports false: it takes no pointer-leave with it.

export interface BarHoverParams {
  /** Told whether the pointer is over the bar, on every check. */
  onchange: (hovering: boolean) => void;
  /** A value whose change has the hover checked again where the pointer rests. */
  recheck?: unknown;
}

export function barHover(bar: HTMLElement, params: BarHoverParams) {
  let current = params;
  let hovering = false;
  /** Where the pointer was last seen over the page, in window coordinates. */
  let pointer: { x: number; y: number } | null = null;

  const set = (on: boolean) => {
    hovering = on;
    current.onchange(on);
  };
  const enter = () => set(true);
  const leave = () => set(false);
  const follow = (event: PointerEvent) => {
    pointer = { x: event.clientX, y: event.clientY };
    set(event.target instanceof Node && bar.contains(event.target));
  };

  bar.addEventListener("pointerenter", enter);
  bar.addEventListener("pointerleave", leave);
  window.addEventListener("pointermove", follow);
  window.addEventListener("pointerdown", follow);

  return {
    update(next: BarHoverParams) {
      const changed = next.recheck !== current.recheck;
      current = next;
      // A menu that goes away may leave the pointer resting over the picture, where no event
      // comes until it moves: what lies under it now decides.
      if (!changed || !hovering || pointer === null) return;
      const under = document.elementFromPoint(pointer.x, pointer.y);
      set(under !== null && bar.contains(under));
    },
    destroy() {
      bar.removeEventListener("pointerenter", enter);
      bar.removeEventListener("pointerleave", leave);
      window.removeEventListener("pointermove", follow);
      window.removeEventListener("pointerdown", follow);
      set(false);
    },
  };
}
