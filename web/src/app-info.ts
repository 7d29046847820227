/** Set by the page's build from config/identity.json, the file the native build reads too. */
declare const __ZUVAN_VERSION__: string;

/** The application's version, the same text as the native side's. */
export const APP_VERSION: string = __ZUVAN_VERSION__;
