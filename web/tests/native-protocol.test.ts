// The page's lists of what the native side offers (the commands it calls, the events it
// listens to) are checked against the report of the
// native headless program itself (zuvan-headless --report), not against a copy written here.
import { beforeAll, describe, expect, it } from "vitest";
import { CommandNames, EventNames } from "../src/bridge/api";
import { ShellEvents } from "../src/bridge/shell";
import { headlessReport } from "./support/headless.mjs";

let native: Awaited<ReturnType<typeof headlessReport>>;
beforeAll(async () => {
  native = await headlessReport();
}, 60_000);

const sorted = (names: readonly string[]) => [...names].sort();

describe("the page's lists against the native side's report", () => {
  it("calls the native commands by their names, and has a name for each", () => {
    expect(sorted(CommandNames)).toEqual(sorted(native.commands));
  });

  it("listens to the player's and the window's events by their native names", () => {
    expect(sorted(Object.values(EventNames))).toEqual(sorted(native.events));
    expect(sorted(Object.values(ShellEvents))).toEqual(sorted(native.shellEvents));
  });
});
