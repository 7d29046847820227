import { createRawSnippet, flushSync, mount, unmount } from "svelte";
import { afterEach, describe, expect, it, vi } from "vitest";
import PanelFrame from "../src/panels/PanelFrame.svelte";

let component: ReturnType<typeof mount> | null = null;
afterEach(() => {
  if (component) unmount(component);
  component = null;
});

function frame(props: { title: string; wide?: boolean }) {
  const onclose = vi.fn();
  const children = createRawSnippet(() => ({ render: () => "<p class='content'>Panel body</p>" }));
  component = mount(PanelFrame, { target: document.body, props: { ...props, onclose, children } });
  flushSync();
  return onclose;
}

const press = (element: Element) => element.dispatchEvent(new Event("pointerdown", { bubbles: true }));

describe("PanelFrame", () => {
  it("draws a titled modal dialog with its content", () => {
    frame({ title: "Keyboard shortcuts" });
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.getAttribute("aria-label")).toBe("Keyboard shortcuts");
    expect(dialog.classList.contains("wide")).toBe(false);
    expect(dialog.querySelector("h2")!.textContent).toBe("Keyboard shortcuts");
    expect(dialog.querySelector(".body .content")!.textContent).toBe("Panel body");
    expect(document.querySelector(".backdrop")!.getAttribute("role")).toBe("presentation");
    expect(dialog.querySelector("button.close")!.getAttribute("aria-label")).toBe("Close (Esc)");
  });

  it("takes the wider box when asked", () => {
    frame({ title: "Save", wide: true });
    expect(document.querySelector('[role="dialog"]')!.classList.contains("wide")).toBe(true);
  });

  it("closes on a press that begins on the backdrop, and on the Close button", () => {
    const onclose = frame({ title: "Settings" });
    press(document.querySelector(".backdrop")!);
    expect(onclose).toHaveBeenCalledTimes(1);
    document.querySelector<HTMLButtonElement>("button.close")!.click();
    expect(onclose).toHaveBeenCalledTimes(2);
  });

  it("lets the clicks of the press that closed it, and of a double click begun so, do nothing else", () => {
    const onclose = frame({ title: "Settings" });
    const acted: number[] = [];
    const listener = (event: MouseEvent) => acted.push(event.detail);
    document.body.addEventListener("click", listener);
    document.body.addEventListener("dblclick", listener);
    const click = (detail: number, type = "click") =>
      document.body.dispatchEvent(new MouseEvent(type, { detail, bubbles: true, cancelable: true }));
    const up = () => document.body.dispatchEvent(new Event("pointerup", { bubbles: true }));
    const down = () => document.body.dispatchEvent(new Event("pointerdown", { bubbles: true }));

    press(document.querySelector(".backdrop")!);
    expect(onclose).toHaveBeenCalledTimes(1);
    // The press ends on whatever lay under the backdrop; a double click goes on there.
    up();
    click(1);
    down();
    up();
    click(2);
    click(2, "dblclick");
    expect(acted).toEqual([]);
    // The keyboard's clicks and a new press's click act.
    click(0);
    down();
    up();
    click(1);
    down();
    up();
    click(2);
    expect(acted).toEqual([0, 1, 2]);
    document.body.removeEventListener("click", listener);
    document.body.removeEventListener("dblclick", listener);
  });

  it.each([".panel", "h2", ".body", ".content"])("stays open on a press that begins on %s", (selector) => {
    const onclose = frame({ title: "Settings" });
    press(document.querySelector(selector)!);
    // The pointer may end its press on the backdrop: only where it began counts.
    document.querySelector(".backdrop")!.dispatchEvent(new Event("pointerup", { bubbles: true }));
    expect(onclose).not.toHaveBeenCalled();
  });

  it("draws its head part between the title and the body", () => {
    const onclose = vi.fn();
    const head = createRawSnippet(() => ({ render: () => "<div class='strip'>Tabs</div>" }));
    const children = createRawSnippet(() => ({ render: () => "<p class='content'>Panel body</p>" }));
    component = mount(PanelFrame, { target: document.body, props: { title: "Save", steady: true, onclose, head, children } });
    flushSync();
    const dialog = document.querySelector('[role="dialog"]')!;
    expect([...dialog.children].map((child) => (child.tagName === "HEADER" ? "header" : child.classList[0]))).toEqual(["header", "head", "body"]);
    expect(dialog.querySelector(".head .strip")!.textContent).toBe("Tabs");
    expect(dialog.classList.contains("steady")).toBe(true);
  });

  it("shows a title that looks like markup as text", () => {
    frame({ title: "Info: <i>clip</i>.mkv" });
    expect(document.querySelector("h2")!.textContent).toBe("Info: <i>clip</i>.mkv");
    expect(document.querySelector("h2 i")).toBeNull();
  });
});

describe("PanelFrame's keyboard focus", () => {
  let opener: HTMLButtonElement;
  let behind: HTMLButtonElement;

  /** A button that opened the panel (focused) and one behind it; the panel with two fields. */
  function open() {
    opener = document.body.appendChild(Object.assign(document.createElement("button"), { textContent: "Open" }));
    behind = document.body.appendChild(Object.assign(document.createElement("button"), { textContent: "Behind" }));
    opener.focus();
    const children = createRawSnippet(() => ({
      render: () => "<div><input class='first-field'><button class='last' disabled>Off</button><button class='save'>Save</button></div>",
    }));
    component = mount(PanelFrame, { target: document.body, props: { title: "Save", onclose: vi.fn(), children } });
    flushSync();
  }

  afterEach(() => {
    opener.remove();
    behind.remove();
  });

  const tab = (shift = false) => {
    const event = new KeyboardEvent("keydown", { key: "Tab", shiftKey: shift, bubbles: true, cancelable: true });
    (document.activeElement ?? document.body).dispatchEvent(event);
    return event.defaultPrevented;
  };
  const focused = () => document.activeElement?.classList[0];

  it("starts on the box and goes round its controls, never behind it", () => {
    open();
    expect(document.activeElement).toBe(document.querySelector('[role="dialog"]'));
    expect(tab()).toBe(true);
    expect(focused()).toBe("close");
    // The browser moves on inside; from the last control Tab comes back to the first.
    document.querySelector<HTMLButtonElement>(".save")!.focus();
    expect(tab()).toBe(true);
    expect(focused()).toBe("close");
    expect(tab(true)).toBe(true);
    expect(focused()).toBe("save");
    // The focus put behind the panel (by a click, a script) comes back in.
    behind.focus();
    expect(focused()).toBe("save");
    document.body.focus();
    (document.activeElement as HTMLElement | null)?.blur();
    expect(tab()).toBe(true);
    expect(focused()).toBe("close");
  });

  it.each([
    ["as browsers give it", { key: "Tab" }],
    ["as WebKitGTK gives it", { key: "Unidentified", code: "Tab" }],
  ])("goes from the first control to the last on Shift+Tab %s", (_, init) => {
    open();
    expect(tab()).toBe(true);
    expect(focused()).toBe("close");
    const event = new KeyboardEvent("keydown", { ...init, shiftKey: true, bubbles: true, cancelable: true });
    document.activeElement!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(focused()).toBe("save");
  });

  it("gives the focus back to where it was when it closes", () => {
    open();
    document.querySelector<HTMLInputElement>(".first-field")!.focus();
    unmount(component!);
    component = null;
    expect(document.activeElement).toBe(opener);
  });
});
