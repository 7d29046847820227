// Opening a file from the dialog.
import { describe, expect, it } from "vitest";
import { createMessages } from "../src/actions/messages";
import { createOpenActions } from "../src/actions/open";
import { Api } from "../src/bridge/api";
import { Shell } from "../src/bridge/shell";
import { UiState } from "../src/stores";
import { FakeNative, installFakeNative } from "./support/fake-native";

function setup(script: (native: FakeNative) => void) {
  const native = installFakeNative(new FakeNative());
  script(native);
  const ui = new UiState();
  const messages = createMessages(ui);
  return { native, ui, actions: createOpenActions({ ui, api: Api, shell: Shell, messages }) };
}

describe("openFileDialog", () => {
  it("asks for one video file and opens the chosen path", async () => {
    const { native, ui, actions } = setup((n) => n.answer("shell:dialog_open", "/home/ann/Videos/a b.mkv").hold("open_file"));
    ui.error = { path: null, message: "m", detail: "d" };
    ui.menu = "speed";
    ui.resumeOffer = 12;
    const done = actions.openFileDialog();
    await new Promise((resolve) => setTimeout(resolve, 0));
    const dialog = native.callsOf("shell:dialog_open")[0].args as { title: string; multiple: boolean; filters: { name: string; extensions: string[] }[] };
    expect(dialog.title).toBe("Open a video");
    expect(dialog.multiple).toBe(false);
    expect(dialog.filters.map((f) => f.name)).toEqual(["Videos", "All files"]);
    expect(dialog.filters[0].extensions).toContain("mkv");
    expect(dialog.filters[1].extensions).toEqual(["*"]);
    expect(native.callsOf("open_file")).toEqual([{ cmd: "open_file", args: { path: "/home/ann/Videos/a b.mkv" } }]);
    expect([ui.opening, ui.error, ui.menu, ui.resumeOffer]).toEqual(["/home/ann/Videos/a b.mkv", null, null, null]);
    native.settle("open_file", null);
    await done;
    expect(ui.opening).toBe("/home/ann/Videos/a b.mkv");
  });

  it("does nothing when the dialog is cancelled", async () => {
    const { native, ui, actions } = setup((n) => n.answer("shell:dialog_open", null));
    await actions.openFileDialog();
    expect(native.callsOf("open_file")).toHaveLength(0);
    expect(ui.toast).toBeNull();
  });

  it.each([
    ["the dialog fails", (n: FakeNative) => n.fail("shell:dialog_open", "no window"), "no window"],
    [
      "the open is refused",
      (n: FakeNative) => n.answer("shell:dialog_open", "/v").fail("open_file", "That's a folder. Please choose a video file inside it."),
      "That's a folder. Please choose a video file inside it.",
    ],
  ])("shows an error toast when %s, and nothing stays opening", async (_name, script, text) => {
    const { ui, actions } = setup(script);
    await actions.openFileDialog();
    expect(ui.toast).toEqual({ text, kind: "error", actions: [] });
    expect(ui.opening).toBeNull();
  });
});
