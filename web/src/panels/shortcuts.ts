// The shortcuts list: the listed rows of the player's key table, with the user's own skip
// amounts written in. The key dispatcher reads the same table, so a key added to it is listed.

import type { SkipSettings } from "../bridge/records";
import { Shortcuts, type Shortcut } from "../input/keys";

export interface ShortcutLine {
  keys: string;
  text: string;
}

export function shortcutList(skip: SkipSettings, shortcuts: readonly Shortcut[] = Shortcuts): ShortcutLine[] {
  return shortcuts.flatMap(({ keys, text }) =>
    keys === null ? [] : [{ keys, text: typeof text === "function" ? text(skip) : text }],
  );
}
