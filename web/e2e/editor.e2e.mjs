// End-to-end tests of edit mode in Chromium with the fake native side: entering it with the
// bar's button, marking with the keys, removing and muting, the drawn stretches and the new
// length, dragging a mark and seeking with the pointer, and the removed stretches that the
// preview has the native side play past.
// The edit bar is photographed to e2e/output/, over a stand-in for the video.

import assert from "node:assert/strict";
import { FILM, markAt, markedInEditMode, openFile, shoot } from "./editor-file.mjs";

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
    name: "editor: with the preview on, the native side is given the removed stretches to play past",
    async run({ openPage }) {
      const opened = await markedInEditMode(openPage, 5, 10);
      const { page } = opened;
      // Waits until the last stretches given are `parts`, and checks their file.
      const skipsAre = async (parts) => {
        await page.waitForFunction((want) => {
          const calls = window.__fake.calls.filter((call) => call.cmd === "edit_preview_skips");
          return JSON.stringify(calls.at(-1)?.args.parts) === JSON.stringify(want);
        }, parts);
        assert.equal((await opened.callsOf("edit_preview_skips")).at(-1).args.path, FILM);
      };
      await page.keyboard.press("Delete");
      await page.waitForFunction(() => document.querySelector(".edit-bar .status")?.textContent.includes("0:53.0"));
      // The plan's cut lies on the key frame at 12 s: the preview plays past 5 s to 12 s.
      await skipsAre([[5, 12]]);

      // The preview is switched off and on again in the Changes menu.
      await page.getByRole("button", { name: "Your changes, and preview options" }).click();
      const preview = page.getByRole("checkbox", { name: /Preview while playing/ });
      assert.equal(await preview.isChecked(), true);
      await preview.uncheck();
      await skipsAre([]);
      await preview.check();
      await skipsAre([[5, 12]]);
      // The page seeks nothing itself.
      await opened.deliver("player://prop", { name: "pause", value: false });
      await opened.deliver("player://prop", { name: "time-pos", value: 6 });
      await page.waitForFunction(() => document.querySelector(".edit-bar .time")?.textContent.trim().startsWith("0:06.0"));
      const seeks = (await opened.callsOf("mpv_command")).filter((call) => call.args.args[0] === "seek");
      assert.deepEqual(seeks, []);
    },
  },
];
