// The page's side of the browser back end (web_main.cpp): the canvas, the queue of
// input events, the audio output, downloads, and the start and end of a run.
//
// window.corvanta tells the page (and its tests) how the run stands:
//   state        'loading', 'ready' (the start button waits), 'running', 'ended'; 'failed':
//                the program cannot run (loading.js)
//   status       the exit status once ended
//   frames       pictures the program presented; painted: pictures painted on the canvas
//   firstPaintAt performance.now() of the first paint
//   downloads    files offered to the reader: {name, size}
//   context      the AudioContext; output: the GainNode every sample passes through;
//                audioResting: the output is silent and its context suspended
//   autoStarted  the run began without the start click (a reload where sound may start)
//
// Before the start button is offered, each of Module.corvantaPreparations (functions
// returning a promise: the issue file a link names, issue.js) is waited for; once it is,
// each of Module.corvantaOnReady runs (links.js: a reload goes on where it was).
// Module.corvantaStart(auto) starts the run: from the start button, or without it where
// the browser lets sound start.
(function () {
  const page = {
    state: 'loading', status: null, frames: 0, painted: 0, firstPaintAt: null,
    downloads: [], context: null, output: null, autoStarted: false,
  };
  window.corvanta = page;

  const canvas = document.getElementById('screen');
  const painter = canvas.getContext('2d', { alpha: false });
  const startPanel = document.getElementById('start-panel');
  const startButton = document.getElementById('start');
  const againPanel = document.getElementById('again');

  // ----- the picture: the latest one is painted at the display's next frame, only the
  // part that changed since the last paint (the rows and columns web_main.cpp names).
  let picture = null;
  let paintPending = false;
  let dirty = null;  // [top, bottom, left, right] to paint
  function paint() {
    paintPending = false;
    if (!picture || !dirty) return;
    const box = dirty;  // top, bottom, left, right
    dirty = null;
    painter.putImageData(picture, 0, 0, box[2], box[0], box[3] - box[2], box[1] - box[0]);
    page.painted++;
    if (page.firstPaintAt === null) page.firstPaintAt = performance.now();
  }
  Module.corvantaPresent = function (ptr, width, height, top, bottom, left, right) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      picture = null;
    }
    if (!picture) {
      picture = painter.createImageData(width, height);
      top = 0;
      bottom = height;
      left = 0;
      right = width;
    }
    picture.data.set(HEAPU8.subarray(ptr + top * width * 4, ptr + bottom * width * 4), top * width * 4);
    dirty = dirty ? [Math.min(dirty[0], top), Math.max(dirty[1], bottom), Math.min(dirty[2], left), Math.max(dirty[3], right)]
      : [top, bottom, left, right];
    page.frames++;
    if (!paintPending) {
      paintPending = true;
      requestAnimationFrame(paint);
    }
  };

  // ----- input: [kind, a, b] as web_main.cpp reads them (HIDDEN: a is 1 when a finger
  // lifted and the magazine draws no pointer, 0 when the pointer moves or touches again).
  const queue = [];
  const KEY = 1, MOVE = 2, DOWN = 3, UP = 4, HIDDEN = 5;
  const SHIFT = 1, ALT = 4;
  const namedKeys = {
    Enter: 256, Escape: 257, Tab: 258, Backspace: 259, ArrowUp: 260, ArrowDown: 261,
    ArrowLeft: 262, ArrowRight: 263, PageUp: 264, PageDown: 265, Home: 266, End: 267,
    Insert: 268, Delete: 269,
  };
  function keyCode(e) {
    if (e.code === 'NumpadAdd') return 270;
    if (e.code === 'NumpadSubtract') return 271;
    if (e.code === 'NumpadEnter') return namedKeys.Enter;
    if (e.altKey) {
      // Alt gives other characters on many layouts: the key's place names the letter.
      const m = /^Key([A-Z])$/.exec(e.code) || /^Digit([0-9])$/.exec(e.code);
      if (m) return m[1].toLowerCase().charCodeAt(0);
    }
    if (namedKeys[e.key] !== undefined) return namedKeys[e.key];
    if (e.key.length === 1) {
      const c = e.key.charCodeAt(0);
      if (c >= 32 && c <= 126) return c;
    }
    return 0;
  }
  // The program's waits: a sleep ends early when input arrives.
  let wake = null;
  Module.corvantaSleep = function (ms) {
    return new Promise(function (resolve) {
      const timer = setTimeout(function () { wake = null; resolve(); }, ms);
      wake = function () { clearTimeout(timer); wake = null; resolve(); };
    });
  };
  function queueInput(event) {
    queue.push(event);
    if (wake) wake();
  }
  // For the page's other scripts (touch.js, view.js): the queue and the screen's points.
  Module.corvantaInput = { queue: queueInput, screenPoint: screenPoint, KEY: KEY, MOVE: MOVE, DOWN: DOWN, UP: UP,
    HIDDEN: HIDDEN };

  document.addEventListener('keydown', function (e) {
    if (page.state !== 'running' || e.ctrlKey || e.metaKey) return;  // the browser's own shortcuts stay
    if (Module.corvantaKeyStaysWithPage && Module.corvantaKeyStaysWithPage(e)) return;  // view.js
    const code = keyCode(e);
    if (!code) return;
    e.preventDefault();  // the magazine's keys do not also scroll or move the focus
    queueInput([KEY, code, (e.shiftKey ? SHIFT : 0) | (e.altKey ? ALT : 0)]);
  });

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * 320 / r.width);
    const y = Math.floor((e.clientY - r.top) * 200 / r.height);
    return [Math.min(319, Math.max(0, x)), Math.min(199, Math.max(0, y))];
  }
  canvas.addEventListener('mousemove', function (e) {
    if (page.state !== 'running') return;
    const last = queue[queue.length - 1];
    if (last && last[0] === MOVE) queue.pop();  // only where the pointer is now counts
    queueInput([MOVE].concat(screenPoint(e)));
  });
  canvas.addEventListener('mousedown', function (e) {
    if (page.state !== 'running' || e.button !== 0) return;
    e.preventDefault();
    canvas.focus();
    queueInput([DOWN].concat(screenPoint(e)));
  });
  window.addEventListener('mouseup', function (e) {
    if (page.state === 'running' && e.button === 0) queueInput([UP].concat(screenPoint(e)));
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  Module.corvantaNextEvent = function (out) {
    const event = queue.shift();
    if (!event) return 0;
    for (let i = 0; i < 3; i++) HEAP32[(out >> 2) + i] = event[i];
    return event[0];
  };

  // ----- audio: chunks of samples played back to back, about 120 ms ahead. While the
  // output is silent the program rests it (page.audioResting): a suspended context
  // costs the browser nothing.
  const kLead = 0.12;
  let queuedUntil = 0;  // context time at which the queued samples end
  page.audioResting = false;
  function catchUp(context) {
    if (queuedUntil < context.currentTime + 0.005) queuedUntil = context.currentTime + 0.02;  // ran dry
  }
  Module.corvantaAudioRate = function () { return page.context ? page.context.sampleRate : 0; };
  Module.corvantaAudioWanted = function () {
    const context = page.context;
    if (!context || context.state !== 'running') return 0;
    catchUp(context);
    const wanted = Math.ceil((context.currentTime + kLead - queuedUntil) * context.sampleRate);
    return wanted > 0 ? wanted : 0;
  };
  Module.corvantaAudioRest = function () {
    page.audioResting = true;
    if (page.context) page.context.suspend();
  };
  Module.corvantaAudioWake = function () {
    page.audioResting = false;
    if (page.context) page.context.resume();
  };
  Module.corvantaAudioQueue = function (ptr, count) {
    const context = page.context;
    catchUp(context);
    const buffer = context.createBuffer(1, count, context.sampleRate);
    buffer.copyToChannel(HEAPF32.subarray(ptr >> 2, (ptr >> 2) + count), 0);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(page.output);
    source.start(queuedUntil);
    queuedUntil += count / context.sampleRate;
  };
  function makeAudio() {
    try {
      // The card's samples come about 4,700 times a second: 22,050 output samples a
      // second carry them whole (as the headless captures do) at half the browser's work.
      const context = new AudioContext({ sampleRate: 22050 });
      const output = context.createGain();
      output.connect(context.destination);
      return { context, output };
    } catch (error) {
      console.warn('corvanta: no audio output; the magazine runs without a sound card', error);
      return null;
    }
  }
  function useAudio(audio) {
    page.context = audio ? audio.context : null;
    page.output = audio ? audio.output : null;
    if (page.context) page.context.resume();
  }

  // ----- files the reader saves: offered as downloads under their own names.
  Module.corvantaOfferDownload = function (name, ptr, size) {
    const bytes = HEAPU8.slice(ptr, ptr + size);
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 60000);
    page.downloads.push({ name: name, size: size });
  };

  // ----- start and end.
  Module.corvantaRunEnded = function (status) {
    page.state = 'ended';
    page.status = status;
    againPanel.hidden = false;
    if (page.context) page.context.suspend();
  };
  document.getElementById('read-again').addEventListener('click', function () {
    if (Module.corvantaReadAgain) Module.corvantaReadAgain();  // links.js: from the start, not where it ended
    location.reload();
  });

  function run(audio) {
    if (page.state !== 'ready') return;
    useAudio(audio);
    startPanel.hidden = true;
    page.state = 'running';
    canvas.focus();
    Module.callMain([]);
  }
  // Without the click, the run begins only where the browser lets its sound start at once;
  // otherwise the button asks for the one click, its label saying where it goes on.
  Module.corvantaStart = function (auto, label) {
    if (page.state !== 'ready') return;
    if (!auto) {
      run(makeAudio());  // inside the click: the browsers let a page's sound start only so
      return;
    }
    const audio = makeAudio();
    if (!audio) {
      page.autoStarted = true;
      run(null);
      return;
    }
    const settled = new Promise(function (done) { setTimeout(done, 300); });
    Promise.race([audio.context.resume(), settled]).catch(function () {}).then(function () {
      if (audio.context.state === 'running') {
        page.autoStarted = true;
        run(audio);
      } else {
        audio.context.close().catch(function () {});
        if (label) startButton.textContent = label;
      }
    });
  };

  Module.onRuntimeInitialized = function () {
    const preparations = (Module.corvantaPreparations || []).map(function (prepare) {
      return Promise.resolve().then(prepare).catch(function (error) { console.warn('corvanta:', error); });
    });
    Promise.all(preparations).then(function () {
      page.state = 'ready';
      startButton.disabled = false;
      const touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
      startButton.textContent = touch ? 'Tap to start' : 'Click to start';
      for (const ready of Module.corvantaOnReady || []) ready();
    });
  };
  startButton.addEventListener('click', function () { Module.corvantaStart(false); });
})();
