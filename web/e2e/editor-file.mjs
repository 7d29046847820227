// The file that the editor's end-to-end tests open with the fake native side: its snapshot,
// its probe and the native plan of removing 5 s to 10 s; opening it, marking a part, and
// photographing the screen over a stand-in for the video into e2e/output/.

import { join } from "node:path";
import { outputDir, snapshot, STEP_TIMEOUT_MS } from "./harness.mjs";

export const FILM = "/home/ann/Videos/Holiday 2024/film.mkv";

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

export const INFO = {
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
  notes: ["The part from 0:10.0 starts at 0:12.0: 2.0 s more is removed (the nearest key frame)."],
};

export async function openFile(openPage, answers = {}, options = {}) {
  const opened = await openPage(
    {
      answers: {
        get_snapshot: { ok: snapshot({ props: fileProps() }) },
        edit_info: { ok: INFO },
        edit_plan: { ok: PLAN },
        ...answers,
      },
    },
    options,
  );
  opened.page.setDefaultTimeout(STEP_TIMEOUT_MS);
  await opened.page.locator(".controls").waitFor();
  return opened;
}

export async function shoot(page, name) {
  await page.evaluate(() => {
    document.documentElement.style.background =
      "linear-gradient(160deg, #35506e 0%, #7c8a5a 45%, #c9a26b 70%, #3b2f2a 100%)";
  });
  await page.mouse.move(550, 200);
  await page.waitForTimeout(200);
  await page.screenshot({ path: join(outputDir, `${name}.png`) });
}

/** Puts the player at a position and presses a key, as the user marking a part does. */
export async function markAt(opened, seconds, key) {
  await opened.deliver("player://prop", { name: "time-pos", value: seconds });
  await opened.page.keyboard.press(key);
}

/** Opens the file (with the page's options, see harness.mjs), enters edit mode with its key and marks from..to. */
export async function markedInEditMode(openPage, from, to, answers = {}, options = {}) {
  const opened = await openFile(openPage, answers, options);
  await opened.page.keyboard.press("e");
  await opened.page.locator(".edit-bar").waitFor();
  await markAt(opened, from, "i");
  await markAt(opened, to, "o");
  return opened;
}
