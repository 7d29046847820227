// The keys that scroll a panel's body while the focus is in its box: the up and down arrows by
// a line, Page Up and Page Down by what shows less a line, Home and End to its ends. A key
// stays with a control that takes it itself (a field, a list of choices, a slider).

/** How far an arrow key scrolls, in CSS pixels: about two lines of a panel's text. */
export const LINE_PX = 40;

/** Inputs that take no arrow, page or end keys of their own. */
const KEYLESS_INPUTS = new Set(["checkbox", "button", "submit", "reset", "image", "color", "file"]);
/** Roles of controls that move their own choice or value with those keys. */
const KEYED_ROLES = new Set(["slider", "spinbutton", "radio", "radiogroup", "tab", "tablist", "listbox", "option", "menu", "menuitem", "textbox", "combobox"]);

/** Whether the element (the focus) takes arrow, page and end keys itself. */
function takesTheKeys(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLInputElement) return !KEYLESS_INPUTS.has(target.type);
  if (target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return true;
  if (target.isContentEditable) return true;
  const role = target.getAttribute("role");
  return role !== null && KEYED_ROLES.has(role);
}

/** The scroll position that the key asks of `body`; null when the key is not one of them. */
export function scrolledTo(event: KeyboardEvent, body: HTMLElement): number | null {
  if (event.ctrlKey || event.altKey || event.metaKey) return null;
  const page = Math.max(LINE_PX, body.clientHeight - LINE_PX);
  const now = body.scrollTop;
  switch (event.key) {
    case "ArrowDown": return event.shiftKey ? null : now + LINE_PX;
    case "ArrowUp": return event.shiftKey ? null : now - LINE_PX;
    case "PageDown": return now + page;
    case "PageUp": return now - page;
    case "Home": return 0;
    case "End": return body.scrollHeight;
    default: return null;
  }
}

/**
 * Scrolls `body` by the keys that reach `box` (which holds it) and that neither a control with
 * the focus nor an earlier listener took; the function it gives stops that.
 */
export function scrollByKeys(box: HTMLElement, body: HTMLElement): () => void {
  function onKeyDown(event: KeyboardEvent) {
    if (event.defaultPrevented || takesTheKeys(event.target)) return;
    const to = scrolledTo(event, body);
    if (to === null) return;
    event.preventDefault();
    // The element clamps the position to what it can scroll.
    body.scrollTop = Math.max(0, to);
  }
  box.addEventListener("keydown", onKeyDown);
  return () => box.removeEventListener("keydown", onKeyDown);
}
