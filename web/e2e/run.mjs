// Runs the page's end-to-end tests against the built page in Chromium and closes with one
// line "N passed, N failed"; exits non-zero when any test failed.
//   node e2e/run.mjs [name filter]

import { startHarness, TEST_TIMEOUT_MS } from "./harness.mjs";
import { tests as controlsTests } from "./controls.e2e.mjs";
import { tests as editorTests } from "./editor.e2e.mjs";
import { tests as modalTests } from "./modal.e2e.mjs";
import { tests as pageTests } from "./page.e2e.mjs";
import { tests as panelTests } from "./panels.e2e.mjs";
import { tests as saveTests } from "./save.e2e.mjs";
import { tests as screenTests } from "./screen.e2e.mjs";

const tests = [...pageTests, ...screenTests, ...controlsTests, ...editorTests, ...panelTests, ...saveTests, ...modalTests];

const filter = process.argv[2];
const selected = filter ? tests.filter((test) => test.name.includes(filter)) : tests;

function withTimeout(promise, ms, name) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${name}: no result within ${ms / 1000} s`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

let passed = 0;
let failed = 0;
let harness;
try {
  harness = await startHarness();
  for (const test of selected) {
    const pages = [];
    const openPage = async (script, options) => {
      const opened = await harness.openPage(script, options);
      pages.push(opened.page);
      return opened;
    };
    try {
      await withTimeout(test.run({ openPage, csp: harness.csp }), TEST_TIMEOUT_MS, test.name);
      passed++;
      console.log(`ok   ${test.name}`);
    } catch (failure) {
      failed++;
      console.log(`FAIL ${test.name}\n     ${String(failure?.stack ?? failure).split("\n").join("\n     ")}`);
    } finally {
      for (const page of pages) await page.close().catch(() => {});
    }
  }
} catch (failure) {
  failed++;
  console.log(`FAIL the end-to-end harness could not start: ${failure?.stack ?? failure}`);
} finally {
  await harness?.close().catch(() => {});
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
