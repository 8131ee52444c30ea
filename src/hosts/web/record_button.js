// The result screens' "Save the match record" button (an emscripten library, linked into
// game.js): placed under the game's own controls where the game says, it downloads the record
// of the run played since the page opened, as brushclash.record() gives it, named by the level
// of its first match and its seed (brushclash-level3-seed7.json; a run of several matches says
// how many, as a replay needs --matches K for them).

mergeInto(LibraryManager.library, {
  $RecordButton: {
    button: null,

    fileName: function (text) {
      const record = JSON.parse(text);
      let matches = 1;
      for (const step of record.steps || []) if (step.match > matches) matches = step.match;
      const level = record.level === undefined ? "" : "-level" + record.level;
      const seed = record.seed === undefined ? "" : "-seed" + record.seed;
      return "brushclash" + level + seed + (matches > 1 ? "-" + matches + "-matches" : "") + ".json";
    },

    download: function () {
      const text = UTF8ToString(Module["_brushclash_record"]());
      if (!text) return;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([text], { type: "application/json" }));
      link.download = RecordButton.fileName(text);
      document.body.appendChild(link);
      link.click();
      link.remove();
      // The download has its own copy once the click is handled.
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 0);
    },

    make: function () {
      const button = document.createElement("button");
      button.id = "save-record";
      button.type = "button";
      button.className = "line";
      button.textContent = "Save the match record";
      button.style.cssText = "top:0;transform:none;min-height:48px;cursor:pointer;touch-action:manipulation;" +
        "box-shadow:0 0 0 2px rgba(255,255,255,0.5)";
      button.hidden = true;
      button.addEventListener("click", function (e) {
        e.preventDefault();
        RecordButton.download();
      });
      document.body.appendChild(button);
      RecordButton.button = button;
    },
  },

  page_record_button__deps: ["$RecordButton"],
  page_record_button: function (shown, left, top, width, height) {
    if (!RecordButton.button) RecordButton.make();
    const button = RecordButton.button;
    button.hidden = !shown;
    if (!shown) return;
    // Centred under the controls, a little below them; where the page has no room under them
    // (a phone held sideways), beside them, on the side with more room; always inside the page.
    const size = button.getBoundingClientRect(), gap = 16, margin = 4;
    let x = left + width / 2 - size.width / 2, y = top + height + gap;
    if (y + size.height + margin > window.innerHeight) {
      const roomRight = window.innerWidth - (left + width), roomLeft = left;
      x = roomRight >= roomLeft ? left + width + gap : left - gap - size.width;
      y = top + height / 2 - size.height / 2;
    }
    x = Math.max(margin, Math.min(window.innerWidth - size.width - margin, x));
    y = Math.max(margin, Math.min(window.innerHeight - size.height - margin, y));
    button.style.left = x + "px";
    button.style.top = y + "px";
  },
});
