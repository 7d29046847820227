// A stand-in for the native side in unit tests: it records every call, answers from a script
// (a value, a failure text, or an answer the test settles later) and pushes events.

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = { ok: unknown } | { err: string } | { later: true };

interface Pending {
  resolve(value: unknown): void;
  reject(text: string): void;
}

export class FakeNative {
  readonly calls: Call[] = [];
  readonly #answers = new Map<string, Answer[]>();
  readonly #pending = new Map<string, Pending[]>();
  readonly #handlers = new Map<string, Map<number, (payload: unknown) => void>>();
  #nextId = 1;

  /** Answers the next call of cmd with a value; repeated answers are used in turn, the last kept. */
  answer(cmd: string, value: unknown): this {
    return this.#push(cmd, { ok: value });
  }

  fail(cmd: string, text: string): this {
    return this.#push(cmd, { err: text });
  }

  /** Leaves the next call of cmd pending until `settle` or `reject`. */
  hold(cmd: string): this {
    return this.#push(cmd, { later: true });
  }

  settle(cmd: string, value: unknown): void {
    this.#takePending(cmd).resolve(value);
  }

  reject(cmd: string, text: string): void {
    this.#takePending(cmd).reject(text);
  }

  hasAnswer(cmd: string): boolean {
    return (this.#answers.get(cmd)?.length ?? 0) > 0;
  }

  callsOf(cmd: string): Call[] {
    return this.calls.filter((call) => call.cmd === cmd);
  }

  invoke = (cmd: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    this.calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
    const queue = this.#answers.get(cmd);
    const answer = queue && queue.length > 1 ? queue.shift()! : queue?.[0];
    if (!answer) return Promise.resolve(null);
    if ("later" in answer) {
      return new Promise((resolve, reject) => {
        const list = this.#pending.get(cmd) ?? [];
        list.push({ resolve, reject });
        this.#pending.set(cmd, list);
      });
    }
    if ("err" in answer) return Promise.reject(answer.err);
    return Promise.resolve(structuredClone(answer.ok));
  };

  /** Subscribes as window.__ZUVAN__.listen does: synchronously, giving a numeric id. */
  listen = (event: string, handler: (payload: unknown) => void): number => {
    const id = this.#nextId++;
    const handlers = this.#handlers.get(event) ?? new Map();
    handlers.set(id, handler);
    this.#handlers.set(event, handlers);
    return id;
  };

  unlisten = (event: string, id: number): void => {
    this.#handlers.get(event)?.delete(id);
  };

  /** Pushes an event as the native side does: the payload goes through JSON. */
  emit(event: string, payload: unknown): void {
    const handlers = this.#handlers.get(event);
    if (!handlers) return;
    for (const handler of [...handlers.values()]) handler(JSON.parse(JSON.stringify(payload ?? null)));
  }

  listenerCount(event?: string): number {
    if (event !== undefined) return this.#handlers.get(event)?.size ?? 0;
    let total = 0;
    for (const handlers of this.#handlers.values()) total += handlers.size;
    return total;
  }

  #push(cmd: string, answer: Answer): this {
    const queue = this.#answers.get(cmd) ?? [];
    queue.push(answer);
    this.#answers.set(cmd, queue);
    return this;
  }

  #takePending(cmd: string): Pending {
    const list = this.#pending.get(cmd);
    const pending = list?.shift();
    if (!pending) throw new Error(`no pending call of ${cmd}`);
    return pending;
  }
}

/** Installs the fake as window.__ZUVAN__, so that the page's own bridge modules reach it. */
export function installFakeNative(fake = new FakeNative()): FakeNative {
  (window as unknown as { __ZUVAN__: unknown }).__ZUVAN__ = fake;
  return fake;
}

/** Lets pending promise callbacks run. */
export async function settle(rounds = 20): Promise<void> {
  for (let i = 0; i < rounds; i++) await Promise.resolve();
}
