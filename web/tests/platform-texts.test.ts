import { describe, expect, it } from "vitest";

// Every text the page shows speaks of this platform: a "PC" or a part of Windows is named
// only through the table of platform texts, which names Linux's instead.
const pageFiles = import.meta.glob<string>("../src/**/*.{ts,svelte}", {
  query: "?raw",
  import: "default",
  eager: true,
});

// The quoted texts of a file ("…", '…' and `…` on one line), without its comments.
function quotedTexts(code: string): string[] {
  const withoutComments = code.replace(/\/\*[\s\S]*?\*\//g, "").replace(/^\s*\/\/.*$/gm, "");
  return withoutComments.match(/"[^"\n]*"|'[^'\n]*'|`[^`\n]*`/g) ?? [];
}

describe("platform wording", () => {
  it("finds the texts it looks through", () => {
    expect(quotedTexts(`const a = "the PC's speakers"; // Windows\n`)).toEqual([`"the PC's speakers"`]);
  });

  it("no page text speaks of a PC or of Windows", () => {
    expect(Object.keys(pageFiles)).toContain("../src/controls/AudioMenu.svelte");
    const found = Object.entries(pageFiles).flatMap(([path, code]) =>
      quotedTexts(code)
        .filter((text) => /\bPC\b|\bWindows\b|\bExplorer\b/.test(text))
        .map((text) => `${path}: ${text}`),
    );
    expect(found).toEqual([]);
  });
});
