/** The application's version, the same text as the native side's. */
export const APP_VERSION = "0.2.2";
