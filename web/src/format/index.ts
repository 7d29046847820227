export * from "./numbers";
export * from "./labels";
export * from "./text";
export * from "./chapters";
