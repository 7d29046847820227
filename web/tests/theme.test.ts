// The page's colours come from the theme: no component writes a colour of its own, and every
// custom property a component reads is one the page defines (a misspelt name draws nothing).
import { describe, expect, it } from "vitest";
import { styleSources } from "./support/page-sources.mjs";

const THEME = "theme/app.css";
const sources = styleSources();

/** "path:line: text" for each line of the sources outside the theme that matches. */
function linesMatching(pattern: RegExp): string[] {
  return sources
    .filter(({ path }) => path !== THEME)
    .flatMap(({ path, text }) =>
      text.split("\n").flatMap((line, index) => (pattern.test(line) ? [`${path}:${index + 1}: ${line.trim()}`] : [])),
    );
}

describe("the theme", () => {
  it("holds every colour the page draws with", () => {
    expect(linesMatching(/#[0-9a-f]{3,8}\b|\b(rgba?|hsla?|hwb|lab|lch|oklab|oklch)\(/i)).toEqual([]);
  });

  it("defines every custom property the page reads", () => {
    const defined = new Set(
      sources.flatMap(({ text }) => [...text.matchAll(/(?:^|[\s;{]|style:)(--[\w-]+)\s*[:=]/g)].map((match) => match[1])),
    );
    const read = sources.flatMap(({ path, text }) =>
      [...text.matchAll(/var\((--[\w-]+)\s*(,?)/g)].filter((match) => !match[2]).map((match) => `${path}: ${match[1]}`),
    );
    expect(read.filter((use) => !defined.has(use.split(": ")[1]))).toEqual([]);
    expect(defined.has("--accent")).toBe(true);
  });
});
