// The settings the page starts from, before the native side's snapshot brings the real ones.
// They are the native defaults: tests/native-settings.test.ts checks them against the record
// the native headless program reports for an empty data folder, and `satisfies` keeps every
// member of the record type here.

import type { Settings, SubStyle } from "../bridge/records";

export const defaultSubStyle: Readonly<SubStyle> = Object.freeze({
  preset: "classic",
  font: "",
  color: "#FFFFFF",
  outline: 3,
  boxed: false,
  boxStrength: 70,
  overrideStyled: false,
} satisfies SubStyle);

export const defaultSettings: Readonly<Settings> = Object.freeze({
  skip: Object.freeze({
    arrowBack: 5,
    arrowForward: 5,
    shiftBack: 30,
    shiftForward: 30,
    ctrlBack: 60,
    ctrlForward: 60,
  }),
  preciseSkip: true,
  volume: 100,
  muted: false,
  subScale: 1,
  rememberPosition: true,
  showTiming: true,
  diagnosticLog: false,
  autoplayNext: true,
  nightMode: false,
  hardwareDecoding: true,
  subStyle: defaultSubStyle,
  miniRect: null,
  audioDevice: null,
} satisfies Settings);

/** A fresh, mutable copy of the defaults. */
export function copyDefaultSettings(): Settings {
  return structuredClone(defaultSettings) as Settings;
}
