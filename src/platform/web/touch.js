// The page without a keyboard: taps on the picture, the on-screen key strip and the
// start-up prompt's two answers as buttons. Runs after page.js, whose input queue it
// feeds (Module.corvantaInput).
//
// A tap is a left click where the program follows the pointer (web_main.cpp tells the
// page through Module.corvantaMouseReading); elsewhere, as on the start-up screen and
// with the keyboard chosen, it is Space, the key those screens wait for. Once the finger
// lifts, the magazine draws no pointer until the next tap or a move of a mouse, as the
// system shows none. The strip is shown on a device whose main pointer is coarse (a touch
// screen), or by the bar's Keys button.
//
// window.corvanta gains:
//   mouseFollowed  the program follows the pointer now
//   promptShown    the prompt's answers are on the page
//   stripShown     the key strip is on the page
//   pointerHidden  the magazine draws no pointer (a finger lifted)
(function () {
  const page = window.corvanta;
  const input = Module.corvantaInput;
  const canvas = document.getElementById('screen');
  const prompt = document.getElementById('prompt');
  const strip = document.getElementById('strip');
  const keysButton = document.getElementById('keys-button');
  const kSpace = 32;
  page.mouseFollowed = false;
  page.promptShown = false;
  page.stripShown = false;

  // A control that sends the magazine a key: the picture keeps the focus when it is
  // pressed with a finger or the mouse; from the keyboard (Tab to it, Enter) it is pressed
  // like any button.
  function keyButton(button, onPress) {
    button.addEventListener('pointerdown', function (e) { e.preventDefault(); });
    button.addEventListener('mousedown', function (e) { e.preventDefault(); });
    button.addEventListener('click', function () {
      if (page.state === 'running') onPress();
    });
  }
  function typeKey(code) { input.queue([input.KEY, code, 0]); }

  // ----- the key strip
  for (const button of strip.querySelectorAll('button[data-code]')) {
    keyButton(button, function () {
      typeKey(Number(button.dataset.code));
      if (Module.corvantaRing) Module.corvantaRing(false);  // view.js
    });
  }
  function showStrip(on) {
    strip.hidden = !on;
    page.stripShown = on;
    keysButton.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  keysButton.addEventListener('mousedown', function (e) { e.preventDefault(); });
  keysButton.addEventListener('click', function () { showStrip(strip.hidden); });
  showStrip(window.matchMedia('(pointer: coarse)').matches);

  // ----- the start-up prompt: its answers on the page while it waits (the text screen
  // before the first picture of mode 13h)
  let promptPassed = false;
  function updatePrompt() {
    const shown = page.state === 'running' && !promptPassed && canvas.width === 640;
    if (shown !== page.promptShown) {
      prompt.hidden = !shown;
      page.promptShown = shown;
    }
  }
  for (const button of prompt.querySelectorAll('button[data-code]')) {
    keyButton(button, function () {
      typeKey(Number(button.dataset.code));
      promptPassed = true;
      updatePrompt();
      canvas.focus();
    });
  }
  const present = Module.corvantaPresent;
  Module.corvantaPresent = function (ptr, width, height, ...changed) {
    present(ptr, width, height, ...changed);
    if (width === 320) promptPassed = true;
    updatePrompt();
  };

  // ----- taps on the picture
  Module.corvantaMouseReading = function (on) {
    page.mouseFollowed = !!on;
    canvas.classList.toggle('follows-mouse', !!on);
  };
  page.pointerHidden = false;
  function hidePointer(on) {
    if (on === page.pointerHidden) return;
    page.pointerHidden = on;
    input.queue([input.HIDDEN, on ? 1 : 0, 0]);
  }
  canvas.addEventListener('mousemove', function () { if (page.state === 'running') hidePointer(false); });
  let finger = null;  // the pointerId of the finger that is the mouse's button, while down
  canvas.addEventListener('pointerdown', function (e) {
    if (e.pointerType !== 'touch' || page.state !== 'running') return;
    e.preventDefault();  // no mouse events after it: the tap is handled here
    if (!page.mouseFollowed) {
      typeKey(kSpace);
      return;
    }
    if (finger !== null) return;  // a second finger
    finger = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    const at = input.screenPoint(e);
    input.queue([input.MOVE].concat(at));
    hidePointer(false);
    input.queue([input.DOWN].concat(at));
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerId !== finger) return;
    input.queue([input.MOVE].concat(input.screenPoint(e)));
  });
  function lift(e) {
    if (e.pointerId !== finger) return;
    finger = null;
    input.queue([input.UP].concat(input.screenPoint(e)));
    hidePointer(true);
  }
  canvas.addEventListener('pointerup', lift);
  canvas.addEventListener('pointercancel', lift);
})();
