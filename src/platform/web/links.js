// Links into the issue and the screen's text for screen readers: the page's side of
// web_links.cpp.
//  - The address's fragment is the magazine's command line: #review=Dragonmo (a saved
//    review's name without .rev), #article=3, #rankings, #rankings-cumulative,
//    #menu=groups (see platform/program.h) open the issue at that page, the start-up
//    prompt answered with the mouse when the device has a fine pointer, else with the
//    keyboard. A fragment that names nothing opens the main menu, and a note says so.
//  - The address follows the screen shown (history.replaceState): copied, it opens the
//    page being read; a screen no link opens leaves the address without a fragment. A
//    fragment changed from outside during a run loads the page again at it.
//  - The canvas has a label; a visually hidden live region (#screen-text) holds the text
//    of the screen shown, which a screen reader reads. Nothing of it is drawn.
//  - A line the program writes to standard error is shown on the page for a while
//    (#link-note) and told to a screen reader.
// window.corvanta.screenLink and .screenText hold the screen's last description,
// .notes the lines shown.
(function () {
  const canvas = document.getElementById('screen');
  canvas.setAttribute('aria-label', "Corvanta Issue# 2 '93, the magazine's screen; its text is read out below it");

  const hidden = 'position:absolute;width:1px;height:1px;margin:-1px;padding:0;border:0;overflow:hidden;' +
    'clip:rect(0 0 0 0);clip-path:inset(50%);white-space:pre-wrap;';
  const region = document.createElement('div');
  region.id = 'screen-text';
  region.setAttribute('aria-live', 'polite');
  region.style.cssText = hidden;
  document.body.appendChild(region);

  const note = document.createElement('div');
  note.id = 'link-note';
  note.setAttribute('role', 'alert');
  note.hidden = true;
  note.style.cssText = 'position:fixed;top:0.8em;left:50%;transform:translateX(-50%);max-width:90vw;' +
    'padding:0.5em 1em;background:#123;color:#eee;border:2px solid #4af;border-radius:6px;font-size:1em;';
  document.body.appendChild(note);
  let noteTimer = null;

  function state() { return window.corvanta || {}; }

  // The fragment as one word of printable ASCII; anything else stays as '?', which no
  // link holds, so the magazine says that it names nothing.
  function fragment() {
    let text = location.hash.replace(/^#/, '');
    try { text = decodeURIComponent(text); } catch (e) { /* kept as it came */ }
    return text.replace(/[^\x21-\x7e]/g, '?');
  }

  Module.corvantaCommandLine = function () {
    const link = fragment();
    if (!link) return '';
    const fine = window.matchMedia && window.matchMedia('(pointer: fine)').matches;
    return (fine ? '/M ' : '/N ') + link;
  };

  // Until the first screen a link opens (the prompt, the start-up screen), the address
  // keeps the fragment the run was started with.
  let linked = false;
  Module.corvantaDescribeScreen = function (link, text) {
    const page = state();
    if (page.screenText !== text) region.textContent = text;
    page.screenLink = link;
    page.screenText = text;
    linked = linked || link !== '';
    if (linked && location.hash !== (link ? '#' + link : '')) {
      history.replaceState(history.state, '', link ? '#' + link : location.pathname + location.search);
    }
  };

  // A fragment changed from outside during a run (the reader edits the address, an
  // archive page points its frame at another page) opens the issue again there; the
  // program's own changes (replaceState) fire no hashchange.
  window.addEventListener('hashchange', function () {
    const page = state();
    if (page.state === 'running' || page.state === 'ended') location.reload();
  });

  Module.corvantaErrorLine = function (line) {
    const page = state();
    (page.notes = page.notes || []).push(line);
    console.warn('corvanta:', line);
    note.textContent = line.charAt(0).toUpperCase() + line.slice(1) + '.';
    note.hidden = false;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () { note.hidden = true; }, 15000);
  };
})();
