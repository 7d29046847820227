// The end-to-end harness: the built page served on 127.0.0.1 with the program's security
// policy, Debian's Chromium driven by playwright-core, and the fake native side.

import { mkdir, readFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";
import { snapshot } from "./snapshot.mjs";

export { snapshot };

const here = dirname(fileURLToPath(import.meta.url));
export const webDir = join(here, "..");
export const outputDir = join(here, "output");

export const CHROMIUM = process.env.ZUVAN_CHROMIUM || "/usr/bin/chromium";
const CHROMIUM_FLAGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  // WebKitGTK, which hosts the page, sends no pointer-leave to the ancestors of an element
  // removed under the pointer (a menu row that closes its menu); Chromium does unless told
  // not to. The tests see the boundary events the program sees.
  "--disable-blink-features=BoundaryEventDispatchTracksNodeRemoval",
];
/**
 * How long one step of a test (an element to show, a call to come) and a whole test may take:
 * both only end a test that is stuck, also on a loaded machine. A step's is the shorter, so
 * that a missing element fails its own step rather than the whole test.
 */
export const STEP_TIMEOUT_MS = 30_000;
export const TEST_TIMEOUT_MS = 120_000;

/** The main window's inner size. */
export const VIEWPORT = { width: 1100, height: 650 };

/**
 * Stops the page's clock a moment after its present time. The clock flows meanwhile, so on a
 * busy machine that moment can be gone before the call arrives; then it is tried again later.
 */
async function pauseClock(page) {
  for (let lead = 10; ; lead *= 2) {
    try {
      await page.clock.pauseAt((await page.evaluate(() => Date.now())) + lead);
      return;
    } catch (failure) {
      if (lead >= 320 || !/to the past/.test(String(failure))) throw failure;
    }
  }
}

export async function startHarness() {
  const csp = (await readFile(join(webDir, "..", "config", "csp.txt"), "utf8")).trim();
  const nativeBridge = await readFile(join(webDir, "bridge", "native-bridge.js"), "utf8");
  const fakeNative = await readFile(join(here, "fake-native.js"), "utf8");
  const server = await serve(join(webDir, "dist"), csp);
  await mkdir(outputDir, { recursive: true });
  // Playwright gives the browser a fresh temporary profile and removes it on close.
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });

  /**
   * Opens the page with the fake native side answering from `script` (see fake-native.js).
   * Collects console errors and security-policy reports. With `options.clock` the page runs
   * on a fake clock (timers, animation frames, Date and performance.now): it flows while the
   * page starts, until `ui_ready`, and then stands still; the test moves it with `runFor`.
   */
  async function openPage(script = {}, options = {}) {
    const answers = { get_snapshot: { ok: snapshot() }, ...(script.answers ?? {}) };
    // Each page has a context of its own, so that a fake clock (which belongs to the whole
    // context) stays with its test; closing the page closes its context.
    const context = await browser.newContext({ viewport: VIEWPORT });
    const page = await context.newPage();
    page.on("close", () => context.close().catch(() => {}));
    if (options.clock) await page.clock.install({ time: new Date("2025-03-01T10:00:00Z") });
    const consoleErrors = [];
    page.on("console", (message) => {
      if (message.type() === "error" || /Content Security Policy/i.test(message.text())) {
        consoleErrors.push(message.text());
      }
    });
    page.on("pageerror", (error) => consoleErrors.push(String(error.stack)));
    await page.addInitScript({
      content: `${fakeNative}\ninstallFakeNative(${JSON.stringify({ ...script, answers })});\n${nativeBridge}`,
    });
    const response = await page.goto(server.url, { waitUntil: "load" });
    if (options.clock) {
      await page.waitForFunction(() => window.__fake.calls.some((call) => call.cmd === "ui_ready"));
      await pauseClock(page);
    }
    return {
      page,
      response,
      consoleErrors,
      calls: () => page.evaluate(() => window.__fake.calls.map((call) => ({ ...call }))),
      callsOf: async (cmd) => (await page.evaluate(() => window.__fake.calls)).filter((call) => call.cmd === cmd),
      violations: () => page.evaluate(() => window.__fake.violations.slice()),
      deliver: (event, payload) =>
        page.evaluate(([name, json]) => window.__ZUVAN__.deliver(name, json), [event, JSON.stringify(payload)]),
      release: (cmd, envelope) => page.evaluate(([name, value]) => window.__fake.release(name, value), [cmd, envelope]),
      /**
       * Waits until the page has run what it had queued by now: its tasks, with the calls they
       * made (the fake native side answers at once), and its next animation frame. Not with a
       * fake clock, which holds timers and frames until it is moved on.
       */
      settled: () =>
        page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))),
      /** Puts the page on a fake clock from now on, standing still (as `options.clock` does after the start). */
      installClock: async () => {
        await page.clock.install();
        await pauseClock(page);
      },
      /** Moves the installed clock on by ms, running every timer and frame due meanwhile. */
      runFor: (ms) => page.clock.runFor(ms),
      /** Waits until cmd has been called at least `count` times. */
      waitForCall: (cmd, count = 1) =>
        page.waitForFunction(
          ([name, n]) => window.__fake.calls.filter((call) => call.cmd === name).length >= n,
          [cmd, count],
        ),
    };
  }

  return {
    csp,
    openPage,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

/**
 * The points of the element that `selector` finds (4 px in from its corners, and its middle)
 * where something else lies over it: none when it can be read whole.
 */
export function coveredPointsOf(page, selector) {
  return page.evaluate((query) => {
    const r = document.querySelector(query).getBoundingClientRect();
    const points = [
      [r.left + 4, r.top + 4], [r.right - 4, r.top + 4], [r.left + 4, r.bottom - 4],
      [r.right - 4, r.bottom - 4], [(r.left + r.right) / 2, (r.top + r.bottom) / 2],
    ];
    return points.filter(([x, y]) => !document.elementFromPoint(x, y)?.closest(query));
  }, selector);
}
