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
    expect(dialog.filters.map((f) => f.name)).toEqual(["Videos and sound files", "All files"]);
    expect(dialog.filters[0].extensions).toEqual(expect.arrayContaining(["mkv", "mp4", "mp3", "flac", "m4a", "wav", "ogg", "opus"]));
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

describe("openNeighbor", () => {
  it("refreshes the neighbours and opens the next one through open_sibling", async () => {
    const { native, ui, actions } = setup((n) => n.answer("refresh_neighbors", { prev: "/v/a.mkv", next: "/v/c.mkv" }));
    ui.error = { path: "/v/x.mkv", message: "m", detail: "d" };
    await actions.openNeighbor(1);
    expect(native.calls.map((call) => [call.cmd, call.args])).toEqual([
      ["refresh_neighbors", {}],
      ["open_sibling", { step: 1 }],
    ]);
    expect([ui.neighbors.next, ui.opening, ui.error]).toEqual(["/v/c.mkv", "/v/c.mkv", null]);
  });

  it("uses the neighbours already known when the refresh fails", async () => {
    const { native, ui, actions } = setup((n) => n.fail("refresh_neighbors", "the playback engine isn't running"));
    ui.neighbors = { prev: "/v/a.mkv", next: null };
    await actions.openNeighbor(-1);
    expect(native.callsOf("open_sibling")[0].args).toEqual({ step: -1 });
    expect(ui.opening).toBe("/v/a.mkv");
    expect(ui.toast).toBeNull();
  });

  it.each([
    [1, "No more videos in this folder"],
    [-1, "No earlier video in this folder"],
  ])("without a neighbour in direction %i only says so", async (direction, text) => {
    const { native, ui, actions } = setup((n) => n.answer("refresh_neighbors", { prev: null, next: null }));
    ui.opening = "/v/b.mkv";
    await actions.openNeighbor(direction);
    expect(native.callsOf("open_sibling")).toEqual([]);
    expect(ui.osd).toEqual({ text, icon: "" });
    expect(ui.opening).toBe("/v/b.mkv");
  });

  it("clears the opening state when open_sibling fails", async () => {
    const { ui, actions } = setup((n) =>
      n.answer("refresh_neighbors", { prev: null, next: "/v/c.mkv" }).fail("open_sibling", "No more videos in this folder."),
    );
    await actions.openNeighbor(1);
    expect(ui.opening).toBeNull();
    expect(ui.toast).toEqual({ text: "No more videos in this folder.", kind: "error", actions: [] });
  });
});

describe("subtitle files", () => {
  it("loads the subtitle file chosen in its dialog and says so", async () => {
    const { native, ui, actions } = setup((n) => n.answer("shell:dialog_open", "/home/ann/subs/film.en.srt"));
    await actions.openSubtitleDialog();
    const dialog = native.callsOf("shell:dialog_open")[0].args as { title: string; filters: { name: string; extensions: string[] }[] };
    expect(dialog.title).toBe("Load a subtitle file");
    expect(dialog.filters).toEqual([
      { name: "Subtitles", extensions: ["srt", "ass", "ssa", "vtt", "sub", "idx", "sup", "smi", "sami", "lrc"] },
      { name: "All files", extensions: ["*"] },
    ]);
    expect(native.callsOf("add_subtitle")[0].args).toEqual({ path: "/home/ann/subs/film.en.srt" });
    expect(ui.toast).toEqual({ text: "Subtitle loaded: film.en.srt", kind: "info", actions: [] });
  });

  it("shows why a subtitle file was refused", async () => {
    const text = "That file couldn't be loaded as subtitles. Is it a subtitle file (.srt, .ass, .vtt …)?";
    const { ui, actions } = setup((n) => n.fail("add_subtitle", text));
    expect(await actions.loadSubtitle("/v/notes.txt")).toBe(false);
    expect(ui.toast).toEqual({ text, kind: "error", actions: [] });
  });
});
