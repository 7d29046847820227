// The page's lists of what the native side offers (the commands it calls with their arguments'
// keys and kinds, the window's built-ins with theirs, the events it listens to, the engine
// properties it reads and changes, the engine commands it sends with their seek modes and
// properties, the window's resize directions and drag-and-drop event types, the keys of the
// records that cross, the settings' ranges and choice lists) are checked against the
// report of the native headless program itself (zuvan-headless --report), not against a copy
// written here.
import { beforeAll, describe, expect, it } from "vitest";
import { CommandNames, Commands, EngineVerbs, EventNames } from "../src/bridge/api";
import { RecordKeys, type SkipSettings } from "../src/bridge/records";
import { DragDropTypes, ResizeDirections, ShellBuiltins, ShellEvents } from "../src/bridge/shell";
import { Properties, SettingRanges, SubStyleChoices } from "../src/stores";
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

  it("sends each command's arguments under the native keys, of the native kinds", () => {
    expect(Object.keys(native.commandArgs)).toEqual(native.commands);
    for (const name of CommandNames) {
      expect({ [name]: Commands[name] }).toStrictEqual({ [name]: native.commandArgs[name] });
    }
  });

  it("calls the window's built-ins by their native names, with the native keys and kinds", () => {
    expect(ShellBuiltins).toStrictEqual(native.shellBuiltins);
  });

  it("listens to the player's and the window's events by their native names", () => {
    expect(sorted(Object.values(EventNames))).toEqual(sorted(native.events));
    expect(sorted(Object.values(ShellEvents))).toEqual(sorted(native.shellEvents));
  });

  it("reads and changes the engine's properties by their native names, as the native kinds, as far as allowed", () => {
    const page = Object.fromEntries(
      Object.entries(Properties).map(([name, row]) => [name, { kind: row.kind, uses: sorted(row.uses) }]),
    );
    const reported = Object.fromEntries(
      Object.entries(native.properties).map(([name, row]) => [name, { kind: row.kind, uses: sorted(row.uses) }]),
    );
    expect(page).toStrictEqual(reported);
  });

  it("sends the engine commands by their native verbs, with the native seek modes and properties", () => {
    const page = Object.fromEntries(
      Object.entries(EngineVerbs).map(([verb, row]) => [
        verb,
        {
          args: row.args,
          ...("modes" in row ? { modes: [...row.modes] } : {}),
          ...("use" in row
            ? {
                properties: sorted(
                  Object.entries(Properties)
                    .filter(([, property]) => (property.uses as readonly string[]).includes(row.use))
                    .map(([name]) => name),
                ),
              }
            : {}),
        },
      ]),
    );
    const reported = Object.fromEntries(
      Object.entries(native.engineCommands).map(([verb, row]) => [
        verb,
        { ...row, ...(row.properties ? { properties: sorted(row.properties) } : {}) },
      ]),
    );
    expect(page).toStrictEqual(reported);
  });

  it("resizes the window by the native directions and knows the native drag-and-drop types", () => {
    expect([...ResizeDirections]).toStrictEqual(native.resizeDirections);
    expect([...DragDropTypes]).toStrictEqual(native.dragDropTypes);
  });

  it("reads and writes the records under the native keys", () => {
    const keys = (records: Readonly<Record<string, readonly string[]>>) =>
      Object.fromEntries(Object.entries(records).map(([name, list]) => [name, sorted(list)]));
    expect(keys(RecordKeys)).toStrictEqual(keys(native.records));
  });

  it("keeps the settings to the native ranges", () => {
    const { skip, volume, subScale, subStyle } = native.settingsRanges;
    const skipKeys: (keyof SkipSettings)[] = ["arrowBack", "arrowForward", "shiftBack", "shiftForward", "ctrlBack", "ctrlForward"];
    expect(skip).toStrictEqual(Object.fromEntries(skipKeys.map((key) => [key, SettingRanges.skip])));
    expect(volume).toStrictEqual(SettingRanges.volume);
    expect(subScale).toStrictEqual(SettingRanges.subScale);
    expect(subStyle.outline).toStrictEqual(SettingRanges.outline);
    expect(subStyle.boxStrength).toStrictEqual(SettingRanges.boxStrength);
  });

  it("offers the native subtitle presets, fonts and colours", () => {
    const { subStyle } = native.settingsRanges;
    expect(sorted(SubStyleChoices.preset)).toEqual(sorted(subStyle.preset.choices));
    expect(sorted(SubStyleChoices.font)).toEqual(sorted(subStyle.font.choices));
    expect(sorted(SubStyleChoices.color)).toEqual(sorted(subStyle.color.choices));
  });

  it("has no settings ranges beyond those it checks", () => {
    expect(Object.keys(native.settingsRanges).sort()).toEqual(["skip", "subScale", "subStyle", "volume"]);
    expect(Object.keys(native.settingsRanges.subStyle).sort()).toEqual(["boxStrength", "color", "font", "outline", "preset"]);
  });
});
