// A press that closed what lay under the pointer (a dialog's backdrop) ends on what is under
// the pointer then: its click, and a double click begun with it, must not act there (pause
// the video, go full screen).

/**
 * Called while a press begins: drops in `win` the click that ends it and the clicks and
 * double clicks that continue it (a click count above 1). The first click of a new press of
 * its own acts as ever, and ends this.
 */
export function swallowClicksOfThisPress(win: Window): void {
  let ownClickDue = false;
  const swallow = (event: Event) => {
    event.stopPropagation();
    event.preventDefault();
  };
  const onPointerUp = () => {
    win.removeEventListener("pointerup", onPointerUp, true);
    ownClickDue = true;
  };
  // A later press: a click that comes now is that press's.
  const onPointerDown = () => {
    ownClickDue = false;
  };
  const onClick = (event: MouseEvent) => {
    // A click of the keyboard (count 0) is no press's.
    if (event.detail === 0) return;
    if (ownClickDue || event.detail >= 2) {
      ownClickDue = false;
      swallow(event);
      return;
    }
    win.removeEventListener("pointerup", onPointerUp, true);
    win.removeEventListener("pointerdown", onPointerDown, true);
    win.removeEventListener("click", onClick, true);
    win.removeEventListener("dblclick", swallow, true);
  };
  win.addEventListener("pointerup", onPointerUp, true);
  win.addEventListener("pointerdown", onPointerDown, true);
  win.addEventListener("click", onClick, true);
  win.addEventListener("dblclick", swallow, true);
}
