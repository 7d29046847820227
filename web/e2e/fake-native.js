// Stands in for the native side inside the page: WebKit's script-message handler
// `window.webkit.messageHandlers.zuvan`. It records every call, answers from the test's
// script and keeps held answers until the test releases them. Installed as an init script
// together with the real bridge (web/bridge/native-bridge.js); the test pushes events through
// window.__ZUVAN__.deliver.
//
// script.answers: command name → one envelope ({ok: value} or {err: text}), {hold: true} to
// leave the call pending, or a list of those used in turn (the last one kept). A command with
// no answer gets {ok: null}.
// script.hidden: the document says it is hidden and runs no animation frames.
// Each recorded call carries `at`, the page clock (performance.now()) when it was made.
function installFakeNative(script) {
  "use strict";
  const calls = [];
  const held = new Map();
  const answers = (script && script.answers) || {};
  const violations = [];

  document.addEventListener("securitypolicyviolation", (event) => {
    violations.push({ directive: event.violatedDirective, blocked: event.blockedURI, sample: event.sample });
  });

  if (script && script.hidden) {
    Object.defineProperty(Document.prototype, "visibilityState", { configurable: true, get: () => "hidden" });
    Object.defineProperty(Document.prototype, "hidden", { configurable: true, get: () => true });
    window.requestAnimationFrame = () => 0;
  }

  function nextAnswer(cmd) {
    const answer = answers[cmd];
    if (Array.isArray(answer)) return answer.length > 1 ? answer.shift() : answer[0];
    return answer;
  }

  window.__fake = {
    calls,
    violations,
    /** Settles the oldest held call of cmd with an envelope; false when none is held. */
    release(cmd, envelope) {
      const list = held.get(cmd) || [];
      const resolve = list.shift();
      if (!resolve) return false;
      resolve(JSON.stringify(envelope));
      return true;
    },
  };

  window.webkit = {
    messageHandlers: {
      zuvan: {
        postMessage(text) {
          const { cmd, args } = JSON.parse(text);
          calls.push({ cmd, args, at: performance.now() });
          const answer = nextAnswer(cmd);
          if (answer && answer.hold) {
            return new Promise((resolve) => {
              const list = held.get(cmd) || [];
              list.push(resolve);
              held.set(cmd, list);
            });
          }
          return Promise.resolve(JSON.stringify(answer || { ok: null }));
        },
      },
    },
  };
}
