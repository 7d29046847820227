// The subtitle styles the panel offers: four quick styles, the fonts and colours of a style of
// one's own, and the two ways a choice becomes the record sent with set_sub_style. The lists
// match what the native side accepts; it replaces anything else.

import type { SubStyle, SubStylePreset } from "../bridge/records";
import { defaultSubStyle } from "../stores";

export interface QuickStyle {
  preset: Exclude<SubStylePreset, "custom">;
  name: string;
  tooltip: string;
  style: Readonly<SubStyle>;
  /** The subtitle size it sets; 1 leaves the size alone unless it undoes "Large". */
  size: number;
}

export const QuickStyles: readonly QuickStyle[] = Object.freeze([
  { preset: "classic", name: "Classic", tooltip: "White letters with a black outline", style: defaultSubStyle, size: 1 },
  {
    preset: "boxed",
    name: "Boxed",
    tooltip: "White letters on a dark box, easy to read on bright scenes",
    style: { ...defaultSubStyle, preset: "boxed", boxed: true },
    size: 1,
  },
  {
    preset: "yellow",
    name: "Yellow",
    tooltip: "Yellow letters with a black outline",
    style: { ...defaultSubStyle, preset: "yellow", color: "#FFE14D" },
    size: 1,
  },
  {
    preset: "large",
    name: "Large",
    tooltip: "Classic, 40 % bigger",
    style: { ...defaultSubStyle, preset: "large" },
    size: 1.4,
  },
] satisfies QuickStyle[]);

/** Where the page draws a font's samples: the font itself, then what this system has instead. */
const FALLBACK = '"DejaVu Sans", "Noto Sans", sans-serif';

export interface FontChoice {
  /** The setting's value; the empty text is the engine's standard face. */
  value: string;
  name: string;
  /** The fonts the page draws it with. */
  stack: string;
}

export const SubFonts: readonly FontChoice[] = Object.freeze([
  { value: "", name: "Standard", stack: `system-ui, ${FALLBACK}` },
  { value: "Segoe UI", name: "Segoe UI", stack: `"Segoe UI", system-ui, ${FALLBACK}` },
  { value: "Arial", name: "Arial", stack: `Arial, "Liberation Sans", ${FALLBACK}` },
  {
    value: "Nirmala UI",
    name: "Nirmala UI (Indian scripts)",
    stack: `"Nirmala UI", "Noto Sans Devanagari", "Lohit Devanagari", ${FALLBACK}`,
  },
]);

export const SubColours: readonly { value: string; name: string }[] = Object.freeze([
  { value: "#FFFFFF", name: "White" },
  { value: "#FFE14D", name: "Yellow" },
  { value: "#7FE7FF", name: "Light blue" },
  { value: "#9BFF8A", name: "Light green" },
]);

/** The two backgrounds of a style of one's own: an outline about the letters or a dark box. */
export const Backgrounds: readonly { value: boolean; label: string }[] = Object.freeze([
  { value: false, label: "Outline" },
  { value: true, label: "Dark box" },
]);

export function fontStack(font: string): string {
  return (SubFonts.find((choice) => choice.value === font) ?? SubFonts[0]).stack;
}

/** A quick style's record and the size to set with it (undefined: leave the size alone). */
export function quickStyleChoice(quick: QuickStyle, current: SubStyle): { style: SubStyle; size?: number } {
  const style = { ...quick.style };
  if (quick.size > 1) return { style, size: quick.size };
  if (current.preset === "large") return { style, size: 1 };
  return { style };
}

/** A change made under "Make your own": the whole current style with the change, as "custom". */
export function customStyle(current: SubStyle, change: Partial<SubStyle>): SubStyle {
  return { ...current, preset: "custom", ...change };
}
