// The page's sound output (an emscripten library, linked into game.js): an AudioContext made
// and resumed inside the first touch, click or key (a browser starts sound only from a gesture),
// and a stream of the game's mixed samples that the frame hands over and an AudioWorklet plays
// on the audio thread (a ScriptProcessorNode where the page has no worklets: an address that is
// not a secure context). The frame only copies samples into the stream; nothing here waits,
// and nothing here runs the game. A hidden page is silent. The page's audio is the browser's
// default kind: on a phone whose ringer is muted it stays silent.

mergeInto(LibraryManager.library, {
  $PageAudio: {
    // Sound kept ahead of what plays [seconds]: enough to ride over a slow frame, short enough
    // that a knock-out is heard with its flash.
    ahead: 0.1,
    // The most the stream may hold [seconds]: older sound is dropped, so it never lags the
    // picture.
    most: 0.3,
    mixerRate: 48000,
    context: null,
    // Where the samples go: the worklet's port, or the fallback's own stream.
    post: null,
    until: 0,
    fed: 0,
    peak: 0,
    carry: null,
    phase: 0,

    // A queue of stereo frames that plays what was pushed, in order, and silence when it runs
    // dry. Written as one self-contained function: the worklet gets its source.
    makeStream: function (limitFrames) {
      const chunks = [];
      let first = 0;
      let queued = 0;
      return {
        push: function (chunk) {
          chunks.push(chunk);
          queued += chunk.length / 2;
          while (queued > limitFrames && chunks.length > 1) {
            queued -= chunks[0].length / 2 - first;
            chunks.shift();
            first = 0;
          }
        },
        clear: function () {
          chunks.length = 0;
          first = 0;
          queued = 0;
        },
        pull: function (left, right) {
          let i = 0;
          while (i < left.length && chunks.length) {
            const chunk = chunks[0];
            const n = Math.min(left.length - i, chunk.length / 2 - first);
            for (let k = 0; k < n; ++k) {
              left[i + k] = chunk[2 * (first + k)];
              right[i + k] = chunk[2 * (first + k) + 1];
            }
            i += n;
            first += n;
            queued -= n;
            if (first * 2 >= chunk.length) {
              chunks.shift();
              first = 0;
            }
          }
          for (; i < left.length; ++i) left[i] = right[i] = 0;
        },
      };
    },

    workletSource: function () {
      return "const makeStream = (" + PageAudio.makeStream.toString() + ");\n" +
        "class BrushClashStream extends AudioWorkletProcessor {\n" +
        "  constructor(options) {\n" +
        "    super();\n" +
        "    this.stream = makeStream(options.processorOptions.limitFrames);\n" +
        "    this.port.onmessage = (e) => e.data === 'clear' ? this.stream.clear() : this.stream.push(e.data);\n" +
        "  }\n" +
        "  process(inputs, outputs) {\n" +
        "    const out = outputs[0];\n" +
        "    this.stream.pull(out[0], out[1] || out[0]);\n" +
        "    return true;\n" +
        "  }\n" +
        "}\n" +
        "registerProcessor('brushclash-stream', BrushClashStream);\n";
    },

    listen: function (mixerRate) {
      PageAudio.mixerRate = mixerRate;
      const unlock = function () { PageAudio.unlock(); };
      // Kept on: a phone may suspend the sound again (a call, another app), and the next touch
      // brings it back.
      for (const type of ["touchstart", "touchend", "mousedown", "keydown"])
        window.addEventListener(type, unlock, { capture: true, passive: true });
      document.addEventListener("visibilitychange", function () { PageAudio.followVisibility(); });
      Module["brushclashAudio"] = PageAudio;
    },

    // Inside a gesture: the context is made, or resumed.
    unlock: function () {
      if (document.hidden) return;
      if (!PageAudio.context) PageAudio.create();
      const context = PageAudio.context;
      if (context && context.state !== "running" && context.state !== "closed") context.resume().catch(function () {});
    },

    create: function () {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      // The default kind of sound, said outright where the browser asks: it mixes with other
      // apps' sound and obeys the ringer switch.
      if (navigator.audioSession) {
        try { navigator.audioSession.type = "ambient"; } catch (e) {}
      }
      try {
        PageAudio.context = new Context({ sampleRate: PageAudio.mixerRate, latencyHint: "interactive" });
      } catch (e) {
        PageAudio.context = new Context();
      }
      const context = PageAudio.context;
      const limitFrames = Math.ceil(PageAudio.most * context.sampleRate);
      if (context.audioWorklet && typeof AudioWorkletNode !== "undefined") {
        const url = URL.createObjectURL(new Blob([PageAudio.workletSource()], { type: "text/javascript" }));
        context.audioWorklet.addModule(url).then(function () {
          URL.revokeObjectURL(url);
          const node = new AudioWorkletNode(context, "brushclash-stream", {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: { limitFrames: limitFrames },
          });
          node.connect(context.destination);
          PageAudio.output = "worklet";
          PageAudio.post = function (chunk) {
            if (chunk === "clear") node.port.postMessage("clear");
            else node.port.postMessage(chunk, [chunk.buffer]);
          };
        }).catch(function () {
          URL.revokeObjectURL(url);
          PageAudio.useScriptProcessor(limitFrames);
        });
      } else {
        PageAudio.useScriptProcessor(limitFrames);
      }
    },

    // Plays the stream from the page's own thread: it only copies what the frames left.
    useScriptProcessor: function (limitFrames) {
      const context = PageAudio.context;
      const size = 2048;
      const node = context.createScriptProcessor(size, 0, 2);
      const stream = PageAudio.makeStream(limitFrames);
      node.onaudioprocess = function (e) {
        stream.pull(e.outputBuffer.getChannelData(0), e.outputBuffer.getChannelData(1));
      };
      node.connect(context.destination);
      // The node asks for a whole buffer at once: keep two ahead.
      PageAudio.ahead = Math.max(PageAudio.ahead, (2 * size) / context.sampleRate);
      PageAudio.output = "script-processor";
      PageAudio.post = function (chunk) {
        if (chunk === "clear") stream.clear();
        else stream.push(chunk);
      };
    },

    followVisibility: function () {
      const context = PageAudio.context;
      if (!context) return;
      if (document.hidden) {
        context.suspend().catch(function () {});
        if (PageAudio.post) PageAudio.post("clear");
        PageAudio.until = 0;
      } else {
        context.resume().catch(function () {});
      }
    },

    playing: function () {
      const context = PageAudio.context;
      return !!(context && PageAudio.post && context.state === "running" && !document.hidden);
    },

    // Mixer frames to hand over now so the stream holds `ahead` seconds; -1 when nothing plays.
    wanted: function () {
      if (!PageAudio.playing()) return -1;
      const context = PageAudio.context;
      const now = context.currentTime;
      // Run dry: what comes next plays at once.
      if (PageAudio.until < now) PageAudio.until = now;
      const missing = PageAudio.ahead - (PageAudio.until - now);
      if (missing <= 0) return 0;
      return Math.ceil(missing * PageAudio.mixerRate);
    },

    // Hands `frames` stereo frames at the mixer's rate over, at the context's rate.
    feed: function (samples, frames) {
      const context = PageAudio.context;
      const chunk = PageAudio.resample(samples, frames, context.sampleRate);
      let peak = PageAudio.peak;
      for (let i = 0; i < samples.length; ++i) peak = Math.max(peak, Math.abs(samples[i]));
      PageAudio.peak = peak;
      PageAudio.fed += frames;
      PageAudio.until += chunk.length / 2 / context.sampleRate;
      PageAudio.post(chunk);
    },

    // A copy at the context's rate: the same samples where the rates agree (the context is
    // asked for the mixer's), else read between them, carrying the last frame over to the next
    // call.
    resample: function (samples, frames, rate) {
      if (rate === PageAudio.mixerRate) return samples.slice(0, frames * 2);
      const step = PageAudio.mixerRate / rate;
      const carry = PageAudio.carry || [samples[0], samples[1]];
      const at = function (i, channel) { return i < 0 ? carry[channel] : samples[2 * i + channel]; };
      const out = [];
      // t: where the next frame out lies, in frames of this call's samples (-1 is the carry).
      let t = PageAudio.phase;
      for (; t < frames - 1; t += step) {
        const i = Math.floor(t), f = t - i;
        out.push(at(i, 0) + (at(i + 1, 0) - at(i, 0)) * f, at(i, 1) + (at(i + 1, 1) - at(i, 1)) * f);
      }
      PageAudio.phase = t - frames;
      PageAudio.carry = [samples[2 * (frames - 1)], samples[2 * (frames - 1) + 1]];
      return new Float32Array(out);
    },

    // What the page's tests read.
    state: function () {
      const context = PageAudio.context;
      return {
        context: context ? context.state : "none",
        output: PageAudio.output || "none",
        sampleRate: context ? context.sampleRate : 0,
        fed: PageAudio.fed,
        peak: PageAudio.peak,
      };
    },
  },

  page_audio_listen__deps: ["$PageAudio"],
  page_audio_listen: function (mixerRate) {
    PageAudio.listen(mixerRate);
  },

  page_audio_wanted__deps: ["$PageAudio"],
  page_audio_wanted: function () {
    return PageAudio.wanted();
  },

  page_audio_feed__deps: ["$PageAudio"],
  page_audio_feed: function (samples, frames) {
    PageAudio.feed(HEAPF32.subarray(samples >> 2, (samples >> 2) + frames * 2), frames);
  },
});
