// The pointer rules of the player screen. On the stage (the layer under every overlay): a
// click pauses after 250 ms unless it turns into a double click, a double click toggles full
// screen, the wheel changes the volume, and in mini mode dragging the picture moves the
// window. On the window: controls give up the focus a press gave them, and a click outside
// the open menu closes it.

import type { PlayerActions } from "../actions/player";
import type { ResizeDirection, ShellTable } from "../bridge/shell";
import type { PlayerMirror, UiState } from "../stores";
import { Timeout } from "../stores/clock";
import { isTextField } from "./dispatch";

export const CLICK_WAIT_MS = 250;
/** How far the pointer must move with the button held before a mini-mode press moves the window. */
export const DRAG_START_PX = 4;
export const WHEEL_VOLUME_STEP = 5;

export interface StagePointerDeps {
  ui: UiState;
  player: PlayerMirror;
  actions: Pick<PlayerActions, "togglePlayback" | "toggleFullscreen" | "setMiniMode" | "changeVolume" | "showUnlockHint">;
  shell: Pick<ShellTable, "startDragging">;
}

export interface StagePointer {
  onPointerDown(event: PointerEvent): void;
  onPointerMove(event: PointerEvent): void;
  onClick(event: MouseEvent): void;
  onDoubleClick(event: MouseEvent): void;
  onWheel(event: WheelEvent): void;
}

export function createStagePointer({ ui, player, actions, shell }: StagePointerDeps): StagePointer {
  let dragStart: { x: number; y: number } | null = null;
  let dragged = false;
  /** A single click waits this long for a second one before it toggles playback. */
  const singleClick = new Timeout();

  return {
    onPointerDown(event) {
      if (ui.locked) {
        actions.showUnlockHint();
        return;
      }
      dragged = false;
      dragStart = ui.mini && event.button === 0 ? { x: event.clientX, y: event.clientY } : null;
    },

    onPointerMove(event) {
      if (dragStart === null || (event.buttons & 1) === 0) return;
      const distance = Math.hypot(event.clientX - dragStart.x, event.clientY - dragStart.y);
      if (distance < DRAG_START_PX) return;
      dragStart = null;
      dragged = true;
      singleClick.cancel();
      shell.startDragging().catch(() => {});
    },

    onClick() {
      if (ui.locked) return;
      dragStart = null;
      if (dragged) {
        dragged = false; // the click that ends a window move
        return;
      }
      if (ui.menu !== null) {
        ui.menu = null;
        return;
      }
      if (!player.hasFile) return;
      if (singleClick.pending) {
        singleClick.cancel(); // the second click of a double click
        return;
      }
      singleClick.start(CLICK_WAIT_MS, () => actions.togglePlayback());
    },

    onDoubleClick() {
      if (ui.locked) return;
      singleClick.cancel();
      if (ui.mini) void actions.setMiniMode(false);
      else if (player.hasFile) void actions.toggleFullscreen();
    },

    onWheel(event) {
      if (!player.hasFile || event.deltaY === 0 || ui.locked) return;
      actions.changeVolume(event.deltaY < 0 ? WHEEL_VOLUME_STEP : -WHEEL_VOLUME_STEP);
    },
  };
}

/**
 * Window pointer-up, capturing: whatever the press focused lets go of the focus (a button, a
 * slider, the seek bar, the bar or a menu itself), so Space and Enter reach the keys and no
 * later key press shows a keyboard focus ring on it. Fields that take typed text and lists
 * keep it.
 */
export function releasePointerFocus(doc: Document = document): void {
  const focused = doc.activeElement;
  if (focused === null || focused === doc.body) return;
  if (isTextField(focused) || focused instanceof HTMLSelectElement) return;
  if (focused instanceof HTMLElement) focused.blur();
}

/** Window click, bubbling: a click outside the menu, its toggles and the stage closes the menu. */
export function closeMenuOnOutsideClick(ui: UiState, event: MouseEvent): void {
  if (ui.menu === null) return;
  const target = event.target;
  if (target instanceof Element && target.closest(".menu, [data-menu-toggle], .stage")) return;
  ui.menu = null;
}

/** Pointer down on a mini-mode resize handle: the shell resizes the window from that edge. */
export function startResize(
  shell: Pick<ShellTable, "startResizeDragging">,
  direction: ResizeDirection,
  event: PointerEvent,
): void {
  if (event.button !== 0) return;
  event.preventDefault();
  shell.startResizeDragging(direction).catch(() => {});
}
