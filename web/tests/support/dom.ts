// What the component tests read of the drawn page, and how they move it on: elements and their
// text (white space squeezed, as a reader sees it), time passing on the fake clock, and events
// from the fake native side, each followed by the redraw.

import { flushSync } from "svelte";
import { vi } from "vitest";
import type { FakeNative } from "./fake-native";

export const q = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);

/** Text with each run of white space made one space, trimmed ("" for none). */
export const squeeze = (text: string | null | undefined) => (text ?? "").replace(/\s+/g, " ").trim();

/** The squeezed text of the first element the selector finds; undefined when none does. */
export const text = (selector: string) => {
  const element = q(selector);
  return element ? squeeze(element.textContent) : undefined;
};

/** The squeezed texts of every element the selector finds. */
export const texts = (selector: string) => [...document.querySelectorAll(selector)].map((element) => squeeze(element.textContent));

/** Lets time pass on the page (its fake timers and the promises they settle) and redraws. */
export async function wait(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  flushSync();
}

/** The native side sends an event; the page redraws. */
export function emit(native: FakeNative, event: string, payload: unknown): void {
  native.emit(event, payload);
  flushSync();
}
