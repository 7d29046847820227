// Asks the native side itself: runs the headless program (zuvan-headless) on a fresh, empty
// data folder, sends it one command and gives its answer; or asks it for its report of what it
// offers the page (zuvan-headless --report). Written for Node as JavaScript, like
// the end-to-end harness, since the page's type check has no Node types.
//
// ZUVAN_HEADLESS names the program (web/scripts/test.sh sets it); without it, the one the
// native build leaves in build/src beside web/.

import { execFile, spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

export const headlessPath = process.env.ZUVAN_HEADLESS || resolve(webDir, "../build/src/zuvan-headless");

/** How long the program may take to answer, and then to end once its input is closed. */
const ANSWER_MS = 30_000;
const END_MS = 15_000;

function requireProgram() {
  if (!existsSync(headlessPath)) {
    throw new Error(
      `the native headless program ${headlessPath} is missing: build the native side first ` +
        "(bash scripts/test.sh builds it, or cmake -S . -B build && cmake --build build --target zuvan-headless)",
    );
  }
}

/**
 * What the native side offers the page, as `zuvan-headless --report` prints it: the command
 * names, each command's arguments (key: kind, by command name), the player's and the window's
 * event names, the window's built-ins with their arguments (key: kind, by name), the engine
 * properties the page may read or change (kind and uses, by name), the engine commands it may
 * send (what follows each verb, with its seek modes or properties), the window's resize
 * directions and drag-and-drop event types, the keys of the records that cross (by name), and
 * the settings' ranges and choice lists.
 * Fails when the program is missing, fails, is silent or prints something that is not JSON.
 * @returns {Promise<{commands: string[], commandArgs: Record<string, Record<string, string>>, events: string[], shellEvents: string[], shellBuiltins: Record<string, Record<string, string>>, properties: Record<string, {kind: string, uses: string[]}>, engineCommands: Record<string, {args: string, modes?: string[], properties?: string[]}>, resizeDirections: string[], dragDropTypes: string[], records: Record<string, string[]>, settingsRanges: Record<string, any>}>}
 */
export async function headlessReport() {
  requireProgram();
  const stdout = await new Promise((resolve, reject) => {
    execFile(headlessPath, ["--report"], { timeout: ANSWER_MS }, (failure, out, err) => {
      if (failure) reject(new Error(`zuvan-headless --report failed: ${failure.message}${err ? `; it said: ${err}` : ""}`));
      else resolve(out);
    });
  });
  return JSON.parse(stdout);
}

/**
 * Sends {"id":1,"cmd":cmd,"args":args} on the program's standard input and reads its lines
 * until the answer to id 1 (events may come first); then closes its input, which quits it as the
 * window's close button would, and waits for it to end. Gives the answer's "ok" value; fails with its "err" text, when the
 * program is missing, writes a line that is not JSON, ends before it answers, or is silent.
 * @param {string} cmd
 * @param {Record<string, unknown>} [args]
 * @returns {Promise<unknown>}
 */
export async function askHeadless(cmd, args = {}) {
  requireProgram();
  const dataHome = await mkdtemp(join(tmpdir(), "zuvan-page-test-"));
  const child = spawn(headlessPath, [], {
    env: { ...process.env, XDG_CONFIG_HOME: dataHome },
    stdio: ["pipe", "pipe", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (text) => (stderr += text));
  // A program that ends early breaks the pipe to it; its end is what is reported.
  child.stdin.on("error", () => {});
  /** Settles when the program has ended, or could not be started (then with the failure). */
  const ended = new Promise((resolve) => {
    child.once("close", (code, signal) => resolve({ code, signal }));
    child.once("error", (failure) => resolve({ failure }));
  });
  const said = () => (stderr.trim() ? `; it said: ${stderr.trim()}` : "");

  try {
    const answer = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`zuvan-headless did not answer ${cmd} within ${ANSWER_MS / 1000} s${said()}`)), ANSWER_MS);
      const settle = (finish) => (value) => {
        clearTimeout(timer);
        finish(value);
      };
      const done = settle(resolve);
      const fail = settle(reject);
      createInterface({ input: child.stdout }).on("line", (line) => {
        let message;
        try {
          message = JSON.parse(line);
        } catch {
          fail(new Error(`zuvan-headless wrote a line that is not JSON: ${line}`));
          return;
        }
        if (message?.id === 1) done(message);
      });
      ended.then(({ code, signal, failure }) =>
        fail(
          new Error(
            failure
              ? `zuvan-headless could not start: ${failure.message}`
              : `zuvan-headless ended (${signal ?? code}) before it answered${said()}`,
          ),
        ),
      );
      child.stdin.write(`${JSON.stringify({ id: 1, cmd, args })}\n`);
    });
    if ("err" in answer) throw new Error(`zuvan-headless refused ${cmd}: ${answer.err}`);
    return answer.ok;
  } finally {
    child.stdin.end();
    const late = setTimeout(() => child.kill("SIGKILL"), END_MS);
    await ended;
    clearTimeout(late);
    await rm(dataHome, { recursive: true, force: true });
  }
}
