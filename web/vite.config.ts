import { svelte } from "@sveltejs/vite-plugin-svelte";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
// The program's name, identifier and version: one file for the native build and the page's.
import identity from "../config/identity.json" with { type: "json" };
import npmPackage from "./package.json" with { type: "json" };

/** The version, after checking that npm's in package.json is the same. */
function version(): string {
  if (npmPackage.version !== identity.version) {
    throw new Error(`web/package.json says version ${npmPackage.version}, config/identity.json says ${identity.version}`);
  }
  return identity.version;
}

/** Fails the build when it would not be exactly one script bundle and one stylesheet. */
function onePagePerFile(): Plugin {
  return {
    name: "zuvan-one-bundle",
    apply: "build",
    generateBundle(_options, bundle) {
      const files = Object.keys(bundle).sort();
      const scripts = files.filter((name) => /^assets\/index-[\w-]+\.js$/.test(name));
      const styles = files.filter((name) => /^assets\/index-[\w-]+\.css$/.test(name));
      if (scripts.length !== 1 || styles.length !== 1 || files.length !== 2) {
        this.error(`the page must build into one script and one stylesheet, not: ${files.join(", ")}`);
      }
    },
  };
}

// The built page is one HTML file, one script bundle and one stylesheet under "assets/",
// referred to relatively, so that the native program can serve them from its asset table.
// The page reads the version through `__ZUVAN_VERSION__` (src/app-info.ts).
export default defineConfig(({ mode }) => ({
  plugins: [svelte(), onePagePerFile()],
  define: { __ZUVAN_VERSION__: JSON.stringify(version()) },
  base: "./",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
  // Component tests mount Svelte's browser build into jsdom.
  resolve: mode === "test" ? { conditions: ["browser"] } : undefined,
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.ts"],
    globals: true,
    setupFiles: ["tests/setup.ts"],
    // Limits that only end a test that is stuck: on a loaded machine a component test can take
    // many times its usual moment (Vitest's own limit is 5 s).
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
}));
