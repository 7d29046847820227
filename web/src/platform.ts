// Texts that name parts of the platform the program runs on (Debian here), kept in one table
// so that user texts elsewhere stay the same on every platform.

export const PlatformTexts = Object.freeze({
  /** The sound output the system picks when the user has chosen none. */
  systemDefault: "system default",
  /** Who picks the sound output when the user has chosen none. */
  systemOutputChooser: "the system",
  /** The machine's own sound output, named in a sentence. */
  builtInSpeakers: "the computer's speakers",
  /** The playback engine's library file. */
  engineLibrary: "libmpv.so.2",
  /** Where the engine library comes from while developing: the system's libraries. */
  engineLibraryDevFolder: "/usr/lib/x86_64-linux-gnu",
  /** Where to read more when the engine can't start. */
  troubleshooting: "The Troubleshooting section of README.md has more.",
  /** How the launch timing is measured: from the moment the system started the program. */
  launchTimingNote:
    "Measured from the moment the system started the program until the first frame was ready and the window was on screen.",
  /** The settings panel's guide to making Zuvan the default player, in the desktop's own settings. */
  defaultApps: Object.freeze({
    note: "Your desktop lets you choose the default player yourself, in its settings:",
    button: "Open default apps settings",
    /** Each step in parts; every second part is drawn in bold. */
    steps: Object.freeze([
      ["Click ", "Open default apps settings", " below."],
      [
        "Find ",
        "Video",
        " (some desktops list each video type, for example ",
        ".mp4",
        ", ",
        ".mkv",
        ", ",
        ".ts",
        ") and click the app shown next to it.",
      ],
      ["Pick ", "Zuvan", " from the list."],
    ] as const),
  }),
});
