// The vibration switch on the page (an emscripten library, linked into game.js): a round button
// beside the game's sound button, placed where the game says, that switches the vibration on or
// off. A tap on it is the page's, never the game's.

mergeInto(LibraryManager.library, {
  $HapticsSwitch: {
    button: null,

    make: function () {
      const button = document.createElement("button");
      button.id = "haptics-switch";
      button.type = "button";
      button.setAttribute("aria-label", "Vibration");
      button.style.cssText = "position:fixed;margin:0;padding:0;border:0;border-radius:50%;" +
        "background:rgba(30,30,38,0.78);color:#fff;display:flex;align-items:center;" +
        "justify-content:center;touch-action:manipulation;cursor:pointer;outline:none;z-index:1";
      // A phone shaking; struck through when off.
      button.innerHTML = '<svg viewBox="0 0 24 24" width="58%" height="58%" fill="none" stroke="currentColor" ' +
        'stroke-width="2" stroke-linecap="round"><rect x="8" y="3" width="8" height="18" rx="1.5"/>' +
        '<path d="M4 8v8M20 8v8M1.5 10v4M22.5 10v4"/><path class="off" d="M3 21L21 3"/></svg>';
      button.addEventListener("click", function (e) {
        e.preventDefault();
        Module["_brushclash_toggle_haptics"]();
      });
      document.body.appendChild(button);
      HapticsSwitch.button = button;
    },
  },

  page_haptics_switch__deps: ["$HapticsSwitch"],
  page_haptics_switch: function (left, top, width, height, on, shown) {
    if (!HapticsSwitch.button) HapticsSwitch.make();
    const button = HapticsSwitch.button;
    const style = button.style;
    style.left = left + "px";
    style.top = top + "px";
    style.width = width + "px";
    style.height = height + "px";
    button.setAttribute("aria-pressed", on ? "true" : "false");
    button.querySelector(".off").style.display = on ? "none" : "";
    button.style.opacity = on ? "1" : "0.7";
    // Hidden under the settings screen, which has its own vibration row.
    style.display = shown ? "flex" : "none";
  },
});
