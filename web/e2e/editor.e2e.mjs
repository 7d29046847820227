// End-to-end tests of edit mode in Chromium with the fake native side: entering it with the
// bar's button, marking with the keys, removing and muting, the drawn stretches and the new
// length, dragging a mark and seeking with the pointer, and the preview's skip while playing.
// The edit bar is photographed to e2e/output/, over a stand-in for the video.

import assert from "node:assert/strict";
import { join } from "node:path";
import { outputDir, snapshot } from "./harness.mjs";

const FILM = "/home/ann/Videos/Holiday 2024/film.mkv";

function fileProps(extra = {}) {
  return {
    path: FILM,
    "idle-active": false,
    pause: true,
    duration: 60,
    "time-pos": 2,
    "track-list": [
      { id: 1, type: "video", codec: "h264" },
      { id: 1, type: "audio", lang: "eng", codec: "aac", "demux-channel-count": 2 },
    ],
    width: 1920,
    height: 1080,
    ...extra,
  };
}

const INFO = {
  path: FILM,
  format: "matroska,webm",
  start: 0,
  duration: 60,
  streams: [
    { index: 0, kind: "video", codec: "h264", lang: null, title: null, channels: null, sampleRate: null, width: 1920,
      height: 1080, bitRate: null, hasBFrames: true, attachedPic: false, rotationCw: 0 },
    { index: 1, kind: "audio", codec: "aac", lang: "eng", title: null, channels: 2, sampleRate: 48000, width: null,
      height: null, bitRate: 128000, hasBFrames: false, attachedPic: false, rotationCw: 0 },
  ],
  raw: false,
};

/** The native plan of removing 5 s to 10 s: the later part starts at the key frame at 12 s. */
const PLAN = {
  segments: [{ start: 0, end: 5, wanted: 0 }, { start: 12, end: 60, wanted: 10 }],
  mutes: [],
  duration: 60,
  outputDuration: 53,
  whole: false,
};

async function openFile(openPage, answers = {}) {
  const opened = await openPage({
    answers: {
      get_snapshot: { ok: snapshot({ props: fileProps() }) },
      edit_info: { ok: INFO },
      edit_plan: { ok: PLAN },
      ...answers,
    },
  });
  opened.page.setDefaultTimeout(5000);
  await opened.page.locator(".controls").waitFor();
  return opened;
}

async function shoot(page, name) {
  await page.evaluate(() => {
    document.documentElement.style.background =
      "linear-gradient(160deg, #35506e 0%, #7c8a5a 45%, #c9a26b 70%, #3b2f2a 100%)";
  });
  await page.mouse.move(550, 200);
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

/** Puts the player at a position and presses a key, as the user marking a part does. */
async function markAt(opened, seconds, key) {
  await opened.deliver("player://prop", { name: "time-pos", value: seconds });
  await opened.page.keyboard.press(key);
}

/** Opens the file, enters edit mode with its key and marks from..to. */
async function markedInEditMode(openPage, from, to) {
  const opened = await openFile(openPage);
  await opened.page.keyboard.press("e");
  await opened.page.locator(".edit-bar").waitFor();
  await markAt(opened, from, "i");
  await markAt(opened, to, "o");
  return opened;
}

const statusText = async (page) => (await page.locator(".edit-bar .status").textContent()).replace(/\s+/g, " ").trim();

export const tests = [
  {
    name: "editor: mark with the keys, remove, and see the removed stretch and the plan's length",
    async run({ openPage }) {
      const opened = await openFile(openPage);
      const { page } = opened;
      await page.getByRole("button", { name: "Edit: trim, cut out parts, mute, GIF, clip, split, join (E)" }).click();
      await page.locator(".edit-bar").waitFor();
      assert.equal(await page.locator(".controls").count(), 0);
      await opened.waitForCall("edit_info");
      assert.deepEqual((await opened.callsOf("edit_preview"))[0].args, { on: true });
      assert.match(await statusText(page), /^Mark a part: press I at its start and O at its end/);

      await markAt(opened, 5, "i");
      await markAt(opened, 10, "o");
      assert.equal(await page.locator(".marked-part").textContent().then((t) => t.replace(/\s+/g, " ").trim()),
        "0:05.0 \u2013 0:10.0 (5.0 s)");
      assert.equal(await page.locator(".timeline .handle").count(), 2);
      await shoot(page, "editor-marked");

      await page.keyboard.press("Delete");
      // The page's own cut shows at once; the native plan follows.
      await opened.waitForCall("edit_plan");
      const [plan] = await opened.callsOf("edit_plan");
      assert.deepEqual(plan.args, { path: FILM, ops: [{ type: "remove", from: 5, to: 10 }], soundOnly: false });
      await page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("0:53.0"));
      assert.equal(await statusText(page), "Result: 0:53.0 long, 0:07.0 removed.");
      const bands = await page.locator(".timeline .band.removed").evaluateAll((list) =>
        list.map((band) => [parseFloat(band.style.left).toFixed(2), parseFloat(band.style.width).toFixed(2)]),
      );
      assert.deepEqual(bands, [["8.33", "11.67"]]);
      assert.equal(await page.locator(".timeline .handle").count(), 0);
      assert.equal(await page.locator(".changes .count").textContent(), "1");

      // A muted stretch, drawn under the removed ones; the mute needs no new plan.
      await markAt(opened, 30, "i");
      await markAt(opened, 40, "o");
      await page.getByRole("button", { name: "Silence the sound in the marked part (the picture stays)" }).click();
      await page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("muted"));
      await opened.waitForCall("edit_plan", 2);
      await page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("0:53.0"));
      assert.equal(await statusText(page), "Result: 0:53.0 long, 0:07.0 removed, 1 muted part.");
      assert.equal(await page.locator(".timeline .band.muted").count(), 1);
      await shoot(page, "editor-removed-and-muted");

      // The Changes menu lists both, and Undo takes the mute back.
      await page.getByRole("button", { name: "Your changes, and preview options" }).click();
      const rows = await page.locator(".menu .op .label").allTextContents();
      assert.deepEqual(rows.map((row) => row.replace(/\s+/g, " ")), ["Removed 0:05.0 \u2013 0:10.0", "Muted 0:30.0 \u2013 0:40.0"]);
      await shoot(page, "editor-changes-menu");
      await page.keyboard.press("Control+z");
      await page.waitForFunction(() => document.querySelectorAll(".menu .op").length === 1);

      // Done leaves edit mode and brings the controls bar back.
      await page.getByRole("button", { name: "Leave edit mode (your marks stay until you open another video) (E)" }).click();
      await page.locator(".controls").waitFor();
      assert.deepEqual((await opened.callsOf("edit_preview")).map((call) => call.args.on), [true, false]);
    },
  },
  {
    name: "editor: the pointer drags a mark by its handle and seeks by the bar",
    async run({ openPage }) {
      const opened = await markedInEditMode(openPage, 10, 20);
      const { page } = opened;
      const bar = await page.locator(".timeline").boundingBox();
      const timeAt = (x) => ((x - bar.x) / bar.width) * 60;
      const seeks = async () =>
        (await opened.callsOf("mpv_command")).map((call) => call.args.args).filter((args) => args[0] === "seek");

      // The end handle stands over the marked part's box; the press takes it, not the bar.
      const handle = await page.locator(".timeline .handle.out").boundingBox();
      const from = handle.x + handle.width / 2;
      const y = handle.y + handle.height / 2;
      await page.mouse.move(from, y);
      await page.mouse.down();
      await page.mouse.move(from + 60, y, { steps: 4 });
      // The pointer leaves the bar upwards: the capture keeps the drag going.
      await page.mouse.move(from + 100, y - 80, { steps: 4 });
      await page.mouse.up();
      await page.waitForFunction(() => document.querySelector(".edit-bar .marked-part")?.textContent.includes("0:25."));
      const end = await page.evaluate(() => document.querySelector(".edit-bar .marked-part").textContent);
      const shown = /\u2013 0:(\d\d\.\d)/.exec(end);
      assert.ok(shown, end);
      assert.ok(Math.abs(Number(shown[1]) - timeAt(from + 100)) <= 0.1, `${end} is not near ${timeAt(from + 100)}`);
      const dragged = await seeks();
      assert.ok(dragged.length >= 2, JSON.stringify(dragged));
      assert.deepEqual(dragged.slice(0, -1).map((args) => args[2]), dragged.slice(0, -1).map(() => "absolute+keyframes"));
      assert.equal(dragged.at(-1)[2], "absolute+exact");
      assert.ok(Math.abs(Number(dragged.at(-1)[1]) - timeAt(from + 100)) < 0.01, dragged.at(-1)[1]);

      // A click on the bar away from the marks seeks there exactly.
      const before = (await opened.callsOf("mpv_command")).length;
      await page.mouse.click(bar.x + bar.width * 0.75, bar.y + bar.height / 2);
      await opened.waitForCall("mpv_command", before + 2);
      const clicked = (await seeks()).at(-1);
      assert.equal(clicked[2], "absolute+exact");
      assert.ok(Math.abs(Number(clicked[1]) - 45) < 0.1, clicked[1]);
      assert.match(await page.locator(".edit-bar .marked-part").textContent(), /^0:10\.0/);
    },
  },
  {
    name: "editor: with the preview on, playing into a removed stretch sends the skip to its end",
    async run({ openPage }) {
      const opened = await markedInEditMode(openPage, 5, 10);
      const { page } = opened;
      await page.keyboard.press("Delete");
      await page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("0:53.0"));

      // The preview is switched off and on again in the Changes menu.
      await page.getByRole("button", { name: "Your changes, and preview options" }).click();
      const preview = page.getByRole("checkbox", { name: /Preview while playing/ });
      assert.equal(await preview.isChecked(), true);
      await preview.uncheck();
      await opened.deliver("player://prop", { name: "pause", value: false });
      await opened.deliver("player://prop", { name: "time-pos", value: 4.99 });
      await opened.deliver("player://prop", { name: "time-pos", value: 6 });
      // The read-out and the preview follow the position in the same update: once it shows
      // 0:06.0, the preview has seen the position inside the removed stretch.
      await page.waitForFunction(() => document.querySelector(".edit-bar .time")?.textContent.trim().startsWith("0:06.0"));
      const seeks = async () => (await opened.callsOf("mpv_command")).filter((call) => call.args.args[0] === "seek");
      assert.deepEqual(await seeks(), []);

      await preview.check();
      // The plan's cut lies on the key frame at 12 s: the preview skips to there.
      await opened.deliver("player://prop", { name: "time-pos", value: 7 });
      await opened.waitForCall("mpv_command");
      assert.deepEqual((await seeks()).map((call) => call.args.args), [["seek", "12.000", "absolute+exact"]]);
    },
  },
];
