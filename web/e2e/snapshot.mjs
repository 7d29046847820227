// The player's snapshot as the stand-in for the native side answers get_snapshot: no file, the
// default settings. The page's unit tests check its settings and its members against the
// snapshot that the native headless program gives for an empty data folder.

function defaultSettings() {
  return {
    skip: { arrowBack: 5, arrowForward: 5, shiftBack: 30, shiftForward: 30, ctrlBack: 60, ctrlForward: 60 },
    preciseSkip: true, volume: 100, muted: false, subScale: 1, rememberPosition: true, showTiming: true,
    diagnosticLog: false, autoplayNext: true, nightMode: false, hardwareDecoding: true,
    subStyle: { preset: "classic", font: "", color: "#FFFFFF", outline: 3, boxed: false, boxStrength: 70, overrideStyled: false },
    miniRect: null, audioDevice: null,
  };
}

export function snapshot(overrides = {}) {
  return {
    engineError: null, warnings: [], props: {}, settings: defaultSettings(), lastReady: null, lastError: null,
    opening: null, engineVersion: "mpv 0.35.1", ffmpegVersion: "5.1.6", debugBuild: false,
    dataDir: "/home/ann/.config/com.brenic.zuvan", neighbors: { prev: null, next: null }, raw: null, mini: false,
    ...overrides,
  };
}
