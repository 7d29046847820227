// The page's copy of the settings defaults; they equal the native side's.

import type { Settings, SubStyle } from "../bridge/records";

export const defaultSubStyle: Readonly<SubStyle> = Object.freeze({
  preset: "classic",
  font: "",
  color: "#FFFFFF",
  outline: 3,
  boxed: false,
  boxStrength: 70,
  overrideStyled: false,
});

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
}) as Readonly<Settings>;

/** A fresh, mutable copy of the defaults. */
export function copyDefaultSettings(): Settings {
  return structuredClone(defaultSettings) as Settings;
}
