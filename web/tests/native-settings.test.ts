// The settings record has one table, the native side's: the page's defaults, the page's
// reading of the record and the stand-ins for the native side in these tests are checked
// against what the native headless program reports for an empty data folder, not against a
// copy written out here.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { snapshot as e2eSnapshot } from "../e2e/snapshot.mjs";
import { Api } from "../src/bridge/api";
import type { Snapshot } from "../src/bridge/records";
import { copyDefaultSettings } from "../src/stores";
import { askHeadless } from "./support/headless.mjs";
import { fields, snapshot as unitSnapshot, startHarness } from "./support/startup-harness";

let native: Snapshot;
beforeAll(async () => {
  native = (await askHeadless("get_snapshot")) as Snapshot;
}, 60_000);

let harness: ReturnType<typeof startHarness> | null = null;
afterEach(() => {
  harness?.startup.dispose();
  harness = null;
  vi.restoreAllMocks();
});

describe("the settings record against the native side's", () => {
  it("has the page's defaults as the native defaults: the same members with the same values", () => {
    expect(native.settings).toStrictEqual(copyDefaultSettings());
  });

  it("reaches the page's settings through start-up unchanged, and goes back unchanged in a save", async () => {
    harness = startHarness({ script: (fake) => fake.answer("get_snapshot", native).answer("save_settings", native.settings) });
    await harness.toReady();
    expect(fields(harness.ui, ["settings"]).settings).toStrictEqual(native.settings);

    await Api.saveSettings(harness.ui.settings);
    expect(harness.native.callsOf("save_settings")[0].args.settings).toStrictEqual(native.settings);
  });

  it("is what the tests' stand-ins for the native side answer, in snapshots with the same members", () => {
    for (const standIn of [unitSnapshot(), e2eSnapshot()]) {
      expect(Object.keys(standIn).sort()).toEqual(Object.keys(native).sort());
      expect(standIn.settings).toStrictEqual(native.settings);
    }
  });
});
