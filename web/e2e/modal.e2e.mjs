// End-to-end tests in Chromium of what lies over the player: the keyboard's focus stays in an
// open panel or the save dialog and goes back where it was; a press on the backdrop that closes
// the dialog does nothing else; texts that are one unit (the job strip's percentage, a short
// tooltip at the window's edge) are never broken across lines.

import assert from "node:assert/strict";
import { FILM, markedInEditMode } from "./editor-file.mjs";
import { snapshot, VIEWPORT } from "./harness.mjs";

const SAVE_TIP = "Save the edited video as a new file (the original is never changed)";

/** Whether the focused element lies in the open dialog (a panel or the save dialog). */
const focusInDialog = (page) =>
  page.evaluate(() => {
    const dialog = document.querySelector("[role=dialog]");
    return dialog !== null && dialog.contains(document.activeElement);
  });

/** Presses Tab (or Shift+Tab) `times` times; the focused elements that were not in the dialog. */
async function tabRound(page, times, key = "Tab") {
  const outside = [];
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    if (!(await focusInDialog(page))) {
      outside.push(await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName));
    }
  }
  return outside;
}

/** Edit mode with 5 s to 10 s marked and removed; the edit bar's Save button. */
async function cutInEditMode(openPage, options = {}) {
  const opened = await markedInEditMode(openPage, 5, 10, {}, options);
  await opened.page.keyboard.press("Delete");
  // The plan is asked for a moment after the change.
  if (options.clock) await opened.runFor(1000);
  await opened.page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("0:53.0"));
  return { opened, saveButton: opened.page.getByRole("button", { name: SAVE_TIP }) };
}

/**
 * The tops of the dash, the first digit and the percent sign of the job strip's percentage:
 * all the same while the percentage stays on one line.
 */
const percentageTops = (page) =>
  page.evaluate(() => {
    const root = document.querySelector(".job .text");
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    const chars = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i++) chars.push([node, i]);
    }
    const text = chars.map(([node, i]) => node.data[i]).join("");
    const top = (index) => {
      const [node, i] = chars[index];
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      return Math.round(range.getBoundingClientRect().top);
    };
    const dash = text.indexOf("\u2013");
    return [dash, dash + 2, text.lastIndexOf("%")].map(top);
  });

/**
 * Presses key round the page's controls and once more; each stop the focus made that shows no
 * keyboard ring or lies outside the page.
 */
async function stopsWithoutRing(page, key) {
  const count = await page.evaluate(
    () => document.querySelectorAll(".app button:not([disabled]), .app input:not([disabled])").length,
  );
  const bare = [];
  for (let i = 0; i < count + 2; i++) {
    await page.keyboard.press(key);
    const stop = await page.evaluate(() => {
      const element = document.activeElement;
      const shown = element !== null && element.closest(".app") !== null && element.matches(":focus-visible");
      return shown ? null : (element?.getAttribute("aria-label") ?? element?.tagName ?? "nothing");
    });
    if (stop !== null) bare.push(stop);
  }
  return bare;
}

export const tests = [
  {
    name: "modal: Tab and Shift+Tab go round the page's controls with a ring at every stop, on the empty window and in the player",
    async run({ openPage }) {
      const screens = [
        ["the empty window", snapshot(), ".home"],
        ["the player", snapshot({ props: { path: FILM, "idle-active": false, pause: true, duration: 60, "time-pos": 5 } }), ".controls"],
      ];
      for (const [where, shot, drawn] of screens) {
        const { page } = await openPage({ answers: { get_snapshot: { ok: shot } } });
        await page.locator(drawn).waitFor();
        for (const key of ["Tab", "Shift+Tab"]) assert.deepEqual(await stopsWithoutRing(page, key), [], `${where}: ${key}`);
      }
    },
  },
  {
    name: "modal: Tab goes round the save dialog's controls only, and closing gives the focus back",
    async run({ openPage }) {
      const { opened, saveButton } = await cutInEditMode(openPage);
      const { page } = opened;
      // Opened from the keyboard: the Save button has the focus.
      await saveButton.focus();
      await page.keyboard.press("Enter");
      await page.locator(".save-dialog").waitFor();
      assert.deepEqual(await tabRound(page, 40), []);
      assert.deepEqual(await tabRound(page, 40, "Shift+Tab"), []);
      await page.keyboard.press("Escape");
      await page.locator(".save-dialog").waitFor({ state: "detached" });
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("aria-label")), SAVE_TIP);
    },
  },
  {
    name: "modal: Tab stays in each panel",
    async run({ openPage }) {
      const { opened } = await cutInEditMode(openPage);
      const { page } = opened;
      await page.keyboard.press("Escape"); // edit mode off: the panels' keys work
      await page.locator(".edit-bar").waitFor({ state: "detached" });
      for (const key of ["Control+,", "i", "?"]) {
        await page.keyboard.press(key);
        await page.getByRole("dialog").waitFor();
        assert.deepEqual(await tabRound(page, 30), [], key);
        await page.keyboard.press("Escape");
        await page.getByRole("dialog").waitFor({ state: "detached" });
      }
    },
  },
  {
    name: "modal: a press on the backdrop closes the save dialog and does nothing else, nor does a double click",
    async run({ openPage }) {
      const { opened, saveButton } = await cutInEditMode(openPage, { clock: true });
      const { page } = opened;
      for (const clicks of [1, 2]) {
        await saveButton.click();
        await page.locator(".save-dialog").waitFor();
        // The backdrop's corner, over the player's picture.
        if (clicks === 1) await page.mouse.click(12, VIEWPORT.height / 2);
        else await page.mouse.dblclick(12, VIEWPORT.height / 2);
        await page.locator(".save-dialog").waitFor({ state: "detached" });
        // Longer than a click waits for a second one before it pauses or plays.
        await opened.runFor(1000);
        const calls = (await opened.calls()).map((call) => call.cmd + " " + JSON.stringify(call.args));
        assert.deepEqual(calls.filter((call) => /pause|fullscreen/.test(call)), [], `${clicks} click(s)`);
      }
    },
  },
  {
    name: "modal: the job strip never breaks its percentage, however narrow the window",
    async run({ openPage }) {
      const { opened, saveButton } = await cutInEditMode(openPage);
      const { page } = opened;
      await saveButton.click();
      await page.locator(".save-dialog .primary").click();
      await opened.waitForCall("edit_export");
      await page.locator(".job").waitFor();
      await opened.deliver("player://edit", { state: "running", kind: "video", progress: 1 });
      await page.waitForFunction(() => document.querySelector(".job .text")?.textContent.trim() === "Saving the edited video – 100 %");
      const broken = [];
      for (let width = 240; width <= 480; width += 4) {
        await page.setViewportSize({ width, height: VIEWPORT.height });
        const tops = await percentageTops(page);
        if (new Set(tops).size !== 1) broken.push(width);
      }
      assert.deepEqual(broken, []);
    },
  },
  {
    name: "modal: the full screen button's tip stays on one line at the window's edge",
    async run({ openPage }) {
      const { opened } = await cutInEditMode(openPage);
      const { page } = opened;
      await page.keyboard.press("Escape");
      await page.locator(".controls").waitFor();
      for (const width of [VIEWPORT.width, 480]) {
        await page.setViewportSize({ width, height: VIEWPORT.height });
        await page.mouse.move(width / 2, 100);
        await page.getByRole("tooltip").waitFor({ state: "detached" });
        await page.getByRole("button", { name: "Full screen (F)", exact: true }).hover();
        const tip = page.getByRole("tooltip");
        await tip.waitFor();
        // The tip has been measured and placed: two frames have passed.
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const lines = await tip.locator("span").evaluate((span) => {
          const range = document.createRange();
          range.selectNodeContents(span);
          return new Set([...range.getClientRects()].map((rect) => Math.round(rect.top))).size;
        });
        assert.equal(lines, 1, `the tip's text at ${width} px`);
        const box = await tip.boundingBox();
        // 8 px from the window's edges, measured in whole pixels.
        assert.ok(box.x >= 7 && box.x + box.width <= width - 7, `inside the window at ${width} px: ${JSON.stringify(box)}`);
      }
    },
  },
];
