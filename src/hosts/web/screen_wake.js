// The screen wake lock (an emscripten library, linked into game.js): asked for while the game
// wants the screen on, asked again whenever the page shows again (a hidden page loses it), and
// released when the game no longer wants it.

mergeInto(LibraryManager.library, {
  $ScreenWake: {
    wanted: false,
    lock: null,
    asking: false,

    supported: function () {
      return !!(navigator.wakeLock && navigator.wakeLock.request);
    },

    ask: function () {
      if (!ScreenWake.supported() || ScreenWake.lock || ScreenWake.asking || document.hidden) return;
      ScreenWake.asking = true;
      navigator.wakeLock.request("screen").then(function (lock) {
        ScreenWake.asking = false;
        if (!ScreenWake.wanted) {
          lock.release().catch(function () {});
          return;
        }
        ScreenWake.lock = lock;
        lock.addEventListener("release", function () {
          if (ScreenWake.lock === lock) ScreenWake.lock = null;
        });
      }).catch(function () {
        // Refused (a battery saver, a page not in front): the screen sleeps as it would.
        ScreenWake.asking = false;
      });
    },

    letGo: function () {
      const lock = ScreenWake.lock;
      ScreenWake.lock = null;
      if (lock) lock.release().catch(function () {});
    },

    // What the page's tests read.
    state: function () {
      return { supported: ScreenWake.supported(), wanted: ScreenWake.wanted, held: !!ScreenWake.lock };
    },
  },
  $ScreenWake__postset:
    'document.addEventListener("visibilitychange", function () {' +
    '  if (!document.hidden && ScreenWake.wanted) ScreenWake.ask();' +
    '});' +
    'Module["brushclashWake"] = ScreenWake;',

  page_wake_hold__deps: ["$ScreenWake"],
  page_wake_hold: function (hold) {
    ScreenWake.wanted = !!hold;
    if (ScreenWake.wanted) ScreenWake.ask();
    else ScreenWake.letGo();
  },
});
