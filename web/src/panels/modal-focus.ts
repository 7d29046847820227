// The keyboard focus of a modal box (a panel or a dialog): while it is open, Tab and Shift+Tab
// go round its own controls and the focus never reaches what lies behind it; when it closes,
// the focus goes back to where it was when it opened. Of two open boxes, the newer holds it.
// While none is open, Tab and Shift+Tab go round the whole page's controls.

import { hasKeyboardFocus } from "../theme/tooltip.svelte";

const TABBABLE = [
  "button:not([disabled])",
  "a[href]",
  "input:not([disabled]):not([type='hidden'])",
  "select:not([disabled])",
  "textarea:not([disabled])",
  "[tabindex]:not([tabindex='-1'])",
].join(", ");

/**
 * Whether the key is Tab, with or without Shift. WebKitGTK gives Shift+Tab (the keyboard's
 * ISO_Left_Tab) as the key "Unidentified" on the Tab key's code.
 */
function isTab(event: KeyboardEvent): boolean {
  return event.key === "Tab" || (event.key === "Unidentified" && event.code === "Tab");
}

/**
 * The focus that Tab and Shift+Tab give a control themselves (into the box, and round from one
 * end to the other) is the keyboard's: its ring shows. Left to their own rules, engines show no
 * ring for a focus given by script when the last focus came from the pointer (WebKitGTK does
 * so after a box opened with a click), so the first Tab seemed to do nothing.
 */
const KEYBOARD_FOCUS: FocusOptions & { focusVisible: boolean } = { focusVisible: true };

/** The open boxes, the newest last. */
const boxes: HTMLElement[] = [];

/** The controls of the box that Tab reaches, in document order. */
export function tabbables(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (element) => element.tabIndex >= 0 && element.closest("[hidden], [inert]") === null,
  );
}

/**
 * Puts the focus on `box` (which takes it: tabindex -1) and keeps it inside from now on; the
 * function it gives ends that and gives the focus back to the element that had it (when it is
 * still on the page).
 */
export function holdFocus(box: HTMLElement): () => void {
  const doc = box.ownerDocument;
  const before = doc.activeElement;
  boxes.push(box);
  let backwards = false;

  const holds = () => boxes[boxes.length - 1] === box;

  function onKeyDown(event: KeyboardEvent) {
    if (!isTab(event) || !holds()) return;
    backwards = event.shiftKey;
    const controls = tabbables(box);
    const active = doc.activeElement;
    if (controls.length === 0) {
      event.preventDefault();
      box.focus();
      return;
    }
    const first = controls[0];
    const last = controls[controls.length - 1];
    const inside = active instanceof Node && box.contains(active) && active !== box;
    let next: HTMLElement | null = null;
    if (!inside) next = backwards ? last : first;
    else if (backwards && active === first) next = last;
    else if (!backwards && active === last) next = first;
    if (next === null) return;
    event.preventDefault();
    next.focus(KEYBOARD_FOCUS);
  }

  // Whatever else moves the focus out (a control that is not the last in Tab's order, a
  // script) brings it back in, with a ring when the focus that went out had one.
  function onFocusIn(event: FocusEvent) {
    if (!holds()) return;
    const target = event.target;
    if (target instanceof Node && box.contains(target)) return;
    const controls = tabbables(box);
    const next = controls.length === 0 ? box : backwards ? controls[controls.length - 1] : controls[0];
    next.focus(target instanceof Element && hasKeyboardFocus(target) ? KEYBOARD_FOCUS : undefined);
  }

  doc.addEventListener("keydown", onKeyDown, true);
  doc.addEventListener("focusin", onFocusIn, true);
  // The focus starts on the box itself: the first Tab goes to its first control.
  box.focus({ preventScroll: true });
  return () => {
    doc.removeEventListener("keydown", onKeyDown, true);
    doc.removeEventListener("focusin", onFocusIn, true);
    boxes.splice(boxes.indexOf(box), 1);
    if (before instanceof HTMLElement && before !== doc.body && before.isConnected) {
      before.focus({ preventScroll: true });
    }
  };
}

/**
 * While no box is open, Tab on the page's last control goes to its first and Shift+Tab on the
 * first to the last: the focus never leaves the page for the window, where that stop of the
 * round would show no ring. Between them the engine's own order stands. Gives the function that
 * ends it.
 */
export function tabRoundOf(root: HTMLElement): () => void {
  const doc = root.ownerDocument;

  function onKeyDown(event: KeyboardEvent) {
    if (!isTab(event) || boxes.length > 0) return;
    const controls = tabbables(root);
    if (controls.length === 0) return;
    const [first, last] = [controls[0], controls[controls.length - 1]];
    const active = doc.activeElement;
    const next = event.shiftKey ? (active === first ? last : null) : active === last ? first : null;
    if (next === null) return;
    event.preventDefault();
    next.focus(KEYBOARD_FOCUS);
  }

  doc.addEventListener("keydown", onKeyDown, true);
  return () => doc.removeEventListener("keydown", onKeyDown, true);
}
