/*
 * Zuvan's page-to-native bridge, injected by the native shell as a user script at document
 * start, before any of the page's own code runs. It defines window.__ZUVAN__:
 *
 *   invoke(cmd, args) -> Promise
 *     Posts the text JSON.stringify({cmd, args}) through
 *     window.webkit.messageHandlers.zuvan.postMessage(text), which answers with a Promise of
 *     the reply text. The reply is an envelope: {"ok": value} or {"err": "text"}. invoke
 *     resolves with the value, or rejects with the error text itself (a string, never an
 *     Error object). When postMessage itself fails, invoke rejects with that failure's text.
 *     Shell built-ins use the same path under names that begin with "shell:", for example
 *     "shell:window_set_title" with {title}.
 *
 *   listen(event, handler) -> numeric id
 *   unlisten(event, id)
 *     Subscribe to and unsubscribe from a named event ("player://prop", "shell://resized", ...).
 *
 *   deliver(event, payloadJson)
 *     Called by the native side with the event name and the payload as JSON text (both passed
 *     as arguments, never pasted into code). The payload is parsed once and handed to every
 *     handler of that event in subscription order; a handler that throws does not stop the
 *     others.
 */
(function () {
  "use strict";
  if (window.__ZUVAN__) return;

  /** event name -> Map of id -> handler; a Map keeps subscription order. */
  var subscribers = new Map();
  var nextId = 1;

  function failureText(failure) {
    if (typeof failure === "string") return failure;
    if (failure && typeof failure.message === "string") return failure.message;
    return String(failure);
  }

  function readEnvelope(reply) {
    var envelope = reply;
    if (typeof reply === "string") {
      try {
        envelope = JSON.parse(reply);
      } catch (e) {
        throw "the native side sent an unreadable reply: " + failureText(e);
      }
    }
    if (envelope !== null && typeof envelope === "object") {
      if (Object.prototype.hasOwnProperty.call(envelope, "ok")) return envelope.ok;
      if (Object.prototype.hasOwnProperty.call(envelope, "err")) throw failureText(envelope.err);
    }
    throw "the native side sent a reply without a result";
  }

  function invoke(cmd, args) {
    var text;
    try {
      text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(failureText(e));
    }
    var pending;
    try {
      pending = window.webkit.messageHandlers.zuvan.postMessage(text);
    } catch (e) {
      return Promise.reject(failureText(e));
    }
    return Promise.resolve(pending).then(readEnvelope, function (failure) {
      throw failureText(failure);
    });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") throw new TypeError("listen needs a handler function");
    var id = nextId++;
    var handlers = subscribers.get(event);
    if (!handlers) {
      handlers = new Map();
      subscribers.set(event, handlers);
    }
    handlers.set(id, handler);
    return id;
  }

  function unlisten(event, id) {
    var handlers = subscribers.get(event);
    if (!handlers) return;
    handlers.delete(id);
    if (handlers.size === 0) subscribers.delete(event);
  }

  function deliver(event, payloadJson) {
    var handlers = subscribers.get(event);
    if (!handlers) return;
    var payload;
    try {
      payload = typeof payloadJson === "string" ? JSON.parse(payloadJson) : payloadJson;
    } catch (e) {
      console.error("zuvan: unreadable payload of " + event + ": " + failureText(e));
      return;
    }
    // Handlers added while delivering wait for the next event; handlers removed meanwhile
    // are skipped.
    var ids = Array.from(handlers.keys());
    for (var i = 0; i < ids.length; i++) {
      var handler = handlers.get(ids[i]);
      if (!handler) continue;
      try {
        handler(payload);
      } catch (e) {
        console.error("zuvan: a handler of " + event + " failed:", e);
      }
    }
  }

  Object.defineProperty(window, "__ZUVAN__", {
    value: Object.freeze({ invoke: invoke, listen: listen, unlisten: unlisten, deliver: deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
