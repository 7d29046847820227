// End-to-end tests of saving in Chromium with the fake native side: the save dialog's tabs
// (each photographed to e2e/output/), a save that shows the job strip with its progress, a
// cancel and its cancelled state, a failure's error toast, a done save with "Show in folder",
// and a notice that comes while the dialog is open.

import assert from "node:assert/strict";
import { FILM, INFO, markedInEditMode, shoot } from "./editor-file.mjs";
import { coveredPointsOf } from "./harness.mjs";

const FOLDER = "/home/ann/Videos/Holiday 2024";

/** The test file with a commentary track and a subtitle track besides its picture and sound. */
const RICH_INFO = {
  ...INFO,
  streams: [
    ...INFO.streams,
    { index: 2, kind: "audio", codec: "ac3", lang: "eng", title: "Commentary", channels: 6, sampleRate: 48000, width: null,
      height: null, bitRate: 384000, hasBFrames: false, attachedPic: false, rotationCw: 0 },
    { index: 3, kind: "subtitle", codec: "subrip", lang: "eng", title: null, channels: null, sampleRate: null, width: null,
      height: null, bitRate: null, hasBFrames: false, attachedPic: false, rotationCw: 0 },
  ],
};

const SAVE_TIP = "Save the edited video as a new file (the original is never changed)";
const squeeze = (text) => text.replace(/\s+/g, " ").trim();

/** Edit mode with 5 s to 10 s removed, and the save dialog open on its video tab. */
async function dialogWithACut(openPage, answers = {}) {
  const opened = await markedInEditMode(openPage, 5, 10, { edit_info: { ok: RICH_INFO }, ...answers });
  const { page } = opened;
  await page.keyboard.press("Delete");
  await page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("0:53.0"));
  await page.getByRole("button", { name: SAVE_TIP }).click();
  await page.locator(".save-dialog").waitFor();
  return opened;
}

/** Saves from the open dialog and waits until the strip shows the job. */
async function save(opened) {
  await opened.page.locator(".save-dialog .primary").click();
  await opened.waitForCall("edit_export");
  await opened.page.locator(".save-dialog").waitFor({ state: "detached" });
  await opened.page.locator(".job").waitFor();
}

const stripText = async (page) => squeeze(await page.locator(".job .text").textContent());

async function stripShows(page, text) {
  await page.waitForFunction((t) => document.querySelector(".job .text")?.textContent.trim() === t, text);
}

export const tests = [
  {
    name: "save: each tab of the dialog shows its choices, photographed",
    async run({ openPage }) {
      const opened = await dialogWithACut(openPage, {
        "shell:dialog_open": { ok: [`${FOLDER}/film part 2.mkv`, `${FOLDER}/film part 3.mkv`] },
        edit_join_check: { ok: null },
      });
      const { page } = opened;
      const dialog = page.locator(".save-dialog");
      assert.equal(squeeze(await page.locator("[role=dialog] h2").textContent()), "Save edited video");
      assert.equal(squeeze(await dialog.locator(".summary").textContent()), "0:53.0 long (from 1:00.0).");
      await page.getByRole("radio", { name: "90° right" }).click();
      await shoot(page, "save-video");

      const tabs = [
        ["Sound only", "save-sound", "Save sound only"],
        ["Split", "save-split", "Split into parts"],
        ["Join", "save-join", "Join videos"],
        ["GIF", "save-gif", "Make a GIF"],
        ["Clip", "save-clip", "Make a clip"],
      ];
      for (const [tab, shot, title] of tabs) {
        await page.getByRole("tab", { name: tab }).click();
        await page.waitForFunction((t) => document.querySelector("[role=dialog] h2")?.textContent === t, title);
        if (tab === "Join") {
          await page.getByRole("button", { name: "Add videos…" }).click();
          await page.waitForFunction(() => document.querySelector(".save-dialog .good")?.textContent === "These videos can be joined.");
          const [check] = await opened.callsOf("edit_join_check");
          assert.deepEqual(check.args.paths, [FILM, `${FOLDER}/film part 2.mkv`, `${FOLDER}/film part 3.mkv`]);
        }
        await shoot(page, shot);
      }
      // The marked part was used by the cut: a GIF needs a new one.
      assert.equal(await page.locator(".save-dialog .primary").isDisabled(), true);
      assert.equal(squeeze(await page.locator(".save-dialog .blocking").textContent()), "Mark the start and end of the part first (I and O).");
      // Switching tabs kept the turn chosen on the video tab.
      await page.getByRole("tab", { name: "Video" }).click();
      assert.equal(await page.getByRole("radio", { name: "90° right" }).getAttribute("aria-checked"), "true");
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });
      assert.equal(await page.locator(".edit-bar").count(), 1);
    },
  },
  {
    name: "save: the job strip shows the progress, and a cancel its cancelled state",
    async run({ openPage }) {
      const opened = await dialogWithACut(openPage);
      const { page } = opened;
      await save(opened);
      const [call] = await opened.callsOf("edit_export");
      assert.deepEqual(call.args.request, {
        path: FILM, kind: "video", ops: [{ type: "remove", from: 5, to: 10 }], audio: null, subs: null, addSubs: [],
        format: "same", rotate: 0, audioStream: null, splitAt: [], splitEvery: null, join: [], clip: null,
      });
      assert.equal(await stripText(page), "Saving the edited video – 0 %");
      await opened.deliver("player://edit", { state: "running", kind: "video", progress: 0.37 });
      await stripShows(page, "Saving the edited video – 37 %");
      await page.waitForFunction(() => Math.abs(document.querySelector(".job .fill").getBoundingClientRect().width / document.querySelector(".job .bar").getBoundingClientRect().width - 0.37) < 0.01);
      await shoot(page, "save-job-strip");

      await page.locator(".job .cancel").click();
      await opened.waitForCall("edit_cancel");
      await stripShows(page, "Cancelling…");
      assert.equal(await page.locator(".job .cancel").isDisabled(), true);
      // No second save until the cancelled job has ended.
      await page.getByRole("button", { name: SAVE_TIP }).click();
      assert.equal(await page.locator(".save-dialog .primary").getAttribute("aria-label"), "Another save is still running");
      assert.equal(await page.locator(".save-dialog .primary").isDisabled(), true);
      await page.keyboard.press("Escape");

      await opened.deliver("player://edit", { state: "cancelled", kind: "video", progress: 0 });
      await page.locator(".job").waitFor({ state: "detached" });
      assert.equal(squeeze(await page.locator(".toast .text").textContent()), "Saving cancelled. Nothing was changed.");
    },
  },
  {
    name: "save: a job whose progress can't be measured slides, and a failure shows the error",
    async run({ openPage }) {
      const opened = await dialogWithACut(openPage);
      const { page } = opened;
      await page.getByRole("tab", { name: "Split" }).click();
      await page.getByRole("spinbutton", { name: "Minutes per part" }).fill("0.5");
      await save(opened);
      assert.equal((await opened.callsOf("edit_export"))[0].args.request.splitEvery, 30);
      await opened.deliver("player://edit", { state: "running", kind: "split", progress: -1 });
      await stripShows(page, "Splitting the video…");
      assert.equal(await page.locator(".job .bar.busy .slide").count(), 1);
      await shoot(page, "save-job-strip-busy");

      await opened.deliver("player://edit", { state: "failed", kind: "split", progress: 0, error: "could not save a part: No space left on device" });
      await page.locator(".job").waitFor({ state: "detached" });
      const toast = page.locator(".toast.error");
      assert.equal(squeeze(await toast.textContent()), "could not save a part: No space left on device");
      await shoot(page, "save-failed");
    },
  },
  {
    name: "save: a done save shows its result with Show in folder and Play",
    async run({ openPage }) {
      const result = `${FOLDER}/film (edited).mkv`;
      const opened = await dialogWithACut(openPage, { reveal_file: { err: "That file isn't there any more." } });
      const { page } = opened;
      await save(opened);
      await opened.deliver("player://edit", { state: "running", kind: "video", progress: 0.9 });
      await opened.deliver("player://edit", { state: "done", kind: "video", progress: 1, result: { outputs: [result], notes: [] } });
      await page.locator(".job").waitFor({ state: "detached" });
      assert.equal(squeeze(await page.locator(".toast .text").textContent()), "Saved: film (edited).mkv.");
      assert.deepEqual(await page.locator(".toast button").allTextContents(), ["Show in folder", "Play"]);
      await shoot(page, "save-done");
      await page.locator(".toast button", { hasText: "Show in folder" }).click();
      await opened.waitForCall("reveal_file");
      assert.deepEqual((await opened.callsOf("reveal_file"))[0].args, { path: result });
      // The command's refusal is told, not swallowed.
      await page.waitForFunction(() => document.querySelector(".toast.error")?.textContent.includes("That file isn't there any more."));
    },
  },
  {
    name: "save: a done save's notice stays while its links are reached and while the pointer is in the dialog it lies in",
    async run({ openPage }) {
      const opened = await dialogWithACut(openPage);
      const { page } = opened;
      await save(opened);
      await opened.installClock();
      const done = { state: "done", kind: "video", progress: 1, result: { outputs: [`${FOLDER}/film (edited).mkv`], notes: [] } };
      const toast = page.locator(".toast");
      const play = page.locator(".toast button", { hasText: "Play" });
      // How the notice is held, and how that hold ends.
      const holds = [
        ["the focus on Play", () => play.focus(), () => play.blur()],
        ["the pointer over it", () => play.hover(), () => page.mouse.move(550, 300)],
      ];
      for (const [how, hold, release] of holds) {
        await opened.deliver("player://edit", done);
        await toast.waitFor();
        await hold();
        await opened.runFor(20_000);
        assert.equal(await toast.count(), 1, how);
        await release();
        await opened.runFor(14_900);
        assert.equal(await toast.count(), 1, `${how}: its time starts again`);
        await opened.runFor(200);
        await toast.waitFor({ state: "detached" });
      }
      // Opened again, the dialog shows the notice under its head; while the pointer is in the
      // dialog the notice stays, and the option under the pointer stays where it is.
      await opened.deliver("player://edit", done);
      await page.getByRole("button", { name: SAVE_TIP }).click();
      await toast.waitFor();
      const turn = page.getByRole("radio", { name: "90° right" });
      const before = await turn.boundingBox();
      await turn.hover();
      await opened.runFor(20_000);
      await turn.click();
      assert.equal(await turn.getAttribute("aria-checked"), "true");
      assert.equal(await toast.count(), 1);
      assert.deepEqual(await turn.boundingBox(), before);
      // The pointer leaves the dialog: the notice's time starts again.
      await page.mouse.move(5, 5);
      await opened.runFor(15_100);
      await toast.waitFor({ state: "detached" });
    },
  },
  {
    name: "save: a notice that comes while the dialog is open is drawn in it, over none of its controls",
    async run({ openPage }) {
      const opened = await dialogWithACut(openPage);
      const { page } = opened;
      const result = `${FOLDER}/a long walk along the beach at low tide with the whole family (GIF 00-00-12).gif`;
      await opened.deliver("player://edit", { state: "done", kind: "gif", progress: 1, result: { outputs: [result], notes: [] } });
      const toast = page.locator(".toast");
      await toast.waitFor();
      assert.ok((await toast.boundingBox()).height > 50, "the notice takes two lines");
      // Every control of the dialog shows at its middle, and the notice shows whole.
      const covered = await page.evaluate(() => {
        const box = document.querySelector("[role=dialog]");
        return [...box.querySelectorAll("header .close, [role=tab], footer button")]
          .filter((e) => {
            const r = e.getBoundingClientRect();
            const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
            return !(hit && (hit === e || e.contains(hit)));
          })
          .map((e) => e.textContent.trim() || e.getAttribute("aria-label"));
      });
      assert.deepEqual(covered, []);
      assert.deepEqual(await coveredPointsOf(page, ".toast"), []);
      await shoot(page, "save-notice-in-dialog");
      // The tabs at the dialog's right end take the mouse's clicks where they are drawn.
      for (const label of ["GIF", "Clip"]) {
        const tab = page.getByRole("tab", { name: label });
        const r = await tab.boundingBox();
        await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
        assert.equal(await tab.getAttribute("aria-selected"), "true", label);
      }
      // Its buttons are in the dialog's keyboard round.
      await page.locator(".toast button", { hasText: "Show in folder" }).focus();
      assert.equal(await page.evaluate(() => document.querySelector("[role=dialog]").contains(document.activeElement)), true);
    },
  },
];
