// The page around the picture: how it is scaled, the fullscreen button, which keys stay
// with the page, the focus, and whether the page is shown at all. Runs after page.js.
//
// window.corvanta gains:
//   smooth   the picture is scaled smoothly (shown smaller than 640 x 400 device pixels)
//   hidden   the page is hidden: the program then converts and paints no pictures
//   filled   the window is filled with the picture without the Fullscreen API
(function () {
  const page = window.corvanta;
  const canvas = document.getElementById('screen');
  const fullscreenButton = document.getElementById('fullscreen-button');
  const againButton = document.getElementById('read-again');
  const startButton = document.getElementById('start');

  // ----- scaling: whole-pixel crisp blocks from 640 x 400 device pixels up. Below that a
  // crisp scale would drop whole columns and rows (an "M" read as an "N"), and the
  // browser's own smooth scaling of a canvas skips thin strokes when it shrinks one, so
  // the picture is drawn, filtered, into a canvas of the shown size laid over it (#view;
  // it takes no input, the picture's canvas below keeps it).
  const kCrispWidth = 640, kCrispHeight = 400;
  const frame = document.getElementById('frame');
  const view = document.createElement('canvas');
  view.id = 'view';
  view.hidden = true;
  view.setAttribute('aria-hidden', 'true');
  canvas.after(view);
  const viewPainter = view.getContext('2d', { alpha: false });
  page.smooth = false;
  let viewPending = false;
  function drawView() {
    viewPending = false;
    if (!page.smooth) return;
    viewPainter.imageSmoothingEnabled = true;
    viewPainter.imageSmoothingQuality = 'high';
    viewPainter.drawImage(canvas, 0, 0, view.width, view.height);
  }
  function setScaling(width, height) {
    const smooth = width < kCrispWidth || height < kCrispHeight;
    if (smooth) {
      view.width = Math.max(1, Math.round(width));
      view.height = Math.max(1, Math.round(height));
    }
    if (smooth !== page.smooth) {
      page.smooth = smooth;
      view.hidden = !smooth;
    }
    drawView();
  }
  function measure() {
    const r = canvas.getBoundingClientRect();
    setScaling(r.width * window.devicePixelRatio, r.height * window.devicePixelRatio);
  }
  // (The CSS size times devicePixelRatio: the device-pixel box a ResizeObserver can give is
  // not scaled under a browser's device emulation. A zoom changes the ratio: a resize.)
  if (typeof ResizeObserver === 'function') new ResizeObserver(measure).observe(canvas);
  window.addEventListener('resize', measure);
  measure();
  // Each new picture is drawn into #view after page.js has painted it (at the same frame).
  const present = Module.corvantaPresent;
  Module.corvantaPresent = function (ptr, width, height, ...changed) {
    present(ptr, width, height, ...changed);
    if (page.smooth && !viewPending) {
      viewPending = true;
      requestAnimationFrame(drawView);
    }
  };

  // ----- fullscreen: the whole page, so that the key strip and the bar stay with the
  // picture. Where the browser allows it, Escape stays the magazine's there (Keyboard
  // Lock: holding Escape leaves fullscreen). Without the Fullscreen API (an iPhone) the
  // button fills the window instead: the picture and the keys take all of it but a thin
  // bar of the page's buttons (page.filled).
  const root = document.documentElement;
  fullscreenButton.hidden = false;
  fullscreenButton.addEventListener('mousedown', function (e) { e.preventDefault(); });
  page.filled = false;
  if (document.fullscreenEnabled && root.requestFullscreen) {
    fullscreenButton.addEventListener('click', function () {
      if (document.fullscreenElement) {
        document.exitFullscreen();
        return;
      }
      root.requestFullscreen().then(function () {
        if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(function () {});
      }).catch(function () {});
    });
    document.addEventListener('fullscreenchange', function () {
      fullscreenButton.textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
      if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    });
  } else {
    const fill = function (on) {
      page.filled = on;
      root.classList.toggle('filled', on);
      fullscreenButton.textContent = on ? 'Leave the full window' : 'Fill the window';
      fullscreenButton.setAttribute('aria-pressed', on ? 'true' : 'false');
      window.scrollTo(0, 0);
      measure();
    };
    fill(false);
    fullscreenButton.addEventListener('click', function () { fill(!page.filled); });
  }

  // ----- keys the page keeps (page.js asks before it takes one for the magazine): those
  // typed while a control of the page has the focus, and the browser's Alt shortcuts
  // (Alt+Left, Alt+D, Alt+F...): the magazine's own are Alt+E and Alt+Q.
  function controlHasFocus() {
    const a = document.activeElement;
    return a && a !== canvas && a !== document.body && a !== document.documentElement;
  }
  Module.corvantaKeyStaysWithPage = function (e) {
    if (controlHasFocus()) return true;
    return e.altKey && e.code !== 'KeyE' && e.code !== 'KeyQ';
  };

  // ----- the focus: a reader who arrives at the picture from the keyboard sees a ring
  // around it until the first key or tap; on the closing text Escape moves the focus to
  // the page's button.
  // Before the run the picture takes no focus: the start button is the first Tab stop.
  canvas.tabIndex = -1;
  startButton.addEventListener('click', function () { canvas.tabIndex = 0; }, true);
  function ring(on) { frame.classList.toggle('ringed', on); }
  canvas.addEventListener('focus', function () { ring(canvas.matches(':focus-visible')); });
  canvas.addEventListener('blur', function () { ring(false); });
  document.addEventListener('keydown', function (e) {
    if (document.activeElement !== canvas) return;
    ring(false);
    if (page.state === 'ended' && e.key === 'Escape') {
      e.preventDefault();
      againButton.focus();
    }
  }, true);
  canvas.addEventListener('pointerdown', function () { ring(false); });
  Module.corvantaRing = ring;  // touch.js: a key from the strip

  // ----- a hidden page (another tab, a minimised window): web_main.cpp converts and
  // paints nothing while it is hidden, and the music goes on.
  function noteVisibility() {
    page.hidden = document.hidden;
    Module.corvantaPageHidden = document.hidden;  // read as the run starts
    if (page.state === 'running') Module._corvanta_page_hidden(document.hidden ? 1 : 0);
  }
  document.addEventListener('visibilitychange', noteVisibility);
  noteVisibility();
})();
