// The keys that tooltips and menus name beside a control, taken from the shortcuts table
// (input/keys) and spelled as its list spells them, so that a hint never names another key
// than the one that works.

import { defaultSettings } from "../stores";
import { Shortcuts, type KeyAction, type KeyActionType, type KeyBinding } from "./keys";

/** How the list writes a key value: "Space", "←", "Page Down", "Esc", "M". */
function keyName(key: string): string {
  const names: Record<string, string> = {
    " ": "Space",
    ArrowLeft: "\u2190",
    ArrowRight: "\u2192",
    ArrowUp: "\u2191",
    ArrowDown: "\u2193",
    PageDown: "Page Down",
    PageUp: "Page Up",
    Escape: "Esc",
  };
  return names[key] ?? (key.length === 1 ? key.toUpperCase() : key);
}

function spell(binding: KeyBinding, key: string): string {
  return `${binding.ctrl ? "Ctrl + " : ""}${binding.shift === true ? "Shift + " : ""}${keyName(key)}`;
}

function actionOf(binding: KeyBinding, key: string): KeyAction {
  return typeof binding.action === "function" ? binding.action(key, defaultSettings.skip) : binding.action;
}

type Wanted = KeyActionType | ((action: KeyAction) => boolean);

const matcher = (wanted: Wanted) =>
  typeof wanted === "function" ? wanted : (action: KeyAction) => action.type === wanted;

/**
 * The first key of the list that does the action (a type, or a test of the whole action such
 * as a skip's direction), with its modifiers: "Space", "Ctrl + M", "Shift + Z", "←".
 * Throws when no listed key does it: a hint must name a key that works.
 */
export function keyHint(wanted: Wanted): string {
  const test = matcher(wanted);
  for (const shortcut of Shortcuts) {
    if (shortcut.keys === null) continue;
    for (const binding of shortcut.bindings) {
      const key = binding.keys.find((k) => test(actionOf(binding, k)));
      if (key !== undefined) return spell(binding, key);
    }
  }
  throw new Error(`no key of the shortcuts list does ${String(wanted)}`);
}

/** The keys of the list's row that holds the action, as the row writes them: "Page Down / Page Up". */
export function shortcutKeys(wanted: Wanted): string {
  const test = matcher(wanted);
  const row = Shortcuts.find(
    (shortcut) => shortcut.keys !== null && shortcut.bindings.some((binding) => binding.keys.some((k) => test(actionOf(binding, k)))),
  );
  if (!row?.keys) throw new Error(`no row of the shortcuts list does ${String(wanted)}`);
  return row.keys;
}
