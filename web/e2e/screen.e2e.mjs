// End-to-end tests of the player screen in Chromium with the fake native side and, where time
// matters, a fake clock the test moves by hand. Screenshots of the screen's states go to
// e2e/output/, painted over a stand-in for the video.

import assert from "node:assert/strict";
import { join } from "node:path";
import { outputDir, snapshot, VIEWPORT } from "./harness.mjs";

const FILM = "/home/ann/Videos/Holiday 2024/film.mkv";
const NEXT = "/home/ann/Videos/Holiday 2024/film 2.mkv";

/** Engine properties of a file that is open (paused unless asked otherwise). */
function fileProps(extra = {}) {
  return {
    path: FILM,
    "idle-active": false,
    pause: true,
    duration: 200,
    "time-pos": 42,
    "track-list": [
      { id: 1, type: "video", codec: "h264" },
      { id: 1, type: "audio", lang: "eng", codec: "aac", "demux-channel-count": 2 },
    ],
    width: 1920,
    height: 1080,
    ...extra,
  };
}

function ready(path, resumedFrom = null, totalMs = 640) {
  return {
    path,
    resumedFrom,
    timing: { kind: "launch", totalMs, steps: [], alongside: [], debugBuild: false },
  };
}

/** A stand-in for the video under the transparent page, for screenshots only. */
async function paintVideo(page) {
  await page.evaluate(() => {
    document.documentElement.style.background =
      "linear-gradient(160deg, #35506e 0%, #7c8a5a 45%, #c9a26b 70%, #3b2f2a 100%)";
  });
}

async function shoot(page, name) {
  await paintVideo(page);
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

const seekArgs = (calls) => calls.filter((call) => call.args.args[0] === "seek");

export const tests = [
  {
    name: "player screen: the resume offer shows for 8 s and goes",
    async run({ openPage }) {
      const opened = await openPage({ answers: { get_snapshot: { ok: snapshot({ props: fileProps() }) } } }, { clock: true });
      const { page } = opened;
      await page.locator(".top .title").waitFor();
      assert.equal(await page.locator(".top .title").textContent(), "film.mkv");
      await opened.deliver("player://ready", ready(FILM, 125.4));
      const offer = page.locator(".resume");
      await offer.waitFor();
      assert.equal(await offer.locator("span").textContent(), "Continued from 2:05");
      await shoot(page, "player-paused-resume-offer");

      await opened.runFor(7900);
      assert.equal(await offer.count(), 1);
      await opened.runFor(200);
      await offer.waitFor({ state: "detached" });

      // A second offer, taken up: back to the beginning.
      await opened.deliver("player://ready", ready(FILM, 60));
      await offer.getByRole("button", { name: "Start from the beginning" }).click();
      await offer.waitFor({ state: "detached" });
      const [seek] = await opened.callsOf("mpv_command");
      assert.deepEqual(seek.args, { args: ["seek", "0", "absolute+exact"] });
    },
  },
  {
    name: "player screen: at the end the countdown runs 10 s, then opens the next video",
    async run({ openPage }) {
      const opened = await openPage(
        {
          answers: {
            get_snapshot: { ok: snapshot({ props: fileProps({ pause: false }), neighbors: { prev: null, next: NEXT } }) },
            refresh_neighbors: { ok: { prev: FILM, next: NEXT } },
          },
        },
        { clock: true },
      );
      const { page } = opened;
      await page.locator(".top").waitFor();
      await opened.deliver("player://prop", { name: "time-pos", value: 199.96 });
      await opened.deliver("player://prop", { name: "eof-reached", value: true });
      const card = page.locator(".up-next");
      await card.waitFor();
      assert.equal(await card.locator(".label").textContent(), "Up next in 10 s");
      // Set in capitals, the unit keeps its case.
      assert.equal(await card.locator(".label").innerText(), "UP NEXT IN 10 s");
      assert.equal(await card.locator(".name").textContent(), "film 2.mkv");
      await opened.runFor(3000);
      assert.equal(await card.locator(".label").textContent(), "Up next in 7 s");
      await page.mouse.move(550, 100);
      await shoot(page, "end-up-next");

      await opened.runFor(6000);
      assert.equal(await card.locator(".label").textContent(), "Up next in 1 s");
      assert.equal((await opened.callsOf("open_sibling")).length, 0);
      await opened.runFor(1000);
      await opened.waitForCall("open_sibling");
      const order = (await opened.calls()).map((call) => call.cmd).filter((cmd) => cmd === "refresh_neighbors" || cmd === "open_sibling");
      assert.deepEqual(order, ["refresh_neighbors", "open_sibling"]);
      assert.deepEqual((await opened.callsOf("open_sibling"))[0].args, { step: 1 });
      await card.waitFor({ state: "detached" });
      await page.locator(".spinner").waitFor();
    },
  },
  {
    name: "player screen: the resume offer stands at the top, clear of the bottom cue, under the slow-motion note",
    async run({ openPage }) {
      const props = fileProps({ "container-fps": 240, pause: false });
      const opened = await openPage({ answers: { get_snapshot: { ok: snapshot({ props }) } } }, { clock: true });
      const { page } = opened;
      await page.locator(".slow-note").waitFor();
      await opened.deliver("player://ready", ready(FILM, 125.4));
      const offer = page.locator(".resume");
      await offer.waitFor();
      // With the bars up and after they have gone.
      for (const bars of ["up", "gone"]) {
        if (bars === "gone") {
          await opened.runFor(3000);
          await page.locator(".bottom.hidden").waitFor();
        }
        const box = await offer.boundingBox();
        const note = await page.locator(".slow-note").boundingBox();
        assert.ok(box.y + box.height < VIEWPORT.height / 2, `bars ${bars}: the offer lies in the upper half`);
        assert.ok(box.y >= note.y + note.height, `bars ${bars}: the offer lies under the note`);
      }
    },
  },
  {
    name: "player screen: two videos and a subtitle dropped open the first and add the subtitle when it shows",
    async run({ openPage }) {
      const first = "/home/ann/Downloads/a.mkv";
      const opened = await openPage({
        answers: {
          get_snapshot: { ok: snapshot({ props: fileProps() }) },
          open_file: [{ ok: null }, { err: "That's a folder. Please choose a video file inside it." }],
        },
      });
      const { page } = opened;
      await page.locator(".top").waitFor();
      await opened.deliver("shell://drag-drop", { type: "enter", paths: [first] });
      await page.locator(".drop").waitFor();
      await shoot(page, "drop-target");

      await opened.deliver("shell://drag-drop", {
        type: "drop",
        paths: [first, "/home/ann/Downloads/b.mp4", "/home/ann/Downloads/a.en.srt"],
      });
      await page.locator(".drop").waitFor({ state: "detached" });
      await opened.waitForCall("open_file");
      assert.deepEqual((await opened.callsOf("open_file"))[0].args, { path: first });
      assert.equal(
        await page.locator(".toast .text").textContent(),
        "Opened the first video. Zuvan plays one video at a time: press N for the next one in its folder.",
      );
      assert.equal((await opened.callsOf("add_subtitle")).length, 0);

      await opened.deliver("player://prop", { name: "path", value: first });
      await opened.deliver("player://ready", ready(first));
      await opened.waitForCall("add_subtitle");
      assert.deepEqual((await opened.callsOf("add_subtitle"))[0].args, { path: "/home/ann/Downloads/a.en.srt" });
      await page.locator(".toast .text", { hasText: "Subtitle loaded: a.en.srt" }).waitFor();

      // A dropped video whose open is refused takes its subtitle file with it.
      await opened.deliver("shell://drag-drop", { type: "drop", paths: ["/home/ann/Downloads/c", "/home/ann/Downloads/c.srt"] });
      await page.locator(".toast.error").waitFor();
      await opened.deliver("player://ready", ready(first));
      // A subtitle file dropped alone on the playing video is added at once: once its call has
      // come, one for c.srt would have come before it.
      await opened.deliver("shell://drag-drop", { type: "drop", paths: ["/home/ann/Downloads/d.srt"] });
      await opened.waitForCall("add_subtitle", 2);
      assert.deepEqual(
        (await opened.callsOf("add_subtitle")).map((call) => call.args.path),
        ["/home/ann/Downloads/a.en.srt", "/home/ann/Downloads/d.srt"],
      );
    },
  },
  {
    name: "seek bar: a drag sends key-frame seeks at most every 60 ms, then one exact seek",
    async run({ openPage }) {
      const opened = await openPage(
        { answers: { get_snapshot: { ok: snapshot({ props: fileProps(), mini: true }) } } },
        { clock: true },
      );
      const { page } = opened;
      const bar = page.locator(".mini-seek .seek");
      await bar.waitFor();
      await shoot(page, "mini-overlay");
      const box = await bar.boundingBox();
      const y = box.y + box.height / 2;
      const at = (fraction) => box.x + box.width * fraction;

      await page.mouse.move(at(0.25), y);
      await page.mouse.down();
      // The pointer moves every 20 ms from 25 % to 75 % of the bar.
      for (let step = 1; step <= 10; step++) {
        await opened.runFor(20);
        await page.mouse.move(at(0.25 + step * 0.05), y);
      }
      await page.mouse.up();

      const seeks = seekArgs(await opened.callsOf("mpv_command"));
      const modes = seeks.map((call) => call.args.args[2]);
      assert.deepEqual(modes, ["absolute+keyframes", "absolute+keyframes", "absolute+keyframes", "absolute+exact"]);
      assert.equal(seeks[0].args.args[1], "50.000");
      assert.equal(seeks.at(-1).args.args[1], "150.000");
      const keyFrameTimes = seeks.slice(0, -1).map((call) => call.at);
      for (let i = 1; i < keyFrameTimes.length; i++) {
        assert.ok(keyFrameTimes[i] - keyFrameTimes[i - 1] > 60, `seeks ${keyFrameTimes.join(", ")} ms`);
      }
    },
  },
  {
    name: "keys and clicks: arrows skip, Space pauses, a click pauses after 250 ms, a double click goes full screen",
    async run({ openPage }) {
      const opened = await openPage({ answers: { get_snapshot: { ok: snapshot({ props: fileProps() }) } } }, { clock: true });
      const { page } = opened;
      await page.locator(".top").waitFor();
      await page.keyboard.press("ArrowRight");
      await page.keyboard.press("Shift+ArrowLeft");
      await page.keyboard.press("Space");
      await page.locator(".osd", { hasText: "Playing" }).waitFor();
      const commands = async () => (await opened.callsOf("mpv_command")).map((call) => call.args.args.join(" "));
      assert.deepEqual(await commands(), ["seek 5 relative+exact", "seek -30 relative+exact", "set pause no"]);

      await page.mouse.click(550, 300);
      await opened.runFor(249);
      assert.equal((await commands()).length, 3);
      await opened.runFor(1);
      assert.equal((await commands()).at(-1), "set pause yes");

      await page.mouse.dblclick(550, 300);
      await opened.runFor(500);
      await opened.waitForCall("shell:window_set_fullscreen");
      assert.equal((await commands()).length, 4, "a double click does not pause");
      assert.deepEqual((await opened.callsOf("shell:window_set_fullscreen"))[0].args, { fullscreen: true });
    },
  },
  {
    name: "screenshots: slow-motion note, message, toast, lock, error card, opening; titles as text",
    async run({ openPage }) {
      const opened = await openPage({
        answers: {
          get_snapshot: {
            ok: snapshot({
              props: fileProps({ "container-fps": 240, "media-title": "<i>Beach</i> day" }),
              lastReady: ready(FILM, null, 1840),
            }),
          },
          "shell:dialog_open": { ok: "/home/ann/Videos/next.mkv" },
          open_file: { hold: true },
        },
      });
      const { page } = opened;
      await page.locator(".slow-note").waitFor();
      assert.equal(await page.locator(".top .title").textContent(), "<i>Beach</i> day");
      assert.equal(await page.locator(".top .title i").count(), 0);
      const [title] = (await opened.callsOf("shell:window_set_title")).slice(-1);
      assert.equal(title.args.title, "<i>Beach</i> day \u2013 Zuvan");
      await opened.deliver("player://notice", "Sound is back on USB headset.");
      await page.locator(".toast").waitFor();
      await page.keyboard.press("ArrowUp");
      await page.locator(".osd").waitFor();
      await shoot(page, "player-slow-note-osd-toast");

      await page.keyboard.press("l");
      await page.locator(".unlock").waitFor();
      await shoot(page, "locked-unlock");
      await page.keyboard.press("l");

      await opened.deliver("player://error", {
        path: "/home/ann/Videos/broken.mkv",
        message: "This file's format isn't recognised. It may be damaged, or it may not be a video file.",
        detail: "unrecognized file format",
      });
      await page.locator(".error-card").waitFor();
      await shoot(page, "error-card");
      await page.getByRole("button", { name: "Close" }).click();
      await page.locator(".error-card").waitFor({ state: "detached" });

      // Another file, chosen with Ctrl+O, is opening: the spinner turns up after 0.3 s.
      await page.keyboard.press("Control+o");
      await opened.waitForCall("open_file");
      await page.locator(".spinner").waitFor();
      await page.waitForTimeout(400);
      await shoot(page, "opening");
    },
  },
];
