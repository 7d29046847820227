// Access to window.__ZUVAN__, the bridge that the native shell injects before the page runs
// (web/bridge/native-bridge.js). Without it (a plain browser) every call fails with a text, so
// the page shows why instead of stopping.

export interface NativeBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): number;
  unlisten(event: string, id: number): void;
}

declare global {
  interface Window {
    __ZUVAN__?: NativeBridge;
  }
}

export const MISSING_BRIDGE = "the native bridge is not available";

const missing: NativeBridge = {
  invoke: () => Promise.reject(MISSING_BRIDGE),
  listen: () => 0,
  unlisten: () => {},
};

export function nativeBridge(): NativeBridge {
  return (typeof window !== "undefined" && window.__ZUVAN__) || missing;
}

/** Calls a command; settles with its answer or fails with its error text. */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return nativeBridge().invoke(cmd, args) as Promise<T>;
}

/**
 * Subscribes to a named event. The promise settles once the subscription is in place and
 * gives the function that ends it.
 */
export function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  try {
    const bridge = nativeBridge();
    const id = bridge.listen(event, handler as (payload: unknown) => void);
    let ended = false;
    return Promise.resolve(() => {
      if (ended) return;
      ended = true;
      bridge.unlisten(event, id);
    });
  } catch (failure) {
    return Promise.reject(failure);
  }
}

/** The text of a failed call: the error text itself, an error's message, or the value as text. */
export function failureText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (failure && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  return String(failure);
}
