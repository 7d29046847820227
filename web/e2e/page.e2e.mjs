// End-to-end tests of the built page in Chromium, with the fake native side.

import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { outputDir, snapshot, VIEWPORT, webDir } from "./harness.mjs";

/** Lets the page run many animation frames, so that a late extra call would have happened. */
async function settleFrames(page, frames = 20) {
  await page.evaluate(
    (n) =>
      new Promise((resolve) => {
        let left = n;
        const step = () => (--left <= 0 ? resolve() : requestAnimationFrame(step));
        requestAnimationFrame(step);
      }),
    frames,
  );
}

/** The version in config/identity.json, which the page's build puts on the home screen. */
async function identityVersion() {
  const file = join(webDir, "..", "config", "identity.json");
  return JSON.parse(await readFile(file, "utf8")).version;
}

async function assertNoPolicyViolations(opened) {
  assert.deepEqual(await opened.violations(), [], "security-policy violations");
  assert.deepEqual(opened.consoleErrors, [], "console errors");
}

export const tests = [
  {
    name: "home screen: served with the program's policy, drawn, ui_ready sent once, no policy violation",
    async run({ openPage, csp }) {
      const opened = await openPage();
      const { page, response } = opened;
      assert.equal(response.headers()["content-security-policy"], csp);

      await page.locator(".home").waitFor();
      assert.equal(await page.locator("h1").textContent(), "Zuvan");
      assert.equal(await page.locator(".tag").textContent(), await identityVersion());
      assert.equal((await page.locator("button.open").textContent()).trim(), "Open video");
      assert.equal(await page.getByRole("button", { name: "Choose a video file (Ctrl + O)" }).count(), 1);
      assert.equal(await page.title(), "Zuvan");

      await opened.waitForCall("ui_ready");
      await settleFrames(page);
      assert.equal((await opened.callsOf("ui_ready")).length, 1);
      const calls = await opened.calls();
      const order = calls.map((call) => call.cmd).filter((cmd) => cmd !== "shell:window_set_title");
      assert.deepEqual(order, ["get_snapshot", "ui_ready", "shell:webview_set_focus"]);
      // Nothing is open: the window is titled after the program.
      assert.deepEqual(calls.filter((call) => call.cmd === "shell:window_set_title").map((call) => call.args.title), ["Zuvan"]);

      // The page background stays transparent; only the home screen paints.
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(background, "rgba(0, 0, 0, 0)");
      await assertNoPolicyViolations(opened);

      await page.screenshot({ path: join(outputDir, "home.png") });
    },
  },
  {
    name: "home screen: the open button opens the file chosen in the dialog",
    async run({ openPage }) {
      const opened = await openPage({ answers: { "shell:dialog_open": { ok: "/home/ann/Videos/Trip 2024.mkv" } } });
      await opened.page.locator("button.open").click();
      await opened.waitForCall("open_file");
      const [dialog] = await opened.callsOf("shell:dialog_open");
      assert.deepEqual(Object.keys(dialog.args).sort(), ["filters", "multiple", "title"]);
      assert.equal(dialog.args.title, "Open a video");
      assert.equal(dialog.args.multiple, false);
      assert.deepEqual(dialog.args.filters.map((filter) => filter.name), ["Videos and sound files", "All files"]);
      assert.deepEqual((await opened.callsOf("open_file"))[0].args, { path: "/home/ann/Videos/Trip 2024.mkv" });
      // The file is opening: the home screen gives way.
      await opened.page.locator(".home").waitFor({ state: "detached" });
      await assertNoPolicyViolations(opened);
    },
  },
  {
    name: "home screen: resting the pointer on the open button shows its tip with the key",
    async run({ openPage }) {
      const opened = await openPage();
      const { page } = opened;
      await page.locator("button.open").hover();
      const tip = page.getByRole("tooltip");
      await tip.waitFor();
      assert.equal(await tip.locator("span").textContent(), "Choose a video file");
      assert.equal(await tip.locator("kbd").textContent(), "Ctrl + O");
      const tipBox = await tip.boundingBox();
      const buttonBox = await page.locator("button.open").boundingBox();
      assert.ok(tipBox.y + tipBox.height <= buttonBox.y, "the tip sits above the button");
      assert.ok(tipBox.x >= 8 && tipBox.x + tipBox.width <= VIEWPORT.width - 8);
      await page.mouse.move(5, 5);
      await tip.waitFor({ state: "detached" });
    },
  },
  {
    name: "home screen: by keyboard, Tab shows the open button's tip at once and Enter opens a file",
    async run({ openPage }) {
      const opened = await openPage({ answers: { "shell:dialog_open": { ok: "/home/ann/Videos/b.webm" } } });
      const { page } = opened;
      await page.locator("button.open").waitFor();
      await page.keyboard.press("Tab");
      await page.getByRole("tooltip").waitFor();
      assert.equal(await page.getByRole("tooltip").locator("span").textContent(), "Choose a video file");
      // The focused button goes away with the home screen while its tip is shown.
      await page.keyboard.press("Enter");
      await opened.waitForCall("open_file");
      await page.locator(".home").waitFor({ state: "detached" });
      await page.getByRole("tooltip").waitFor({ state: "detached" });
      await assertNoPolicyViolations(opened);
    },
  },
  {
    name: "engine-error card: the native error as text, no open button",
    async run({ openPage }) {
      const error = 'could not load libmpv.so.2: <img src=x onerror="window.__pwned=1">';
      const opened = await openPage({ answers: { get_snapshot: { ok: snapshot({ engineError: error }) } } });
      const { page } = opened;
      const card = page.locator(".engine-error");
      await card.waitFor();
      assert.match(await card.locator("strong").textContent(), /^The playback engine couldn't start\.$/);
      assert.equal(await card.locator(".message").textContent(), error);
      assert.equal(await card.locator("img").count(), 0);
      assert.match(await card.locator(".fix").textContent(), /libmpv\.so\.2/);
      assert.equal(await page.locator("button.open").count(), 0);
      await opened.waitForCall("ui_ready");
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      await assertNoPolicyViolations(opened);
      await page.screenshot({ path: join(outputDir, "engine-error.png") });
    },
  },
  {
    name: "start-up: an unreachable player core shows its error and ui_ready is still sent",
    async run({ openPage }) {
      const opened = await openPage({ answers: { get_snapshot: { err: "X" } } });
      await opened.page.locator(".engine-error .message").waitFor();
      assert.equal(await opened.page.locator(".engine-error .message").textContent(), "Could not reach the player core: X");
      await opened.waitForCall("ui_ready");
      await settleFrames(opened.page);
      assert.equal((await opened.callsOf("ui_ready")).length, 1);
    },
  },
  {
    name: "start-up: an event that arrives while the snapshot is pending wins over the snapshot",
    async run({ openPage }) {
      const opened = await openPage({ answers: { get_snapshot: { hold: true } } });
      const { page } = opened;
      await opened.waitForCall("get_snapshot");
      assert.equal(await page.locator(".app").evaluate((app) => app.children.length), 0, "nothing drawn yet");
      await opened.deliver("player://engine-error", "mpv_initialize: no audio output");
      assert.equal(await opened.release("get_snapshot", { ok: snapshot({ engineError: null }) }), true);
      await page.locator(".engine-error .message").waitFor();
      assert.equal(await page.locator(".engine-error .message").textContent(), "mpv_initialize: no audio output");
      await opened.waitForCall("ui_ready");
    },
  },
  {
    name: "start-up: a hidden window sends ui_ready without waiting for animation frames",
    async run({ openPage }) {
      const opened = await openPage({ hidden: true });
      await opened.waitForCall("ui_ready");
      assert.equal(await opened.page.evaluate(() => document.visibilityState), "hidden");
      assert.equal((await opened.callsOf("ui_ready")).length, 1);
    },
  },
  {
    name: "player events: a file that starts playing replaces the home screen and its tip",
    async run({ openPage }) {
      const opened = await openPage();
      const { page } = opened;
      await page.locator("button.open").hover();
      await page.getByRole("tooltip").waitFor();
      await opened.deliver("player://prop", { name: "path", value: "/home/ann/Videos/a.mkv" });
      await opened.deliver("player://prop", { name: "idle-active", value: false });
      await page.locator(".home").waitFor({ state: "detached" });
      // The open button went away under the pointer: its tip goes with it.
      await page.getByRole("tooltip").waitFor({ state: "detached" });
      await opened.deliver("player://prop", { name: "idle-active", value: true });
      await page.locator(".home").waitFor();
      await assertNoPolicyViolations(opened);
    },
  },
  {
    name: "policy: the served policy blocks inline scripts while the page itself causes no violation",
    async run({ openPage }) {
      const opened = await openPage();
      const { page } = opened;
      await page.locator(".home").waitFor();
      await assertNoPolicyViolations(opened);
      await page.evaluate(() => {
        const script = document.createElement("script");
        script.textContent = "window.__inline = 1";
        document.body.appendChild(script);
      });
      await page.waitForFunction(() => window.__fake.violations.length > 0);
      assert.equal(await page.evaluate(() => window.__inline), undefined);
      assert.equal((await opened.violations())[0].directive, "script-src-elem");
      opened.consoleErrors.length = 0;
    },
  },
];
