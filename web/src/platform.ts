// Texts that name parts of the platform the program runs on (Debian here), kept in one table
// so that user texts elsewhere stay the same on every platform.

export const PlatformTexts = Object.freeze({
  /** The sound output the system picks when the user has chosen none. */
  systemDefault: "system default",
  /** Who picks the sound output when the user has chosen none. */
  systemOutputChooser: "the system",
  /** The playback engine's library file. */
  engineLibrary: "libmpv.so.2",
  /** Where the engine library comes from while developing: the system's libraries. */
  engineLibraryDevFolder: "/usr/lib/x86_64-linux-gnu",
  /** Where to read more when the engine can't start. */
  troubleshooting: "The Troubleshooting section of README.md has more.",
});
