// Desktop bridge and launcher guard for every window of the shell. Runs at document start in
// the top frame, before any script of the page; nothing here may ever throw into the page.
(function () {
  "use strict";

  var PLATFORM_DOMAIN = "@PLATFORM_DOMAIN@";

  // Captured before the page can replace them.
  var NativePromise = window.Promise;
  var NativeURL = window.URL;
  var trim = String.prototype.trim;

  function toInt32Saturating(x) {
    if (x !== x) return 0;
    if (x >= 2147483647) return 2147483647;
    if (x <= -2147483648) return -2147483648;
    return Math.trunc(x);
  }

  // ---- Desktop bridge: the panel's speech messages become the shell's speech commands. ----
  (function desktopBridge() {
    var MAX_TEXT = 400; // UTF-16 code units
    var DEFAULT_LANG = "fa-IR";
    var DEFAULT_RATE = 1.0;
    var MESSAGE_PREFIX = "lumox.tts.";
    var LOOPBACK_HOSTS = ["localhost", "127.0.0.1"];

    try {
      if (window.__LUMOX_DESKTOP_BRIDGE_INSTALLED__) return;
      window.__LUMOX_DESKTOP_BRIDGE_INSTALLED__ = true;
      window.__LUMOX_DESKTOP__ = true;
    } catch (e) {
      return;
    }

    var nativeTtsProbed = false;
    var nativeTtsAvailable = false;

    function isTrustedOrigin(origin) {
      try {
        if (origin === window.location.origin) return true;
        var host = new NativeURL(origin).hostname;
        if (host === PLATFORM_DOMAIN) return true;
        var suffix = "." + PLATFORM_DOMAIN;
        if (host.length >= suffix.length && host.slice(host.length - suffix.length) === suffix) return true;
        return LOOPBACK_HOSTS.indexOf(host) !== -1;
      } catch (e) {
        return false;
      }
    }

    function invoke(cmd, args) {
      try {
        var api = window.__LX_SHELL__;
        if (api && api.core && api.core.invoke) return api.core.invoke(cmd, args);
      } catch (e) {}
      return null;
    }

    // The page never hears of a failed speak or stop, not even as an unhandled rejection.
    function ignoreOutcome(result) {
      try {
        if (result && typeof result.then === "function") result.then(null, function () {});
      } catch (e) {}
    }

    function probeNativeTts() {
      if (nativeTtsProbed) return NativePromise.resolve(nativeTtsAvailable);
      nativeTtsProbed = true;
      var result = invoke("tts_available", {});
      if (!result || typeof result.then !== "function") {
        nativeTtsAvailable = false;
        return NativePromise.resolve(false);
      }
      return new NativePromise(function (resolve) {
        try {
          result.then(
            function (value) {
              nativeTtsAvailable = !!value;
              resolve(nativeTtsAvailable);
            },
            function () {
              nativeTtsAvailable = false;
              resolve(false);
            }
          );
        } catch (e) {
          nativeTtsAvailable = false;
          resolve(false);
        }
      });
    }

    function whenAvailable(then) {
      probeNativeTts().then(function (available) {
        try {
          if (available) then();
        } catch (e) {}
      });
    }

    function speak(data) {
      var text = typeof data.text === "string" ? trim.call(data.text.slice(0, MAX_TEXT)) : "";
      if (!text) return;
      var lang = typeof data.lang === "string" ? data.lang : DEFAULT_LANG;
      var rate = typeof data.rate === "number" && data.rate > 0 && data.rate <= 2 ? data.rate : DEFAULT_RATE;
      whenAvailable(function () {
        ignoreOutcome(invoke("tts_speak", { text: text, lang: lang, rate: rate }));
      });
    }

    function stop() {
      if (nativeTtsAvailable) ignoreOutcome(invoke("tts_stop", {}));
    }

    function ping(event) {
      var source = event.source;
      var origin = event.origin;
      whenAvailable(function () {
        try {
          var target = source || window;
          target.postMessage({ type: "lumox.tts.pong" }, origin === "null" ? "*" : origin);
        } catch (e) {}
      });
    }

    function onMessage(event) {
      try {
        var data = event.data;
        if (!data) return;
        var type = data.type;
        if (typeof type !== "string" || type.indexOf(MESSAGE_PREFIX) !== 0) return;
        if (!isTrustedOrigin(event.origin)) return;
        if (type === "lumox.tts.speak") speak(data);
        else if (type === "lumox.tts.stop") stop();
        else if (type === "lumox.tts.ping") ping(event);
      } catch (e) {}
    }

    try {
      window.addEventListener("message", onMessage);
    } catch (e) {}
  })();

  // ---- Scope guard: a window that lands on the platform's launcher goes back to its panel. ----
  (function scopeGuard() {
    var KEEP_PARAMS = ["auth", "next", "redirect", "share", "lumox_sso", "signin", "login", "ticket"];
    var LAUNCHER_ENTRY_PATHS = ["", "/", "/index.html", "/index.htm", "/home"];
    var UNGUARDED_PANEL = "/app/browser";
    var BOUNCE_KEY = "lumox.scope.bounce";
    var BOUNCE_LIMIT = 3;
    var BOUNCE_WINDOW_MS = 15000;
    var FALLBACK_PARAM = "lxb";
    var FALLBACK_LIMIT = 2;

    function isLauncherEntry(path) {
      return LAUNCHER_ENTRY_PATHS.indexOf(path) !== -1;
    }

    // Scheme, host and port; opaque origins are compared the same way, never as "null".
    function sameOrigin(a, b) {
      return a.protocol === b.protocol && a.hostname === b.hostname && a.port === b.port;
    }

    function parseAbsolute(text) {
      try {
        return new NativeURL(text);
      } catch (e) {
        return null;
      }
    }

    // Where the window should go back to, or "" to leave the page alone. Reads only its arguments.
    function scopeTarget(start, here, referrer) {
      try {
        var startUrl = parseAbsolute(start);
        var hereUrl = parseAbsolute(here);
        if (!startUrl || !hereUrl) return "";
        if (!sameOrigin(startUrl, hereUrl)) return "";
        var panel = /^\/app\/([^\/]+)/.exec(startUrl.pathname);
        if (!panel) return "";
        var ownPanel = "/app/" + panel[1];
        if (ownPanel === UNGUARDED_PANEL) return "";
        var path = hereUrl.pathname;
        if (path === ownPanel || path.indexOf(ownPanel + "/") === 0) return "";
        var params = hereUrl.searchParams;
        for (var i = 0; i < KEEP_PARAMS.length; i++) {
          if (params.has(KEEP_PARAMS[i])) return "";
        }
        if (isLauncherEntry(path)) return startUrl.href;
        if (referrer) {
          var from = parseAbsolute(referrer);
          if (from && sameOrigin(from, startUrl) && isLauncherEntry(from.pathname)) return startUrl.href;
        }
        return "";
      } catch (e) {
        return "";
      }
    }

    try {
      if (window.__LX_SCOPE_GUARD__) return;
      window.__LX_SCOPE_GUARD__ = true;
      window.__lxScopeTarget = scopeTarget;
    } catch (e) {
      return;
    }

    // The bounce count kept in the address when sessionStorage cannot be used.
    function fallbackBounce(here, target) {
      var seen = 0;
      var found = /[?&]lxb=(\d*)/.exec(here);
      if (found && found[1]) seen = toInt32Saturating(parseInt(found[1], 10));
      if (seen >= FALLBACK_LIMIT) return;
      try {
        var next = new NativeURL(target);
        next.searchParams.set(FALLBACK_PARAM, String(seen + 1));
        window.location.replace(next.href);
      } catch (e) {}
    }

    // True when a bounce may be made now (and has been counted); false when the limit is reached.
    // Throws when sessionStorage cannot be used.
    function countBounce() {
      var storage = window.sessionStorage;
      var count = 0;
      var stored = storage.getItem(BOUNCE_KEY);
      if (typeof stored === "string" && stored !== "") {
        var record = JSON.parse(stored);
        if (
          record &&
          typeof record === "object" &&
          typeof record.t === "number" &&
          Date.now() - record.t < BOUNCE_WINDOW_MS &&
          typeof record.n === "number"
        ) {
          count = toInt32Saturating(record.n);
        }
      }
      if (count >= BOUNCE_LIMIT) return false;
      storage.setItem(BOUNCE_KEY, JSON.stringify({ n: count + 1, t: Date.now() }));
      return true;
    }

    try {
      if (window.top !== window) return;
      var panelUrl = window.__LX_PANEL_URL;
      if (typeof panelUrl !== "string" || panelUrl === "") return;
      var here = window.location.href;
      var referrer = "";
      try {
        referrer = document.referrer ? String(document.referrer) : "";
      } catch (e) {
        referrer = "";
      }
      var target = scopeTarget(panelUrl, here, referrer);
      if (!target) return;
      var allowed;
      try {
        allowed = countBounce();
      } catch (e) {
        fallbackBounce(here, target);
        return;
      }
      if (allowed) window.location.replace(target);
    } catch (e) {}
  })();
})();
