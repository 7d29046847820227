// End-to-end tests of the controls bar and its six menus in Chromium with the fake native
// side: what each button and menu row sends, the read-outs, the width breakpoints. Each menu
// is photographed open to e2e/output/, over a stand-in for the video.

import assert from "node:assert/strict";
import { join } from "node:path";
import { outputDir, snapshot, STEP_TIMEOUT_MS, VIEWPORT } from "./harness.mjs";

const FILM = "/home/ann/Videos/Holiday 2024/film.mkv";
const NEXT = "/home/ann/Videos/Holiday 2024/film 2.mkv";
const TIMES = "\u00d7";
const MINUS = "\u2212";

const TRACKS = [
  { id: 1, type: "video", codec: "h264" },
  { id: 1, type: "audio", lang: "eng", codec: "aac", "demux-channel-count": 6 },
  { id: 2, type: "audio", lang: "fra", title: "Commentary", codec: "ac3", "demux-channel-count": 2 },
  { id: 1, type: "sub", lang: "eng", codec: "subrip" },
  { id: 2, type: "sub", lang: "fra", codec: "ass" },
];
const CHAPTERS = [
  { time: 0, title: "Opening" },
  { time: 50, title: "<b>Middle</b> part" },
  { time: 150, title: "" },
];
const DEVICES = {
  devices: [
    { name: "pulse/speakers", description: "Built-in speakers" },
    { name: "pulse/usb", description: "USB headset" },
    { name: "pulse/hdmi", description: "" },
  ],
  current: "auto",
  chosen: null,
};

/** Engine properties of an open, paused file with two audio and two subtitle tracks and chapters. */
function fileProps(extra = {}) {
  return {
    path: FILM,
    "idle-active": false,
    pause: true,
    duration: 200,
    "time-pos": 42,
    "track-list": TRACKS,
    aid: "1",
    sid: "1",
    "chapter-list": CHAPTERS,
    chapter: 0,
    width: 1920,
    height: 1080,
    ...extra,
  };
}

async function openFile(openPage, { props = {}, answers = {}, settings, neighbors, clock = false } = {}) {
  const shot = snapshot({ props: fileProps(props), neighbors: neighbors ?? { prev: null, next: NEXT } });
  if (settings) shot.settings = { ...shot.settings, ...settings };
  const opened = await openPage(
    { answers: { get_snapshot: { ok: shot }, audio_devices: { ok: DEVICES }, ...answers } },
    { clock },
  );
  opened.page.setDefaultTimeout(STEP_TIMEOUT_MS);
  await opened.page.locator(".controls").waitFor();
  return opened;
}

/** Every engine command sent so far, each as its arguments joined by blanks. */
async function commands(opened) {
  return (await opened.callsOf("mpv_command")).map((call) => call.args.args.join(" "));
}

/**
 * The engine commands sent after the first `before`, once `count` of them have come and the
 * page has run all it had queued, in which others that should not come would have been sent.
 */
async function sentAfter(opened, before, count) {
  if (count > 0) await opened.waitForCall("mpv_command", before + count);
  await opened.settled();
  return (await commands(opened)).slice(before);
}

const Toggles = {
  subs: "Subtitles (C)",
  audio: "Audio (A)",
  speed: "Playback speed ([ / ])",
  picture: "Picture: brightness, contrast, deinterlacing",
  more: "More: screenshot, editing tools, file info, shortcuts, settings",
  chapters: "Chapters (Page Down / Page Up)",
};

const button = (page, name) => page.getByRole("button", { name, exact: true });
/** The menu row whose own label reads exactly text. */
const row = (page, text) => page.locator(".menu .item").filter({ has: page.getByText(text, { exact: true }) });

const MenuLabels = { subs: "Subtitles", audio: "Audio", speed: "Speed", picture: "Picture", more: "More", chapters: "Chapters" };

async function openMenu(page, name) {
  await button(page, Toggles[name]).click();
  await page.locator(`.menu[aria-label="${MenuLabels[name]}"]`).waitFor();
}

/** The middle of a locator's box, for the mouse. */
async function middleOf(locator) {
  const box = await locator.boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function shoot(page, name) {
  await page.evaluate(() => {
    document.documentElement.style.background =
      "linear-gradient(160deg, #35506e 0%, #7c8a5a 45%, #c9a26b 70%, #3b2f2a 100%)";
  });
  await page.mouse.move(VIEWPORT.width / 2, 200);
  // The menu has faded in.
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

/**
 * Runs menu steps in one page: each opens its menu when it is closed, clicks, and checks the
 * engine commands it sent, the other calls it made, and whether the menu stayed open.
 */
async function runSteps(opened, steps) {
  const { page } = opened;
  for (const step of steps) {
    const label = `${step.menu}: ${step.click}`;
    if ((await page.locator(`.menu[aria-label="${MenuLabels[step.menu]}"]`).count()) === 0) await openMenu(page, step.menu);
    const before = (await commands(opened)).length;
    const [callName, callArgs] = step.call ?? [];
    const callsBefore = callName ? (await opened.callsOf(callName)).length : 0;
    const target = step.byLabel ? page.locator(".menu").getByLabel(step.click, { exact: true }) : row(page, step.click);
    await target.click();
    if (callName) {
      await opened.waitForCall(callName, callsBefore + 1);
      const made = (await opened.callsOf(callName)).slice(callsBefore);
      assert.equal(made.length, 1, label);
      if (callArgs !== undefined) assert.deepEqual(made[0].args, callArgs, label);
    }
    assert.deepEqual(await sentAfter(opened, before, step.sends?.length ?? 0), step.sends ?? [], label);
    assert.equal(await page.locator(".menu").count(), step.staysOpen ? 1 : 0, `${label}: menu open`);
    if (step.value) assert.equal(await step.value.locator.textContent(), step.value.text, `${label}: value`);
  }
}

export const tests = [
  {
    name: "controls: every subtitles and audio menu row sends its command",
    async run({ openPage }) {
      const opened = await openFile(openPage, {
        answers: {
          set_audio_device: { ok: { ...DEVICES, chosen: "pulse/usb", current: "pulse/usb" } },
          set_night_mode: { ok: { ...snapshot().settings, nightMode: true } },
        },
      });
      const { page } = opened;
      await openMenu(page, "subs");
      assert.deepEqual(await page.locator(".menu .item .label").allTextContents(), [
        "Off",
        "English \u00b7 SRT",
        "French \u00b7 ASS",
        "Load subtitle file\u2026",
        "Subtitle style\u2026",
      ]);
      assert.equal(await page.locator(".menu .item.sel .label").textContent(), "English \u00b7 SRT");
      assert.equal(await page.locator(".menu .hint", { hasText: "No subtitles" }).count(), 0);
      await shoot(page, "menu-subtitles");
      const adjusterValue = (name) => page.locator(".menu .adjust", { hasText: name }).locator(".value");

      await runSteps(opened, [
        { menu: "subs", click: "French \u00b7 ASS", sends: ["set sid 2"] },
        { menu: "subs", click: "Off", sends: ["set sid no"] },
        { menu: "subs", click: "Load subtitle file\u2026", staysOpen: true, call: ["shell:dialog_open"] },
        { menu: "subs", byLabel: true, click: "Show subtitles earlier (Z)", sends: ["set sub-delay -0.1"], staysOpen: true, value: { locator: adjusterValue("Timing"), text: `${MINUS}0.1 s` } },
        { menu: "subs", byLabel: true, click: "Reset subtitle timing", sends: ["set sub-delay 0"], staysOpen: true, value: { locator: adjusterValue("Timing"), text: "0.0 s" } },
        { menu: "subs", byLabel: true, click: "Show subtitles later (X)", sends: ["set sub-delay 0.1"], staysOpen: true },
        { menu: "subs", byLabel: true, click: "Show subtitles earlier (Z)", sends: ["set sub-delay 0"], staysOpen: true },
        { menu: "subs", byLabel: true, click: "Bigger subtitles", sends: ["set sub-scale 1.1"], staysOpen: true, value: { locator: adjusterValue("Size"), text: "110 %" } },
        { menu: "subs", byLabel: true, click: "Smaller subtitles", sends: ["set sub-scale 1"], staysOpen: true },
        { menu: "subs", byLabel: true, click: "Move subtitles up", sends: ["set sub-pos 95"], staysOpen: true, value: { locator: adjusterValue("Position"), text: "5 up" } },
        { menu: "subs", byLabel: true, click: "Move subtitles down", sends: ["set sub-pos 100"], staysOpen: true, value: { locator: adjusterValue("Position"), text: "Bottom" } },
        { menu: "audio", click: "French \u2013 Commentary \u00b7 AC-3 \u00b7 stereo", sends: ["set aid 2"] },
        { menu: "audio", byLabel: true, click: "Sound later (Shift + X)", sends: ["set audio-delay 0.1"], staysOpen: true, value: { locator: adjusterValue("Sound timing"), text: "+0.1 s" } },
        { menu: "audio", byLabel: true, click: "Sound earlier (Shift + Z)", sends: ["set audio-delay 0"], staysOpen: true },
        { menu: "audio", click: "USB headset", call: ["set_audio_device", { name: "pulse/usb" }] },
        { menu: "audio", click: "pulse/hdmi", call: ["set_audio_device", { name: "pulse/hdmi" }] },
        { menu: "audio", click: `Automatic (system default)`, call: ["set_audio_device", { name: "auto" }] },
      ]);
      // The subtitle-position button "down" and the resets are off where they can do nothing.
      await openMenu(page, "subs");
      for (const name of ["Move subtitles down", "Reset subtitle position", "Reset subtitle timing", "Reset subtitle size"]) {
        assert.equal(await button(page.locator(".menu"), name).isDisabled(), true, name);
      }
      await page.keyboard.press("Escape");
      await page.locator(".menu").waitFor({ state: "detached" });

      // Night mode: the switch stays in the menu and shows what the native side stored.
      await openMenu(page, "audio");
      const night = page.getByRole("checkbox", { name: "Night mode (D)" });
      await night.check();
      await opened.waitForCall("set_night_mode");
      assert.deepEqual((await opened.callsOf("set_night_mode"))[0].args, { on: true });
      assert.equal(await page.locator(".menu").count(), 1);
      // The style row closes the menu for the subtitle-style panel.
      await runSteps(opened, [{ menu: "subs", click: "Subtitle style\u2026" }]);
      assert.deepEqual(opened.consoleErrors, []);
    },
  },
  {
    name: "controls: speed, picture, more and chapters menu rows send their commands",
    async run({ openPage }) {
      const opened = await openFile(openPage, {
        answers: { screenshot: { err: "Screenshots aren't available in this version of Zuvan." } },
      });
      const { page } = opened;
      const level = (name) => page.locator(".menu .slider-row", { hasText: name }).locator(".value");
      await runSteps(opened, [
        { menu: "speed", click: `1.5${TIMES}`, sends: ["set speed 1.5"] },
        { menu: "speed", click: "Normal", sends: ["set speed 1"] },
        { menu: "speed", click: `0.25${TIMES}`, sends: ["set speed 0.25"] },
        { menu: "picture", byLabel: true, click: "Always smooth out interlaced lines", sends: ["set deinterlace yes"], staysOpen: true },
        { menu: "picture", click: "Reset picture", sends: ["set brightness 0", "set contrast 0", "set deinterlace auto"], staysOpen: true },
        { menu: "chapters", click: "<b>Middle</b> part", sends: ["set chapter 1"] },
        { menu: "chapters", click: "Chapter 3", sends: ["set chapter 2"] },
        { menu: "more", click: "Edit video" },
      ]);
      // The editor's rows enter edit mode, whose bar takes the controls bar's place; E leaves it.
      await page.locator(".edit-bar").waitFor();
      await page.keyboard.press("e");
      // A save row opens the save dialog on its tab; Escape closes it, then E leaves edit mode.
      await runSteps(opened, [{ menu: "more", click: "Save sound only\u2026" }]);
      await page.locator("[role=dialog] h2", { hasText: "Save sound only" }).waitFor();
      await page.keyboard.press("Escape");
      await page.locator(".save-dialog").waitFor({ state: "detached" });
      await page.keyboard.press("e");
      await runSteps(opened, [{ menu: "more", click: "File info" }]);
      await page.getByRole("dialog", { name: "File info and open speed" }).waitFor();
      await page.keyboard.press("Escape");

      // The picture sliders: every input sends the level, a double click puts it back, and none
      // shows an on-screen message. The message that leaving edit mode showed goes first: on a
      // quick machine it is still up when the sliders move.
      await page.locator(".osd").waitFor({ state: "detached" });
      await openMenu(page, "picture");
      const brightness = page.getByRole("slider", { name: "Brightness" });
      const before = (await commands(opened)).length;
      await brightness.evaluate((slider) => {
        for (const value of ["10", "25"]) {
          slider.value = value;
          slider.dispatchEvent(new Event("input", { bubbles: true }));
        }
      });
      assert.equal(await level("Brightness").textContent(), "+25");
      await page.getByRole("slider", { name: "Contrast" }).evaluate((slider) => {
        slider.value = "-30";
        slider.dispatchEvent(new Event("input", { bubbles: true }));
      });
      assert.equal(await level("Contrast").textContent(), "-30");
      await shoot(page, "menu-picture-changed");
      assert.deepEqual((await commands(opened)).slice(before), ["set brightness 10", "set brightness 25", "set contrast -30"]);
      await brightness.dblclick({ position: { x: 5, y: 2 } });
      assert.equal((await commands(opened)).at(-1), "set brightness 0");
      assert.equal(await level("Brightness").textContent(), "0");
      assert.deepEqual(await page.locator(".osd").allTextContents(), [], "the sliders show no on-screen message");
      await page.keyboard.press("Escape");

      // A command the native side refuses shows as an error toast.
      await runSteps(opened, [{ menu: "more", click: "Screenshot", call: ["screenshot", { withSubtitles: true }] }]);
      await page.locator(".toast.error", { hasText: "Screenshots aren't available in this version of Zuvan." }).waitFor();

      await openMenu(page, "chapters");
      assert.deepEqual(await page.locator(".menu .item .ctime").allTextContents(), ["0:00", "0:50", "2:30"]);
      assert.equal(await page.locator(".menu .item.sel .label").textContent(), "Chapter 3");
      assert.equal(await page.locator(".menu .item b").count(), 0, "chapter titles are text");
      await shoot(page, "menu-chapters");
      await page.keyboard.press("Escape");
      await openMenu(page, "more");
      assert.equal(await row(page, "Lock controls").isVisible(), false);
      await shoot(page, "menu-more");
    },
  },
  {
    name: "controls: a speed that is not in the list gets an extra row that cannot be clicked",
    async run({ openPage }) {
      const opened = await openFile(openPage, { props: { speed: 2.25 } });
      const { page } = opened;
      const pill = button(page, Toggles.speed);
      assert.equal((await pill.textContent()).trim(), `2.25${TIMES}`);
      assert.match(await pill.getAttribute("class"), /\bchanged\b/);
      await openMenu(page, "speed");
      assert.deepEqual(await page.locator(".menu button.item .label").allTextContents(), [
        `0.25${TIMES}`, `0.5${TIMES}`, `0.75${TIMES}`, "Normal", `1.25${TIMES}`, `1.5${TIMES}`, `1.75${TIMES}`, `2${TIMES}`,
      ]);
      assert.equal(await page.locator(".menu button.item.sel").count(), 0);
      const extra = page.locator(".menu .item.sel");
      assert.equal(await extra.evaluate((element) => element.tagName), "DIV");
      assert.equal((await extra.textContent()).trim(), `2.25${TIMES}`);
      assert.equal(await extra.locator("svg").count(), 1, "the extra row has the check");
      await shoot(page, "menu-speed-unlisted");
      await extra.click();
      assert.deepEqual(await commands(opened), []);
      assert.equal(await page.locator(".menu").count(), 1);

      // Back at a listed speed the extra row goes and the pill is plain.
      await opened.deliver("player://prop", { name: "speed", value: 1 });
      await page.locator(".menu div.item").waitFor({ state: "detached" });
      assert.equal(await page.locator(".menu .item.sel .label").textContent(), "Normal");
      assert.doesNotMatch(await pill.getAttribute("class"), /\bchanged\b/);
      assert.equal((await pill.textContent()).trim(), `1${TIMES}`);
    },
  },
  {
    name: "controls: opening the audio menu asks for the outputs; badges; a missing output; night mode refused",
    async run({ openPage }) {
      const opened = await openFile(openPage, {
        settings: { audioDevice: "pulse/usb" },
        answers: {
          audio_devices: [
            { ok: DEVICES },
            { ok: { ...DEVICES, devices: DEVICES.devices.filter((device) => device.name !== "pulse/usb"), chosen: "pulse/usb" } },
            { ok: { ...DEVICES, chosen: "pulse/usb", current: "pulse/usb" } },
          ],
          set_night_mode: { err: "the playback engine isn't running" },
        },
      });
      const { page } = opened;
      assert.equal((await opened.callsOf("audio_devices")).length, 0);
      const audio = button(page, Toggles.audio);
      assert.equal((await audio.locator(".count").textContent()).trim(), "2");
      await openMenu(page, "audio");
      await opened.waitForCall("audio_devices", 1);
      await button(page, Toggles.audio).click();
      await page.locator(".menu").waitFor({ state: "detached" });
      await openMenu(page, "speed");
      await button(page, Toggles.audio).click();
      await opened.waitForCall("audio_devices", 2);
      assert.equal((await opened.callsOf("audio_devices")).length, 2);

      // The saved output has gone: nothing is chosen and the hint says so.
      await page.locator(".menu .hint", { hasText: "Your chosen output isn't connected" }).waitFor();
      const outputs = page.getByRole("radiogroup", { name: "Sound output" });
      assert.deepEqual(await outputs.locator(".item.sel").count(), 0);
      assert.deepEqual(await outputs.locator('[aria-checked="true"]').count(), 0);
      assert.equal(
        await page.locator(".menu .hint", { hasText: "isn't connected" }).textContent(),
        "Your chosen output isn't connected, so sound plays through the system default. It switches back when it's connected again.",
      );
      await shoot(page, "menu-audio-output-missing");

      // A night-mode switch the native side refuses leaves the box off and says why.
      const night = page.getByRole("checkbox", { name: "Night mode (D)" });
      await night.click();
      await page.locator(".toast.error", { hasText: "the playback engine isn't running" }).waitFor();
      assert.equal(await night.isChecked(), false);

      // Back again: the next opening lists it, chosen.
      await page.keyboard.press("Escape");
      await openMenu(page, "audio");
      await opened.waitForCall("audio_devices", 3);
      await page.locator(".menu .hint", { hasText: "Only connected outputs are listed." }).waitFor();
      assert.equal(await outputs.locator(".item.sel .label").textContent(), "USB headset");
      await page.keyboard.press("Escape");
      // One audio track: no count, no hint about the A key.
      await opened.deliver("player://prop", { name: "track-list", value: TRACKS.filter((track) => !(track.type === "audio" && track.id === 2)) });
      await audio.locator(".count").waitFor({ state: "detached" });
      await openMenu(page, "audio");
      assert.equal(await page.locator(".menu .hint", { hasText: "to switch tracks" }).count(), 0);
    },
  },
  {
    name: "controls: night mode shows the moon on the audio button",
    async run({ openPage }) {
      const opened = await openFile(openPage, { settings: { nightMode: true } });
      const { page } = opened;
      const audio = button(page, "Audio (night mode is on) (A)");
      await audio.waitFor();
      assert.equal(await audio.locator(".badge-icon").count(), 1);
      assert.equal(await audio.locator(".count").count(), 0);
      await audio.click();
      assert.equal(await page.getByRole("checkbox", { name: "Night mode (D)" }).isChecked(), true);
      await shoot(page, "menu-audio");
    },
  },
  {
    name: "controls: the time read-out with hours, the time left, and without a length",
    async run({ openPage }) {
      const opened = await openFile(openPage, {
        props: { duration: 3723, "time-pos": 5, "chapter-list": [{ time: 0, title: "Intro" }, { time: 3700, title: "Credits" }], chapter: -1 },
      });
      const { page } = opened;
      const time = page.locator(".controls .time");
      const text = async () => (await time.textContent()).replace(/\s+/g, " ").trim();
      assert.equal(await text(), "0:00:05 / 1:02:03");
      assert.equal(await time.getAttribute("aria-label"), "Show time left");
      // Before the first chapter the button names the first one, and no row is chosen.
      assert.equal((await page.locator(".controls .chapter").textContent()).trim(), "Intro");
      await openMenu(page, "chapters");
      assert.deepEqual(await page.locator(".menu .item .ctime").allTextContents(), ["0:00:00", "1:01:40"]);
      assert.equal(await page.locator(".menu .item.sel").count(), 0);
      await page.keyboard.press("Escape");

      await time.click();
      assert.equal(await text(), `${MINUS}1:01:58 / 1:02:03`);
      assert.equal(await time.getAttribute("aria-label"), "Show time played");
      // Without a length the read-out keeps the position and ends in 0:00; no chapters, no button.
      await opened.deliver("player://prop", { name: "duration", value: null });
      await opened.deliver("player://prop", { name: "chapter-list", value: [] });
      await page.locator(".controls .chapter").waitFor({ state: "detached" });
      assert.equal(await text(), "0:05 / 0:00");
      await time.click();
      assert.equal(await text(), "0:05 / 0:00");
    },
  },
  {
    name: "controls: the bar's buttons act; the mini player's refusal shows as an error",
    async run({ openPage }) {
      const opened = await openFile(openPage, {
        props: { volume: 80, mute: true },
        answers: {
          refresh_neighbors: { ok: { prev: null, next: NEXT } },
          open_sibling: { hold: true },
          set_mini: { err: "The mini player isn't available in this version of Zuvan." },
        },
        settings: { skip: { arrowBack: 2.25, arrowForward: 10, shiftBack: 30, shiftForward: 30, ctrlBack: 60, ctrlForward: 60 } },
        neighbors: { prev: null, next: NEXT },
      });
      const { page } = opened;
      // Muted at 80: the slider and the number read 0 and the icon is the muted one.
      const slider = page.getByRole("slider", { name: "Volume" });
      assert.equal(await slider.inputValue(), "0");
      assert.equal((await page.locator(".volnum").textContent()).trim(), "0%");
      assert.equal(await button(page, "Unmute (M)").count(), 1);
      assert.equal((await page.locator(".controls .skip .amount").allTextContents()).join(" "), "2.3 10");
      assert.match(await button(page, "No earlier video in this folder (P)").getAttribute("class"), /\boff\b/);
      await shoot(page, "bar-muted");

      const steps = [
        ["Play (Space)", ["set pause no"]],
        ["Back 2.3 seconds (\u2190)", ["seek -2.25 relative+exact"]],
        ["Forward 10 seconds (\u2192)", ["seek 10 relative+exact"]],
        ["Unmute (M)", ["set mute no"]],
        ["Mute (M)", ["set mute yes"]],
      ];
      for (const [name, sent] of steps) {
        const before = (await commands(opened)).length;
        await button(page, name).click();
        assert.deepEqual(await sentAfter(opened, before, sent.length), sent, name);
      }
      // Dragging the volume while muted unmutes, without an on-screen message.
      await page.locator(".osd").waitFor({ state: "detached" });
      const before = (await commands(opened)).length;
      await slider.evaluate((input) => {
        input.value = "40";
        input.dispatchEvent(new Event("input", { bubbles: true }));
      });
      assert.deepEqual((await commands(opened)).slice(before), ["set volume 40", "set mute no"]);
      assert.equal((await page.locator(".volnum").textContent()).trim(), "40%");
      assert.equal(await page.locator(".osd").count(), 0);

      // A file button without a neighbour still asks, then says there is none.
      await button(page, "No earlier video in this folder (P)").click();
      await page.locator(".osd", { hasText: "No earlier video in this folder" }).waitFor();
      await button(page, "Next video: film 2.mkv (N)").click();
      await opened.waitForCall("open_sibling");
      assert.deepEqual((await opened.callsOf("open_sibling"))[0].args, { step: 1 });
      assert.equal((await opened.callsOf("refresh_neighbors")).length, 2);

      await button(page, "Full screen (F)").click();
      await opened.waitForCall("shell:window_set_fullscreen");
      assert.deepEqual((await opened.callsOf("shell:window_set_fullscreen"))[0].args, { fullscreen: true });
      await button(page, "Leave full screen (F)").waitFor();

      await button(page, "Mini player (Ctrl + M)").click();
      await page.locator(".toast.error", { hasText: "The mini player isn't available in this version of Zuvan." }).waitFor();
      assert.deepEqual((await opened.callsOf("set_mini"))[0].args, { on: true, aspect: 1920 / 1080 });

      // A click on a bar button that opens no menu closes the open one.
      await openMenu(page, "speed");
      await button(page, Toggles.subs).click();
      assert.equal(await page.locator(".menu .title").textContent(), "Subtitles");
      await page.locator(".controls .time").click();
      await page.locator(".menu").waitFor({ state: "detached" });

      await button(page, "Lock the controls, so taps and mouse moves don't bring them up while you watch (L)").click();
      await page.locator(".unlock").waitFor();
      assert.equal(await page.locator(".bottom.hidden").count(), 1);
    },
  },
  {
    name: "controls: the layout narrows at 1000, 900, 840, 680 and 560 px",
    async run({ openPage }) {
      const opened = await openFile(openPage);
      const { page } = opened;
      const parts = {
        slider: page.getByRole("slider", { name: "Volume" }),
        volnum: page.locator(".volnum"),
        mute: button(page, "Mute (M)"),
        chapterTitle: page.locator(".controls .chapter-title"),
        chapter: page.locator(".controls .chapter"),
        back: button(page, "Back 5 seconds (\u2190)"),
        edit: button(page, "Edit: trim, cut out parts, mute, GIF, clip, split, join (E)"),
        next: button(page, "Next video: film 2.mkv (N)"),
        picture: button(page, Toggles.picture),
        lock: page.locator(".controls .row .hide-tiny").first(),
        mini: button(page, "Mini player (Ctrl + M)"),
        more: button(page, Toggles.more),
      };
      // width → the parts that are hidden there (all others show).
      const layouts = [
        [1001, []],
        [1000, ["slider", "volnum"]],
        [901, ["slider", "volnum"]],
        [900, ["slider", "volnum", "chapterTitle"]],
        [841, ["slider", "volnum", "chapterTitle"]],
        [840, ["slider", "volnum", "chapterTitle", "back", "edit"]],
        [681, ["slider", "volnum", "chapterTitle", "back", "edit"]],
        [680, ["slider", "volnum", "chapterTitle", "back", "edit", "next", "picture", "chapter"]],
        [561, ["slider", "volnum", "chapterTitle", "back", "edit", "next", "picture", "chapter"]],
        [560, ["slider", "volnum", "chapterTitle", "back", "edit", "next", "picture", "chapter", "lock", "mini"]],
      ];
      for (const [width, hidden] of layouts) {
        await page.setViewportSize({ width, height: VIEWPORT.height });
        const seen = [];
        for (const [name, locator] of Object.entries(parts)) {
          if (!(await locator.isVisible())) seen.push(name);
        }
        assert.deepEqual(seen.sort(), [...hidden].sort(), `at ${width} px`);
        // The More menu offers the lock and the mini player exactly where the bar does not.
        await openMenu(page, "more");
        for (const text of ["Lock controls", "Mini player"]) {
          assert.equal(await row(page, text).isVisible(), width <= 560, `${text} at ${width} px`);
        }
        if (width === 560) await shoot(page, "menu-more-560px");
        await page.keyboard.press("Escape");
        await page.locator(".menu").waitFor({ state: "detached" });
      }
      // The More menu's lock row locks the controls.
      await openMenu(page, "more");
      await row(page, "Lock controls").click();
      await page.locator(".unlock").waitFor();
    },
  },
  {
    name: "controls: an open menu lies over the end of the file's buttons in a small window and takes its own clicks",
    async run({ openPage }) {
      const opened = await openFile(openPage, { props: { "eof-reached": true, "time-pos": 200 }, settings: { autoplayNext: false } });
      const { page } = opened;
      await page.setViewportSize({ width: 560, height: 360 });
      await page.locator(".replay").first().waitFor();
      await openMenu(page, "more");
      // Each row in the menu's scrolled view is what the pointer finds over its middle.
      const covered = await page.evaluate(() => {
        const menu = document.querySelector(".menu").getBoundingClientRect();
        return [...document.querySelectorAll(".menu .item")]
          .map((item) => [item, item.getBoundingClientRect()])
          .map(([item, box]) => [item, box.x + box.width / 2, box.y + box.height / 2])
          .filter(([, , y]) => y > menu.top && y < menu.bottom)
          .filter(([item, x, y]) => !item.contains(document.elementFromPoint(x, y)))
          .map(([item]) => item.textContent.trim());
      });
      assert.deepEqual(covered, []);
      // A click where Next video lies under the menu goes to the menu's row, not to the button.
      const under = await page.locator(".replay").last().boundingBox();
      const menu = await page.locator(".menu").boundingBox();
      const x = (Math.max(under.x, menu.x) + Math.min(under.x + under.width, menu.x + menu.width)) / 2;
      assert.ok(x > menu.x && x < under.x + under.width, "Next video lies under the menu");
      const before = (await commands(opened)).length;
      await page.mouse.click(x, under.y + under.height / 2);
      await page.locator(".menu").waitFor({ state: "detached" });
      assert.deepEqual(await sentAfter(opened, before, 0), []);
      assert.equal((await opened.callsOf("open_sibling")).length, 0);
    },
  },
  {
    name: "controls: the pointer's resting place decides whether the bars hide after a menu goes away",
    async run({ openPage }) {
      const opened = await openFile(openPage, { props: { pause: false }, clock: true });
      const { page } = opened;
      const pill = button(page, Toggles.speed);
      // How the menu goes away, where the pointer then rests, and whether the bars hide.
      const cases = [
        ["a row chosen with the mouse", "row", true],
        ["Escape", "row", true],
        ["Escape", "pill", false],
      ];
      for (const [how, restsOn, hides] of cases) {
        const label = `${how}, pointer on the ${restsOn}`;
        // The bars are up: the pointer wakes them on its way to the speed pill.
        await page.mouse.move(550, 300);
        await pill.click();
        const at = restsOn === "row" ? await middleOf(row(page, `1.5${TIMES}`)) : await middleOf(pill);
        if (how === "Escape") {
          await page.mouse.move(at.x, at.y);
          await page.keyboard.press("Escape");
        } else {
          await page.mouse.click(at.x, at.y);
        }
        await page.locator(".menu").waitFor({ state: "detached" });
        await opened.runFor(2600);
        assert.equal(await page.locator(".bottom.hidden").count(), hides ? 1 : 0, label);
        assert.equal(await page.locator(".app.hide-cursor").count(), hides ? 1 : 0, `${label}: cursor`);
      }
      // A pointer that moves over the picture lets the bar go as well, though the bar heard no leave.
      await page.mouse.move(550, 300);
      await opened.runFor(2600);
      assert.equal(await page.locator(".bottom.hidden").count(), 1);
    },
  },
  {
    name: "controls: pressing, dragging and clicking leave no keyboard focus ring behind",
    async run({ openPage }) {
      const opened = await openFile(openPage);
      const { page } = opened;
      const seek = await page.locator(".controls .seek").boundingBox();
      const bar = await page.locator(".controls").boundingBox();
      const y = seek.y + seek.height / 2;
      const steps = [
        [
          "a drag on the seek bar",
          async () => {
            await page.mouse.move(seek.x + seek.width * 0.25, y);
            await page.mouse.down();
            await page.mouse.move(seek.x + seek.width * 0.5, y, { steps: 4 });
            await page.mouse.up();
          },
        ],
        ["a click on the volume slider", () => page.getByRole("slider", { name: "Volume" }).click()],
        ["a click on the bar between its controls", () => page.mouse.click(bar.x + 8, bar.y + bar.height - 30)],
        ["a click on a button", () => button(page, "Play (Space)").click()],
        ["a click inside an open menu", async () => {
          await openMenu(page, "picture");
          await page.locator(".menu .title").first().click();
        }],
        ["a drag of a menu's slider", async () => {
          const slider = await page.getByRole("slider", { name: "Brightness" }).boundingBox();
          await page.mouse.move(slider.x + slider.width / 2, slider.y + slider.height / 2);
          await page.mouse.down();
          await page.mouse.move(slider.x + slider.width * 0.7, slider.y + slider.height / 2, { steps: 3 });
          await page.mouse.up();
        }],
      ];
      const ringed = () => page.evaluate(() => document.querySelector(":focus-visible")?.outerHTML.slice(0, 60) ?? null);
      for (const [what, act] of steps) {
        await act();
        // Any key: a focus that the pointer left behind would show its ring now.
        await page.keyboard.press("Shift");
        assert.equal(await ringed(), null, what);
      }
      // Keyboard focus still shows its ring.
      await page.keyboard.press("Tab");
      assert.notEqual(await ringed(), null, "Tab");
    },
  },
];
