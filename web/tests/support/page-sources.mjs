// The page's style sources as the theme's test reads them: every component and style sheet
// under src/, with its path there and its text. Written for Node as JavaScript, like the
// end-to-end harness, since the page's type check has no Node types.

import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const srcDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../src");

/**
 * The components (.svelte) and style sheets (.css) under src/, in path order.
 * @returns {{ path: string, text: string }[]}
 */
export function styleSources() {
  return readdirSync(srcDir, { recursive: true, encoding: "utf8" })
    .filter((path) => /\.(svelte|css)$/.test(path))
    .sort()
    .map((path) => ({ path, text: readFileSync(join(srcDir, path), "utf8") }));
}
