// The subtitle styles the panel offers: four quick styles, the fonts and colours of a style of
// one's own, and the two ways a choice becomes the record sent with set_sub_style. The lists
// are the settings' choice lists (stores/setting-ranges), what the native side accepts.

import type { SubStyle, SubStylePreset } from "../bridge/records";
import { defaultSubStyle, SubStyleChoices, type SubColour, type SubFont } from "../stores";

export interface QuickStyle {
  preset: Exclude<SubStylePreset, "custom">;
  name: string;
  tooltip: string;
  style: Readonly<SubStyle>;
  /** The subtitle size it sets; 1 leaves the size alone unless it undoes "Large". */
  size: number;
}

type QuickPreset = QuickStyle["preset"];

const quickLooks: Record<QuickPreset, Omit<QuickStyle, "preset">> = {
  classic: { name: "Classic", tooltip: "White letters with a black outline", style: defaultSubStyle, size: 1 },
  boxed: {
    name: "Boxed",
    tooltip: "White letters on a dark box, easy to read on bright scenes",
    style: { ...defaultSubStyle, preset: "boxed", boxed: true },
    size: 1,
  },
  yellow: {
    name: "Yellow",
    tooltip: "Yellow letters with a black outline",
    style: { ...defaultSubStyle, preset: "yellow", color: "#FFE14D" },
    size: 1,
  },
  large: {
    name: "Large",
    tooltip: "Classic, 40 % bigger",
    style: { ...defaultSubStyle, preset: "large" },
    size: 1.4,
  },
};

/** The quick styles, in the order of the presets' list ("custom" is none of them). */
export const QuickStyles: readonly QuickStyle[] = Object.freeze(
  SubStyleChoices.preset
    .filter((preset): preset is QuickPreset => preset !== "custom")
    .map((preset) => ({ preset, ...quickLooks[preset] })),
);

/** Where the page draws a font's samples: the font itself, then what this system has instead. */
const FALLBACK = '"DejaVu Sans", "Noto Sans", sans-serif';

export interface FontChoice {
  /** The setting's value; the empty text is the engine's standard face. */
  value: string;
  name: string;
  /** The fonts the page draws it with. */
  stack: string;
}

const fontLooks: Record<SubFont, Omit<FontChoice, "value">> = {
  "": { name: "Standard", stack: `system-ui, ${FALLBACK}` },
  "Segoe UI": { name: "Segoe UI", stack: `"Segoe UI", system-ui, ${FALLBACK}` },
  Arial: { name: "Arial", stack: `Arial, "Liberation Sans", ${FALLBACK}` },
  "Nirmala UI": {
    name: "Nirmala UI (Indian scripts)",
    stack: `"Nirmala UI", "Noto Sans Devanagari", "Lohit Devanagari", ${FALLBACK}`,
  },
};

export const SubFonts: readonly FontChoice[] = Object.freeze(
  SubStyleChoices.font.map((value) => ({ value, ...fontLooks[value] })),
);

const colourNames: Record<SubColour, string> = {
  "#FFFFFF": "White",
  "#FFE14D": "Yellow",
  "#7FE7FF": "Light blue",
  "#9BFF8A": "Light green",
};

export const SubColours: readonly { value: string; name: string }[] = Object.freeze(
  SubStyleChoices.color.map((value) => ({ value, name: colourNames[value] })),
);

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
