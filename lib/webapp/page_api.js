// The shell's page API, injected first into the top frame of every window at document start.
//
//   window[API].core.invoke(cmd, args) -> Promise
//     args: a JSON-serialisable value (default {}), or an ArrayBuffer / typed array for a raw
//     byte payload. Resolves with the command's JSON reply; rejects with the error text itself,
//     a plain string (never an Error object).
//   window[API].event.listen(name, handler) -> Promise<unlisten function>
//     handler gets {event, payload} for every event the shell sends to this page.
//
// API (the global's name) and the channel's name are the application's; they and the invoke key
// are filled in per window. The object is frozen and cannot be replaced. The key lives only
// inside this closure: a message on the channel without it is refused.
(function () {
  'use strict';
  var API = '@LX_PAGE_API_GLOBAL@';
  if (window.top !== window || Object.prototype.hasOwnProperty.call(window, API)) return;
  var messageHandlers = window.webkit && window.webkit.messageHandlers;
  var channel = messageHandlers && messageHandlers['@LX_IPC_CHANNEL@'];
  if (!channel) return;

  // Everything the API uses is taken now, before any page script can replace it.
  var key = '@LX_INVOKE_KEY@';
  var post = channel.postMessage.bind(channel);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var isView = ArrayBuffer.isView;
  var U8 = Uint8Array;
  var AB = ArrayBuffer;
  var PromiseCtor = Promise;
  var then = Function.prototype.call.bind(Promise.prototype.then);
  var resolved = Promise.resolve.bind(Promise);
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var create = Object.create;
  var toText = String;
  var nativeBase64 = U8.prototype.toBase64 && Function.prototype.call.bind(U8.prototype.toBase64);
  var fromCharCode = String.fromCharCode;
  var applyFn = Function.prototype.call.bind(Function.prototype.apply);
  var btoaFn = btoa;
  var report = typeof reportError === 'function' ? reportError : function (e) { setTimeout(function () { throw e; }); };

  // Typed arrays do not survive the trip to the shell as bytes; base64 text does.
  function base64(bytes) {
    if (nativeBase64) return nativeBase64(bytes);
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) binary += applyFn(fromCharCode, null, bytes.subarray(i, i + 0x8000));
    return btoaFn(binary);
  }

  // One string per call, cheaper to carry and read than an object: the key, the kind of payload
  // ('j' JSON text, 'b' base64 bytes), the command as a JSON string, then the payload.
  function message(cmd, args) {
    var name = stringify(cmd);
    if (args instanceof AB) return key + 'b' + name + base64(new U8(args));
    if (isView(args)) return key + 'b' + name + base64(new U8(args.buffer, args.byteOffset, args.byteLength));
    var text = stringify(args === undefined ? {} : args);
    return key + 'j' + name + (text === undefined ? 'null' : text);
  }

  function invoke(cmd, args) {
    var msg;
    try {
      msg = message(toText(cmd), args);
    } catch (e) {
      return PromiseCtor.reject(toText(e && e.message !== undefined ? e.message : e));
    }
    return new PromiseCtor(function (resolve, reject) {
      then(post(msg), function (text) {
        var reply = typeof text === 'string' ? parse(text) : text;
        if (reply && reply.ok === true) resolve(reply.value);
        else reject(reply && typeof reply.error === 'string' ? reply.error : 'no reply from the shell');
      }, function (e) {
        reject(toText(e && e.message !== undefined ? e.message : e));
      });
    });
  }

  // name -> (id -> handler); objects without prototypes so page changes to builtins do not reach them.
  var listeners = create(null);
  var nextId = 1;

  function listen(name, handler) {
    if (typeof handler !== 'function') return PromiseCtor.reject('event handler must be a function');
    name = toText(name);
    var id = nextId++;
    var forName = listeners[name] || (listeners[name] = create(null));
    forName[id] = handler;
    return resolved(function unlisten() {
      delete forName[id];
    });
  }

  function dispatch(name, payload) {
    var forName = listeners[name];
    if (!forName) return;
    for (var id in forName) {
      try {
        forName[id]({ event: name, payload: payload });
      } catch (e) {
        report(e);
      }
    }
  }

  var event = { listen: listen };
  defineProperty(event, '_dispatch', { value: dispatch });
  var api = freeze({ core: freeze({ invoke: invoke }), event: freeze(event) });
  defineProperty(window, API, { value: api, writable: false, configurable: false, enumerable: false });
})();
