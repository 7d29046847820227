// End-to-end tests of the four panels in Chromium with the fake native side: each opens from
// its menu row and its key, a changed skip amount is saved once after the delay, each quick
// subtitle style sends set_sub_style with its record. Each panel is photographed open to
// e2e/output/, over a stand-in for the video.

import assert from "node:assert/strict";
import { join } from "node:path";
import { coveredPointsOf, outputDir, snapshot, STEP_TIMEOUT_MS } from "./harness.mjs";

const FILM = "/home/ann/Videos/Holiday 2024/film.mkv";
const defaults = () => snapshot().settings;

const TIMING = {
  kind: "launch",
  totalMs: 612.3,
  steps: [
    { label: "The system starts the program", ms: 21.4 },
    { label: "Window and web view created", ms: 182.2 },
    { label: "Playback engine started", ms: 96.1 },
    { label: "Sound output and settings", ms: 12.6 },
    { label: "File opened and read", ms: 170.3 },
    { label: "First frame decoded", ms: 129.7 },
  ],
  alongside: [
    { label: "Engine file loaded (alongside the window)", ms: 148.9 },
    { label: "Controls drawn (from start)", ms: 390.2 },
  ],
  debugBuild: false,
};

function fileSnapshot() {
  return snapshot({
    props: {
      path: FILM,
      "idle-active": false,
      pause: true,
      duration: 5400,
      "time-pos": 42,
      "file-format": "matroska,webm",
      "video-codec": "h264",
      "audio-codec-name": "aac",
      "hwdec-current": "vaapi",
      "container-fps": 23.976,
      width: 1920,
      height: 1080,
      "track-list": [
        { id: 1, type: "video", codec: "h264" },
        { id: 1, type: "audio", lang: "eng", codec: "aac" },
        { id: 1, type: "sub", lang: "eng", codec: "subrip" },
      ],
      "chapter-list": [{ time: 0, title: "Opening" }, { time: 600, title: "Middle" }],
    },
    lastReady: { path: FILM, resumedFrom: null, timing: TIMING },
    warnings: ["option load-context-menu: not found"],
  });
}

async function openFile(openPage, { answers = {}, clock = false } = {}) {
  const opened = await openPage({ answers: { get_snapshot: { ok: fileSnapshot() }, ...answers } }, { clock });
  opened.page.setDefaultTimeout(STEP_TIMEOUT_MS);
  await opened.page.locator(".controls").waitFor();
  return opened;
}

async function shoot(page, name) {
  await page.evaluate(() => {
    document.documentElement.style.background =
      "linear-gradient(160deg, #35506e 0%, #7c8a5a 45%, #c9a26b 70%, #3b2f2a 100%)";
  });
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

const dialog = (page) => page.getByRole("dialog");

const Panels = [
  { title: "File info and open speed", menu: "More: screenshot, editing tools, file info, shortcuts, settings", row: "File info", key: "i", picture: "panel-info" },
  { title: "Keyboard shortcuts", menu: "More: screenshot, editing tools, file info, shortcuts, settings", row: "Keyboard shortcuts", key: "?", picture: "panel-shortcuts" },
  { title: "Settings", menu: "More: screenshot, editing tools, file info, shortcuts, settings", row: "Settings", key: "Control+,", picture: "panel-settings" },
  { title: "Subtitle style", menu: "Subtitles (C)", row: "Subtitle style…", key: null, picture: "panel-sub-style" },
];

export const tests = [
  {
    name: "panels: each opens from its menu row and its key, the info panel from the badge too",
    async run({ openPage }) {
      const { page, consoleErrors } = await openFile(openPage);
      for (const panel of Panels) {
        await page.getByRole("button", { name: panel.menu, exact: true }).click();
        await page.locator(".menu .item", { hasText: panel.row }).click();
        await dialog(page).waitFor();
        assert.equal(await dialog(page).getAttribute("aria-label"), panel.title, panel.row);
        assert.equal(await page.locator(".menu").count(), 0, "the row closes its menu");
        await shoot(page, panel.picture);
        await page.keyboard.press("Escape");
        await dialog(page).waitFor({ state: "detached" });

        if (panel.key) {
          await page.keyboard.press(panel.key);
          await dialog(page).waitFor();
          assert.equal(await dialog(page).getAttribute("aria-label"), panel.title, panel.key);
          // The same key closes it again.
          await page.keyboard.press(panel.key);
          await dialog(page).waitFor({ state: "detached" });
        }
      }

      await page.locator(".top .badge").click();
      await dialog(page).waitFor();
      assert.equal(await dialog(page).getAttribute("aria-label"), "File info and open speed");
      const steps = await page.locator("ol.steps li").allInnerTexts();
      assert.deepEqual(
        steps.map((line) => line.replace(/\s+/g, " ")),
        ["The system starts the program 21 ms", "Window and web view created 182 ms", "Playback engine started 96 ms",
          "Sound output and settings 13 ms", "File opened and read 170 ms", "First frame decoded 130 ms"],
      );
      // A press on the backdrop closes it; one inside the box does not.
      await page.mouse.click(20, 20);
      await dialog(page).waitFor({ state: "detached" });
      assert.deepEqual(consoleErrors, []);
    },
  },
  {
    name: "panels: the arrow, page and end keys scroll File info and Keyboard shortcuts, from the box and from Close",
    async run({ openPage }) {
      const opened = await openFile(openPage);
      const { page, consoleErrors } = opened;
      // Low enough that both panels' bodies scroll.
      await page.setViewportSize({ width: 900, height: 420 });
      const scroll = () =>
        page.evaluate(() => {
          const body = document.querySelector(".panel .body");
          return { top: Math.round(body.scrollTop), end: body.scrollHeight - body.clientHeight, page: body.clientHeight };
        });
      for (const key of ["i", "?"]) {
        await page.keyboard.press(key);
        await dialog(page).waitFor();
        const start = await scroll();
        assert.ok(start.end > 100, `${key}: the body can scroll (${start.end} px)`);
        assert.equal(start.top, 0, key);
        await page.keyboard.press("ArrowDown");
        assert.equal((await scroll()).top, 40, `${key}: ArrowDown`);
        await page.keyboard.press("ArrowUp");
        assert.equal((await scroll()).top, 0, `${key}: ArrowUp`);
        await page.keyboard.press("PageDown");
        const paged = Math.min(start.end, start.page - 40);
        assert.ok(Math.abs((await scroll()).top - paged) <= 1, `${key}: PageDown to ${paged}`);
        await page.keyboard.press("End");
        assert.ok(Math.abs((await scroll()).top - start.end) <= 1, `${key}: End`);
        await page.keyboard.press("PageUp");
        assert.ok((await scroll()).top < start.end - 1, `${key}: PageUp`);
        await page.keyboard.press("Home");
        assert.equal((await scroll()).top, 0, `${key}: Home`);
        // With the focus on Close (the box's one Tab stop) the keys scroll all the same.
        await page.keyboard.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement?.className.includes("close")), true);
        await page.keyboard.press("End");
        assert.ok(Math.abs((await scroll()).top - start.end) <= 1, `${key}: End from Close`);
        // The player took none of them: nothing was sent to the engine.
        assert.deepEqual(await opened.callsOf("mpv_command"), []);
        await page.keyboard.press("Escape");
        await dialog(page).waitFor({ state: "detached" });
      }
      assert.deepEqual(consoleErrors, []);
    },
  },
  {
    name: "panels: a changed skip amount is saved once, 400 ms after the typing, and the arrow key uses it",
    async run({ openPage }) {
      const saved = { ...defaults(), skip: { ...defaults().skip, arrowForward: 7.5 } };
      const opened = await openFile(openPage, { answers: { save_settings: { ok: saved } }, clock: true });
      const { page } = opened;
      await page.keyboard.press("Control+,");
      const field = page.getByRole("spinbutton", { name: "Arrow keys forward seconds" });
      assert.equal(await field.inputValue(), "5");
      await field.fill("");
      await field.pressSequentially("7.5");
      await opened.runFor(300);
      assert.equal((await opened.callsOf("save_settings")).length, 0);
      await page.locator(".status", { hasText: "Saving\u2026" }).waitFor();
      await opened.runFor(100);
      await opened.waitForCall("save_settings");
      await opened.runFor(2000);
      const saves = await opened.callsOf("save_settings");
      assert.equal(saves.length, 1);
      assert.deepEqual(saves[0].args.settings, saved);
      await page.locator(".status", { hasText: "Saved" }).waitFor();

      // The shortcuts list and the arrow key follow the new amount.
      await page.keyboard.press("Escape"); // leaves the field
      await page.keyboard.press("?");
      await dialog(page).getByText("Back 5 s / forward 7.5 s").first().waitFor();
      await page.keyboard.press("Escape");
      await page.keyboard.press("ArrowRight");
      const seeks = (await opened.callsOf("mpv_command")).map((call) => call.args.args.join(" "));
      assert.deepEqual(seeks, ["seek 7.5 relative+exact"]);
    },
  },
  {
    name: "panels: the default-apps button shows the native side's refusal as an error",
    async run({ openPage }) {
      const refusal = "Opening the default apps settings isn't available in this version of Zuvan.";
      const opened = await openFile(openPage, { answers: { open_default_apps: { err: refusal } } });
      const { page } = opened;
      await page.keyboard.press("Control+,");
      await page.getByRole("button", { name: "Open default apps settings" }).click();
      await page.locator(".toast.error", { hasText: refusal }).waitFor();
      assert.equal((await opened.callsOf("open_default_apps")).length, 1);
      // The message is drawn in the panel, where it can be read.
      assert.deepEqual(await coveredPointsOf(page, ".toast"), []);
      await shoot(page, "panel-settings-refused");
    },
  },
  {
    name: "panels: by keyboard, each control of the settings panel comes into view as it takes the focus",
    async run({ openPage }) {
      const { page } = await openFile(openPage);
      await page.keyboard.press("Control+,");
      await page.getByRole("spinbutton", { name: "Arrow keys back seconds" }).focus();
      const seen = [];
      for (;;) {
        const focused = await page.evaluate(() => {
          const element = document.activeElement;
          const body = document.querySelector(".panel .body");
          if (!element || !body.contains(element)) return null;
          const area = body.getBoundingClientRect();
          const box = element.getBoundingClientRect();
          const name = element.getAttribute("aria-label") ?? element.closest("label")?.querySelector("b")?.textContent ?? element.textContent.trim();
          return { name, inView: box.top >= area.top && box.bottom <= area.bottom };
        });
        if (focused === null) break;
        seen.push(focused);
        await page.keyboard.press("Tab");
      }
      assert.deepEqual(seen.map((focused) => focused.name), [
        "Arrow keys back seconds", "Arrow keys forward seconds", "With Shift back seconds", "With Shift forward seconds",
        "With Ctrl back seconds", "With Ctrl forward seconds", "Land exactly on the time", "Reset skip settings",
        "Continue where I left off", "Play the next video automatically", "Use the graphics card to decode video",
        "Open default apps settings", "Show open speed", "Write a diagnostic log",
      ]);
      assert.deepEqual(seen.filter((focused) => !focused.inView).map((focused) => focused.name), []);
    },
  },
  {
    name: "panels: each quick subtitle style sends set_sub_style with its record; Large sets the size",
    async run({ openPage }) {
      const base = defaults().subStyle;
      const styles = [
        ["Boxed", { ...base, preset: "boxed", boxed: true }],
        ["Yellow", { ...base, preset: "yellow", color: "#FFE14D" }],
        ["Large", { ...base, preset: "large" }],
        ["Classic", base],
      ];
      const custom = { ...base, preset: "custom", color: "#7FE7FF" };
      // The native side answers the stored settings with each record.
      const stored = [...styles.map(([, style]) => style), custom].map((style) => ({ ok: { ...defaults(), subStyle: style } }));
      const opened = await openFile(openPage, { answers: { set_sub_style: stored } });
      const { page } = opened;
      await page.getByRole("button", { name: "Subtitles (C)", exact: true }).click();
      await page.locator(".menu .item", { hasText: "Subtitle style" }).click();
      for (const [name, style] of styles) {
        await page.locator(".preset", { hasText: name }).click();
        await page.locator(".preset.sel", { hasText: name }).waitFor();
        const calls = await opened.callsOf("set_sub_style");
        assert.deepEqual(calls.at(-1).args, { style }, name);
      }
      assert.equal((await opened.callsOf("set_sub_style")).length, 4);
      const sizes = (await opened.callsOf("mpv_command")).map((call) => call.args.args.join(" "));
      assert.deepEqual(sizes, ["set sub-scale 1.4", "set sub-scale 1"]);

      // A colour of one's own: the whole style as "custom".
      await page.getByRole("button", { name: "Light blue" }).click();
      await page.locator(".custom", { hasText: "Custom style" }).waitFor();
      assert.deepEqual((await opened.callsOf("set_sub_style")).at(-1).args, { style: custom });
    },
  },
];
