// The controls bar's menu buttons: the look the bar gives them, the pressed state that follows
// whichever menu is open, and the mark by which the window's click rule leaves them alone.
import { createRawSnippet, flushSync, mount, unmount } from "svelte";
import type { ClassValue } from "svelte/elements";
import { afterEach, describe, expect, it } from "vitest";
import MenuToggle from "../src/controls/MenuToggle.svelte";
import { ui, type MenuName } from "../src/stores";

const mounted: ReturnType<typeof mount>[] = [];
afterEach(() => {
  for (const component of mounted.splice(0)) unmount(component);
  ui.menu = null;
});

function toggle(menu: MenuName, look: ClassValue): HTMLButtonElement {
  const target = document.body.appendChild(document.createElement("div"));
  const children = createRawSnippet(() => ({ render: () => `<span>${menu}</span>` }));
  mounted.push(mount(MenuToggle, { target, props: { menu, class: look, tip: { text: menu }, children } }));
  flushSync();
  return target.querySelector("button")!;
}

const click = (button: HTMLButtonElement) => {
  button.click();
  flushSync();
};

describe("MenuToggle", () => {
  it("draws its content with the bar's look and the menu-toggle mark", () => {
    const speed = toggle("speed", ["pill", { changed: true, idle: false }]);
    expect([...speed.classList]).toEqual(["pill", "changed"]);
    expect(speed.hasAttribute("data-menu-toggle")).toBe(true);
    expect(speed.textContent).toBe("speed");
  });

  it("is pressed while its own menu is open, whoever opened or closed it", () => {
    const subs = toggle("subs", "btn");
    const more = toggle("more", "btn hide-narrow");
    const pressed = () => [subs, more].map((button) => button.classList.contains("on"));

    click(subs);
    expect(ui.menu).toBe("subs");
    expect(pressed()).toEqual([true, false]);
    click(more);
    expect(ui.menu).toBe("more");
    expect(pressed()).toEqual([false, true]);
    expect(more.classList.contains("hide-narrow")).toBe(true);
    click(more);
    expect(ui.menu).toBe(null);
    expect(pressed()).toEqual([false, false]);
    ui.menu = "subs";
    flushSync();
    expect(pressed()).toEqual([true, false]);
  });
});
