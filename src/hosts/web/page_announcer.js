// The page's polite live region (an emscripten library, linked into game.js): each line the game
// says goes in as an element of its own, so that a screen reader says it again when it is the
// same as the last one ("Paused" twice). The lines said are kept for the page's tests.

mergeInto(LibraryManager.library, {
  page_announce: function (line) {
    const text = UTF8ToString(line);
    const said = Module["brushclashSaid"] || (Module["brushclashSaid"] = []);
    said.push(text);
    const region = document.getElementById("announce");
    if (!region) return;
    const span = document.createElement("span");
    span.textContent = text;
    region.replaceChildren(span);
  },
});
