// The page's formatting of numbers, times, sizes and texts for display, in one import.

export * from "./numbers";
export * from "./labels";
export * from "./text";
export * from "./chapters";
