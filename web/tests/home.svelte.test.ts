// The home screen and the root component's start-up drawing, against a fake native side.
import { flushSync, mount, unmount } from "svelte";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import identity from "../../config/identity.json";
import App from "../src/App.svelte";
import HomeScreen from "../src/panels/HomeScreen.svelte";
import { player, ui } from "../src/stores";
import { text } from "./support/dom";
import { FakeNative, installFakeNative, settle } from "./support/fake-native";
import { snapshot } from "./support/startup-harness";

let native: FakeNative;
let component: ReturnType<typeof mount> | null = null;

beforeEach(() => {
  native = installFakeNative(new FakeNative());
  ui.engineError = null;
  ui.error = null;
  ui.opening = null;
  ui.toast = null;
  player.apply("path", null);
  player.apply("idle-active", true);
});
afterEach(() => {
  if (component) unmount(component);
  component = null;
});


describe("HomeScreen", () => {
  it("shows the product card with the open button and the hints", () => {
    component = mount(HomeScreen, { target: document.body });
    flushSync();
    expect(text("h1")).toBe("Zuvan");
    expect(text(".tag")).toBe(identity.version);
    const open = document.querySelector<HTMLButtonElement>("button.open")!;
    expect(open.textContent?.trim()).toBe("Open video");
    expect(open.getAttribute("aria-label")).toBe("Choose a video file (Ctrl + O)");
    expect(document.querySelector(".hint")!.textContent).toBe("or drag a video here \u00a0·\u00a0 Ctrl + O");
    expect([...document.querySelectorAll(".hint kbd")].map((k) => k.textContent)).toEqual(["Ctrl", "O", "?"]);
    expect(document.querySelector(".engine-error")).toBeNull();
  });

  it("opens the file chosen in the dialog", async () => {
    native.answer("shell:dialog_open", "/home/ann/Videos/trip.mp4");
    component = mount(HomeScreen, { target: document.body });
    flushSync();
    document.querySelector<HTMLButtonElement>("button.open")!.click();
    await settle();
    expect(native.calls.map((call) => call.cmd)).toEqual(["shell:dialog_open", "open_file"]);
    expect(native.calls[1].args).toEqual({ path: "/home/ann/Videos/trip.mp4" });
    expect(ui.opening).toBe("/home/ann/Videos/trip.mp4");
  });

  it("shows the engine-error card in place of the open button, and back again", () => {
    ui.engineError = "could not load libmpv.so.2: cannot open shared object file";
    component = mount(HomeScreen, { target: document.body });
    flushSync();
    expect(document.querySelector("button.open")).toBeNull();
    expect(text(".engine-error strong")).toBe("The playback engine couldn't start.");
    expect(text(".engine-error .message")).toBe("could not load libmpv.so.2: cannot open shared object file");
    expect(text(".engine-error .fix")).toMatch(/^Check that libmpv\.so\.2 is in \S+ \(development\) or next to the program \(installed\)\./);
    expect(document.querySelector(".engine-error .fix code")!.textContent).toBe("libmpv.so.2");
    ui.engineError = null;
    flushSync();
    expect(document.querySelector(".engine-error")).toBeNull();
    expect(document.querySelector("button.open")).not.toBeNull();
  });

  it("leaves the middle to a failed open's card, and shows its own card again once that closes", () => {
    ui.error = { path: "/v/broken.mkv", message: "That file isn't there any more.", detail: "" };
    component = mount(HomeScreen, { target: document.body });
    flushSync();
    expect(document.querySelector(".home")).not.toBeNull();
    expect(document.querySelector(".home .card")).toBeNull();
    expect(document.querySelector(".logo")).toBeNull();
    ui.error = null;
    flushSync();
    expect(document.querySelector(".home .logo")).not.toBeNull();
    expect(document.querySelector("button.open")).not.toBeNull();
  });

  it("shows an error text that looks like markup as plain text", () => {
    ui.engineError = '<img src=x onerror="window.__pwned=1"><b>bold</b>';
    component = mount(HomeScreen, { target: document.body });
    flushSync();
    const message = document.querySelector(".engine-error .message")!;
    expect(message.textContent).toBe('<img src=x onerror="window.__pwned=1"><b>bold</b>');
    expect(message.querySelector("img, b")).toBeNull();
  });
});

describe("App", () => {
  it("draws nothing until the snapshot is applied, then the home screen, and sends ui_ready", async () => {
    native.hold("get_snapshot");
    component = mount(App, { target: document.body });
    await settle();
    expect(document.querySelector(".app")!.children.length).toBe(0);
    native.settle("get_snapshot", snapshot());
    await settle();
    flushSync();
    expect(document.querySelector(".home")).not.toBeNull();
    await vi.waitFor(() => expect(native.callsOf("ui_ready")).toHaveLength(1));
  });

  it.each([
    ["a file is open", { props: { path: "/v/a.mkv", "idle-active": false } }],
    ["a file is opening", { opening: "/v/a.mkv" }],
  ])("shows no home screen while %s", async (_name, members) => {
    native.answer("get_snapshot", snapshot(members));
    component = mount(App, { target: document.body });
    await settle();
    flushSync();
    expect(document.querySelector(".stage")).not.toBeNull();
    expect(document.querySelector(".home")).toBeNull();
  });

  it("shows the engine-error card when the player core can't be reached", async () => {
    native.fail("get_snapshot", "the native side is gone");
    component = mount(App, { target: document.body });
    await settle();
    flushSync();
    expect(text(".engine-error .message")).toBe("Could not reach the player core: the native side is gone");
  });
});
