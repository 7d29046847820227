// The injected bridge script itself (web/bridge/native-bridge.js), run against a stand-in for
// WebKit's script-message handler.
import { describe, expect, it, vi } from "vitest";
import source from "../bridge/native-bridge.js?raw";

interface Bridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): number;
  unlisten(event: string, id: number): void;
  deliver(event: string, payloadJson: string): void;
}

/** Runs the script in a fresh window whose message handler answers with `reply`. */
function load(postMessage?: (text: string) => unknown) {
  const fakeWindow: Record<string, unknown> = {};
  if (postMessage) fakeWindow.webkit = { messageHandlers: { zuvan: { postMessage } } };
  new Function("window", source)(fakeWindow);
  return { bridge: fakeWindow.__ZUVAN__ as Bridge, window: fakeWindow };
}

async function outcome(promise: Promise<unknown>) {
  try {
    return { value: await promise };
  } catch (failure) {
    return { failure };
  }
}

describe("invoke", () => {
  it("posts the command and its arguments as one JSON text", async () => {
    const post = vi.fn((_text: string) => Promise.resolve('{"ok":null}'));
    const { bridge } = load(post);
    await bridge.invoke("open_file", { path: "/v/a <b>.mkv" });
    await bridge.invoke("get_snapshot");
    expect(post.mock.calls.map(([text]) => JSON.parse(text))).toEqual([
      { cmd: "open_file", args: { path: "/v/a <b>.mkv" } },
      { cmd: "get_snapshot", args: {} },
    ]);
  });

  it.each([
    ["a value", () => Promise.resolve('{"ok":{"prev":null,"next":"/v/b.mp4"}}'), { value: { prev: null, next: "/v/b.mp4" } }],
    ["null", () => Promise.resolve('{"ok":null}'), { value: null }],
    ["false", () => Promise.resolve('{"ok":false}'), { value: false }],
    ["an error envelope", () => Promise.resolve('{"err":"Open a video first."}'), { failure: "Open a video first." }],
    ["a rejected post", () => Promise.reject(new Error("the page is going away")), { failure: "the page is going away" }],
    ["a post that throws", () => { throw new Error("no handler"); }, { failure: "no handler" }],
  ])("settles with %s as the value or the error text", async (_name, post, expected) => {
    const { bridge } = load(post as (text: string) => unknown);
    const result = await outcome(bridge.invoke("x", {}));
    expect(result).toEqual(expected);
    if ("failure" in result) expect(typeof result.failure).toBe("string");
  });

  it.each([
    ["unreadable JSON", "{ok"],
    ["an envelope without a result", "{}"],
    ["a bare value", "42"],
  ])("fails with a text on %s", async (_name, reply) => {
    const { bridge } = load(() => Promise.resolve(reply));
    const result = await outcome(bridge.invoke("x"));
    expect(typeof (result as { failure: unknown }).failure).toBe("string");
  });

  it("fails with a text when there is no message handler", async () => {
    const { bridge } = load();
    const result = await outcome(bridge.invoke("ui_ready"));
    expect(typeof (result as { failure: unknown }).failure).toBe("string");
  });
});

describe("events", () => {
  it("hands each payload to the handlers of its event in subscription order", () => {
    const { bridge } = load();
    const seen: string[] = [];
    bridge.listen("player://prop", (p) => seen.push(`a:${JSON.stringify(p)}`));
    bridge.listen("player://notice", (p) => seen.push(`notice:${p}`));
    bridge.listen("player://prop", (p) => seen.push(`b:${JSON.stringify(p)}`));
    bridge.deliver("player://prop", '{"name":"pause","value":false}');
    bridge.deliver("player://notice", '"Sound is back on <b>HDMI</b>."');
    expect(seen).toEqual([
      'a:{"name":"pause","value":false}',
      'b:{"name":"pause","value":false}',
      "notice:Sound is back on <b>HDMI</b>.",
    ]);
  });

  it("goes on to the next handler when one throws", () => {
    const { bridge } = load();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const later = vi.fn();
    bridge.listen("player://ready", () => {
      throw new Error("broken handler");
    });
    bridge.listen("player://ready", later);
    bridge.deliver("player://ready", "null");
    expect(later).toHaveBeenCalledWith(null);
    expect(error).toHaveBeenCalled();
  });

  it("stops calling a handler once it is unsubscribed, also in the middle of a delivery", () => {
    const { bridge } = load();
    const second = vi.fn();
    let secondId = 0;
    const first = vi.fn(() => bridge.unlisten("e", secondId));
    bridge.listen("e", first);
    secondId = bridge.listen("e", second);
    bridge.deliver("e", "1");
    bridge.deliver("e", "2");
    expect(first).toHaveBeenCalledTimes(2);
    expect(second).not.toHaveBeenCalled();
  });

  it("ignores a payload that is not JSON and events nobody listens to", () => {
    const { bridge } = load();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const handler = vi.fn();
    bridge.listen("e", handler);
    expect(() => bridge.deliver("e", "{not json")).not.toThrow();
    expect(() => bridge.deliver("other", "1")).not.toThrow();
    expect(handler).not.toHaveBeenCalled();
  });

  it("cannot be replaced by page code", () => {
    const { bridge, window } = load();
    expect(() => {
      "use strict";
      window.__ZUVAN__ = {};
    }).toThrow();
    expect(window.__ZUVAN__).toBe(bridge);
  });
});
