// The page's one tooltip. Controls apply the `tooltip` action with a text and an optional key;
// the `Tooltip` component draws the tip. States: idle (no owner, hidden), pending (an owner
// and a running 400 ms timer) and shown (an owner, visible). A newer request always replaces
// an older one: there is never more than one owner and one timer.

import { Timeout } from "../stores/clock";

export interface TooltipParams {
  text: string;
  /** The key shown beside the text, such as "Space" or "Ctrl+M"; empty or absent for none. */
  key?: string;
  /** The accessible label where it is to differ from the tip's text and key. */
  label?: string;
}

export interface TooltipState {
  text: string;
  key: string;
  /** Horizontal centre of the tip, window coordinates. */
  x: number;
  /** The tip's bottom edge (above its element) or top edge (below it). */
  y: number;
  below: boolean;
  visible: boolean;
}

export const TOOLTIP_DELAY_MS = 400;
/** Elements whose top is closer than this to the window's top get their tip below them. */
const BELOW_LIMIT_PX = 48;
const GAP_PX = 8;

export const tooltipState: TooltipState = $state({
  text: "",
  key: "",
  x: 0,
  y: 0,
  below: false,
  visible: false,
});

const delayedReveal = new Timeout();
let owner: Element | null = null;
/** The current parameters of each element with the action, so a late reveal shows the newest. */
const paramsOf = new WeakMap<Element, TooltipParams>();

/** The accessible label: the text, then the key in parentheses when there is one. */
export function tooltipLabel(params: TooltipParams): string {
  return params.key ? `${params.text} (${params.key})` : params.text;
}

export function placeTooltip(element: Element): void {
  const box = element.getBoundingClientRect();
  const below = box.top < BELOW_LIMIT_PX;
  tooltipState.below = below;
  tooltipState.x = box.left + box.width / 2;
  tooltipState.y = below ? box.bottom + GAP_PX : box.top - GAP_PX;
}

export function showTooltip(element: Element, params: TooltipParams, immediately: boolean): void {
  delayedReveal.cancel();
  owner = element;
  const reveal = () => {
    if (owner !== element || !element.isConnected) return;
    const current = paramsOf.get(element) ?? params;
    tooltipState.text = current.text;
    tooltipState.key = current.key ?? "";
    placeTooltip(element);
    tooltipState.visible = true;
  };
  if (immediately || tooltipState.visible) reveal();
  else delayedReveal.start(TOOLTIP_DELAY_MS, reveal);
}

export function hideTooltip(): void {
  delayedReveal.cancel();
  owner = null;
  tooltipState.visible = false;
}

/** Whether the element has the focus with its ring showing (it came from the keyboard). */
export function hasKeyboardFocus(element: Element): boolean {
  try {
    return element.matches(":focus-visible");
  } catch {
    return false;
  }
}

/** Element action: labels the element and shows its tip on hover and keyboard focus. */
export function tooltip(element: HTMLElement, params: TooltipParams) {
  let current = params;
  const label = () => element.setAttribute("aria-label", current.label ?? tooltipLabel(current));
  paramsOf.set(element, current);
  label();

  const onEnter = () => showTooltip(element, current, false);
  const onLeave = () => hideTooltip();
  // A focused control that the page removes gets its blur in the middle of the redraw, when
  // state must not change; so the tip is hidden right after, unless another control has
  // taken it over in between (keyboard focus moving on).
  const onBlur = () => {
    const ownerAtBlur = owner;
    queueMicrotask(() => {
      if (owner === ownerAtBlur) hideTooltip();
    });
  };
  const onFocus = () => {
    if (hasKeyboardFocus(element)) showTooltip(element, current, true);
  };
  const listeners: [string, EventListener][] = [
    ["pointerenter", onEnter],
    ["pointerleave", onLeave],
    ["pointerdown", onLeave],
    ["focus", onFocus],
    ["blur", onBlur],
  ];
  for (const [type, listener] of listeners) element.addEventListener(type, listener);

  return {
    update(next: TooltipParams) {
      current = next;
      paramsOf.set(element, current);
      label();
      if (owner === element && tooltipState.visible) {
        tooltipState.text = next.text;
        tooltipState.key = next.key ?? "";
      }
    },
    destroy() {
      if (owner === element) hideTooltip();
      for (const [type, listener] of listeners) element.removeEventListener(type, listener);
      paramsOf.delete(element);
    },
  };
}

/**
 * The tip's left edge (its centre, before the CSS shift by half its width): x kept so that
 * 8 px remain to both window edges; when the window is too narrow for both, the right wins.
 */
export function tooltipLeft(x: number, halfWidth: number, windowWidth: number): number {
  return Math.min(Math.max(x, halfWidth + GAP_PX), windowWidth - halfWidth - GAP_PX);
}
