import { flushSync, mount, unmount } from "svelte";
import { describe, expect, it } from "vitest";
import Icon from "../src/theme/Icon.svelte";
import { IconTable, iconMarkup } from "../src/theme/icons";

describe("icons", () => {
  it("names the icons in table order", () => {
    expect(Object.keys(IconTable).join(" ")).toBe(
      "play pause back forward volume volume-low mute fullscreen exit-fullscreen subs audio settings info speed " +
        "folder close check keyboard plus minus up down file-plus alert bolt reset prev-file next-file moon picture " +
        "chapters lock unlock mini restore more camera slow type scissors mark-in mark-out undo trash keep gif film " +
        "split join rotate music save eye list frame-back frame-fwd",
    );
  });

  it("draws every icon with shapes only, inside the 24 × 24 grid", () => {
    const parser = new DOMParser();
    for (const [name, markup] of Object.entries(IconTable)) {
      const svg = parser.parseFromString(`<svg xmlns="http://www.w3.org/2000/svg">${markup}</svg>`, "image/svg+xml");
      expect(svg.querySelector("parsererror"), name).toBeNull();
      const tags = [...svg.documentElement.children].map((child) => child.tagName);
      expect(tags.length, name).toBeGreaterThan(0);
      expect(tags.every((tag) => ["path", "rect", "circle"].includes(tag)), `${name}: ${tags}`).toBe(true);
      for (const element of svg.documentElement.querySelectorAll("rect, circle")) {
        for (const attribute of ["x", "y", "cx", "cy", "width", "height", "r"]) {
          const value = element.getAttribute(attribute);
          if (value !== null) expect(Number(value), `${name} ${attribute}`).toBeLessThanOrEqual(24);
        }
      }
    }
  });

  it("draws reset exactly like back, and nothing for an unknown name", () => {
    expect(iconMarkup("reset")).toBe(iconMarkup("back"));
    expect(iconMarkup("no-such-icon")).toBe("");
    expect(iconMarkup("toString")).toBe("");
  });

  it("renders an svg of the asked size, hidden from assistive technology, and redraws on change", () => {
    const props = $state({ name: "play", size: 30 });
    const component = mount(Icon, { target: document.body, props });
    flushSync();
    const svg = document.querySelector("svg")!;
    expect(svg.getAttribute("width")).toBe("30");
    expect(svg.getAttribute("height")).toBe("30");
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("stroke-width")).toBe("1.9");
    expect(svg.querySelector("path")!.getAttribute("fill")).toBe("currentColor");
    expect(svg.querySelector("path")!.namespaceURI).toBe("http://www.w3.org/2000/svg");

    props.name = "nothing-here";
    props.size = 12;
    flushSync();
    const redrawn = document.querySelector("svg")!;
    expect(redrawn.getAttribute("width")).toBe("12");
    expect(redrawn.children.length).toBe(0);
    unmount(component);
  });
});
