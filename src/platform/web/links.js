// Links into the issue, the reader's way back and forward, the options kept, and the
// screen's text for screen readers: the page's side of web_links.cpp.
//  - The address's fragment: page words separated by "&". issue=URL and watch=1 belong to
//    the page (issue.js); the other word is the magazine's page link: #review=Dragonmo (a
//    saved review's name without .rev), #article=3, #rankings, #rankings-cumulative,
//    #menu=groups (see platform/program.h), opening the issue at that page with the
//    start-up prompt answered with the mouse (a tap is then a click wherever the magazine
//    reads the mouse), or as the reader answered it before (the options kept). A fragment
//    that names nothing opens the main menu, and a note says so.
//  - History: each screen the reader reaches gets an entry (a screen with a link, and one
//    reached from it through the menus, such as a release list), so the browser's Back and
//    Forward step through them: the run is asked to move to the entry's link
//    (corvanta_request_link) and from there the reader's own keys are typed (the entries
//    chosen, the page turned). Escape back to the screen of the entry before goes back in
//    the history instead of adding one. The address shows the screen's link (none for a
//    screen no link opens); a reload opens the same screen at the same page, without the
//    start click where the browser lets sound start at once (else with one).
//  - Options: the settings the program tells (pc::DescribeSettings) are kept in
//    localStorage ("corvanta.options") and given back on the next run's command line; the
//    "Forget my options" buttons remove them.
//  - Words: the canvas is an application (keys go to it without a change of mode) with a
//    name; inside the main landmark a region that is not live (#screen-words) holds the
//    whole screen in words (a heading, a menu as a list with its current entry marked,
//    the page shown), and a short polite live region (#screen-news) says only what
//    changed: "BBS Adverts, 2 of 5", "Page 2 of 4", which ranking table, a saved file.
//  - A line the program writes to standard error is shown on the page for a while
//    (#link-note) and told to a screen reader.
// window.corvanta gains screenLink, screenText and screenPlace (the screen's last
// description), news (the live region's last words), notes (the lines shown), place and
// entry (the history entry's place and number), moving (a move to an entry under way).
(function () {
  const page = window.corvanta;
  const input = Module.corvantaInput;
  const main = document.getElementById('magazine');
  const canvas = document.getElementById('screen');
  const kOptions = 'corvanta.options', kEntries = 'corvanta.entries';
  const keys = { enter: 256, up: 260, down: 261, pageDown: 265 };

  // ----- the words: the whole screen (not live) and what changed (polite, short)
  const words = document.createElement('section');
  words.id = 'screen-words';
  words.className = 'words';
  words.setAttribute('aria-label', 'The screen in words');
  main.appendChild(words);
  const news = document.createElement('div');
  news.id = 'screen-news';
  news.className = 'words';
  news.setAttribute('aria-live', 'polite');
  news.setAttribute('aria-atomic', 'true');
  main.appendChild(news);
  page.news = '';
  let quiet = false;  // while the run is moved to a history entry: only its end is told
  function say(text) {
    if (!text || quiet) return;
    // The same words twice are still told: a readers' live region speaks only a change.
    news.textContent = text === page.news ? text + '\u00a0' : text;
    page.news = text;
  }

  const note = document.createElement('div');
  note.id = 'link-note';
  note.setAttribute('role', 'alert');
  note.hidden = true;
  note.style.cssText = 'position:fixed;top:0.8em;left:50%;transform:translateX(-50%);max-width:90vw;z-index:2;' +
    'padding:0.5em 1em;background:#123;color:#eee;border:2px solid #4af;border-radius:6px;font-size:1em;';
  main.appendChild(note);
  let noteTimer = null;
  function showNote(text) {
    note.textContent = text;
    note.hidden = false;
    clearTimeout(noteTimer);
    noteTimer = setTimeout(function () { note.hidden = true; }, 15000);
  }
  Module.corvantaShowNote = showNote;

  // ----- the address
  // The fragment's words: issue= and watch= as they came, and the page link as one word of
  // printable ASCII (anything else stays as '?', which no link holds, so the magazine
  // says that it names nothing).
  function readAddress() {
    const address = { issuePart: '', issue: null, watch: false, link: '' };
    const links = [];
    for (const part of location.hash.replace(/^#/, '').split('&')) {
      if (!part) continue;
      let text = part;
      try { text = decodeURIComponent(part); } catch (e) { /* kept as it came */ }
      if (part.startsWith('issue=')) {
        address.issuePart = part;
        address.issue = text.slice('issue='.length);
      } else if (part === 'watch=1') {
        address.watch = true;
      } else {
        links.push(text.replace(/[^\x21-\x7e]/g, '?'));
      }
    }
    address.link = links.join(' ');  // more than one: the magazine says a link opens one page
    return address;
  }
  const loaded = readAddress();
  Module.corvantaAddress = loaded;  // for issue.js
  function addressOf(link) {
    const parts = [];
    if (loaded.issuePart) parts.push(loaded.issuePart);
    if (loaded.watch) parts.push('watch=1');
    if (link) parts.push(link);
    return parts.length ? '#' + parts.join('&') : location.pathname + location.search;
  }

  // ----- options kept
  function keptOptions() {
    try { return localStorage.getItem(kOptions) || ''; } catch (e) { return ''; }
  }
  const forgetButtons = ['forget-options', 'forget-options-again'].map((id) => document.getElementById(id));
  function showForget() {
    const kept = keptOptions() !== '';
    for (const button of forgetButtons) if (button) button.hidden = !kept;
    page.optionsKept = kept;
  }
  for (const button of forgetButtons) {
    if (!button) continue;
    button.addEventListener('click', function () {
      try { localStorage.removeItem(kOptions); } catch (e) { /* nothing kept */ }
      showForget();
      say('Your options are forgotten; the next run starts with the magazine\'s own.');
      showNote('Your options are forgotten.');
    });
  }
  showForget();
  function keepOptions(settings) {
    if (!settings || settings === keptOptions()) return;
    try { localStorage.setItem(kOptions, settings); } catch (e) { return; }
    showForget();
  }

  // ----- history entries: a place is where a screen is reached from: a link, then the
  // entries chosen below it (path), and the page's screen shown (page).
  const navigation = (performance.getEntriesByType && performance.getEntriesByType('navigation')[0]) || {};
  const returning = (navigation.type === 'reload' || navigation.type === 'back_forward') &&
    history.state && history.state.corvanta;
  let entries = [];  // the places of this page's history entries, by number
  let entry = 0;     // the number of the entry shown
  if (returning) {
    try { entries = JSON.parse(sessionStorage.getItem(kEntries) || '[]'); } catch (e) { entries = []; }
    entry = history.state.entry || 0;
    entries[entry] = history.state.place;
  }
  page.entry = entry;
  page.place = null;
  const samePlace = (a, b) => Boolean(a && b) && a.link === b.link && a.path.join() === b.path.join();
  function record(place, push) {
    const state = { corvanta: true, entry: push ? entry + 1 : entry, place: place };
    const url = addressOf(place.path.length ? '' : place.link);
    if (push) history.pushState(state, '', url); else history.replaceState(state, '', url);
    entry = state.entry;
    entries.length = entry + 1;
    entries[entry] = place;
    page.entry = entry;
    page.place = place;
    try { sessionStorage.setItem(kEntries, JSON.stringify(entries)); } catch (e) { /* the entries live here only */ }
  }

  const signature = (text, place) => place.kind + '|' + place.of + '|' + text.split('\n')[0];
  let shown = null;  // the last description: {link, text, place}
  let expectPop = -1;  // the entry a history.back() of ours goes to

  // Where the screen just described is reached from (the program tells it: for a screen no
  // link opens, the nearest one on the way with a link and the entries chosen from
  // there), or null (the prompt, the start-up screen, the closing text: no entry is made).
  function placeOf(link, place) {
    if (link) return { link: link, path: [], page: place.kind === 2 ? place.at : 1 };
    if (place.from) return { link: place.from, path: place.path.slice(), page: 1 };
    return null;
  }

  function follow(link, place) {
    if (page.state !== 'running') return;
    const now = placeOf(link, place);
    if (!now) return;
    if (samePlace(now, page.place)) {
      if (now.page !== page.place.page) record(now, false);  // a page turned: the same entry
      return;
    }
    if (page.place === null) {
      record(now, false);  // the run's first screen: the entry it was opened at
    } else if (entry > 0 && samePlace(now, entries[entry - 1])) {
      // Escape back to the screen of the entry before: back in the history, as Back does.
      expectPop = entry - 1;
      entry -= 1;
      page.entry = entry;
      page.place = Object.assign({}, entries[entry], { page: now.page });
      history.back();
    } else {
      record(now, true);
    }
  }

  // ----- a move to a history entry: the link asked for, then the reader's keys
  let move = null;
  page.moving = false;
  function typeKey(code) { input.queue([input.KEY, code, 0]); }
  function endMove(ok) {
    clearInterval(move.timer);
    const target = move.target;
    move = null;
    page.moving = false;
    quiet = false;
    if (ok) {
      target.page = shown && shown.place.kind === 2 ? shown.place.at : 1;
      record(target, false);
    }
    if (shown) say(newScreenWords(shown.text, shown.place, shown.link));
  }
  function step() {
    if (!move) return;
    const now = performance.now();
    if (now - move.started > 10000 || page.state !== 'running') {
      endMove(false);
      return;
    }
    if (move.waiting && now - move.waiting < 1000) return;  // a key's screen not yet told
    move.waiting = 0;
    const place = shown ? shown.place : { kind: 0, at: 0, of: 0 };
    const target = move.target;
    if (move.phase === 'link') {
      if (!shown || shown.link !== target.link || (!move.told && now - move.started < 400)) return;
      move.phase = 'path';
    }
    if (move.phase === 'path') {
      if (move.step < target.path.length) {
        const k = target.path[move.step];
        if (place.kind !== 1 || k > place.of || move.keys++ > 64) {
          endMove(false);
          return;
        }
        if (place.at === k) {
          move.step++;
          typeKey(keys.enter);
        } else {
          typeKey(place.at < k ? keys.down : keys.up);
        }
        move.waiting = now;
        return;
      }
      move.phase = 'page';
    }
    if (move.phase === 'page') {
      if (place.kind === 2 && place.at < target.page && place.at < place.of && move.keys++ <= 64) {
        typeKey(keys.pageDown);
        move.waiting = now;
        return;
      }
      endMove(true);
    }
  }
  function moveTo(target) {
    if (move) clearInterval(move.timer);
    move = { target: Object.assign({}, target), phase: 'link', step: 0, keys: 0, started: performance.now(),
      told: false, waiting: 0, timer: setInterval(step, 100) };
    page.moving = true;
    quiet = true;
    const bytes = lengthBytesUTF8(target.link) + 1;
    const at = _malloc(bytes);
    stringToUTF8(target.link, at, bytes);
    Module._corvanta_request_link(at);
    _free(at);
  }

  // Back, Forward, or an address the reader changed during the run.
  window.addEventListener('popstate', function (e) {
    const state = e.state && e.state.corvanta ? e.state : null;
    if (state && state.entry === expectPop) {  // our own step back (Escape to the entry before)
      expectPop = -1;
      return;
    }
    expectPop = -1;
    const address = readAddress();
    const sameIssue = address.issuePart === loaded.issuePart && address.watch === loaded.watch;
    if (page.state === 'ended' || (page.state === 'running' && !sameIssue)) {
      location.reload();  // another issue, or a run that is over: the page again, there
      return;
    }
    if (page.state !== 'running') return;  // before the run: the start reads the address
    let target = state ? state.place : null;
    if (state) {
      entry = state.entry;
    } else {
      // An address the reader typed: its link as a new entry in place of the one made.
      target = { link: address.link || 'menu=main', path: [], page: 1 };
      entry = Math.max(0, entry);
      history.replaceState({ corvanta: true, entry: entry, place: target }, '', location.href);
      entries.length = entry + 1;
      entries[entry] = target;
    }
    page.entry = entry;
    moveTo(target);
  });

  // ----- the run's start: the command line, and going on where a reload left off
  Module.corvantaCommandLine = function () {
    const link = returning ? history.state.place.link : loaded.link;
    const kept = keptOptions();
    const answer = kept ? kept : (link ? '/M' : '');
    return [answer, link].filter(Boolean).join(' ');
  };
  (Module.corvantaOnReady = Module.corvantaOnReady || []).push(function () {
    if (returning) Module.corvantaStart(true, 'Click to go on where you were');
  });
  Module.corvantaReadAgain = function () {
    history.replaceState(null, '', addressOf(''));  // from the start, not where it ended
  };
  // A reload's place below its link (the entries chosen, the page turned) is reached with
  // the reader's keys once its link's screen is shown.
  let resume = returning ? Object.assign({}, history.state.place) : null;

  // ----- the screen described
  const lines = (text) => text.replace(/\n$/, '').split('\n');
  const tables = { rankings: 'this issue\'s table', 'rankings-cumulative': 'the cumulative table' };
  function tableName(link) {
    const [stem, by] = link.split('=');
    if (!(stem in tables)) return '';
    return tables[stem] + (by === 'size' ? ', by size' : ', by score');
  }
  function heading(text) {
    return lines(text).find((l) => l.trim() !== '') || '';
  }
  function entryLine(text, place) {
    // The selected entry's caption: the at-th line that can be chosen.
    let n = 0;
    const all = lines(text);
    for (let i = 1; i < all.length && i < 32; i++) {
      if ((place.choosable >>> i) & 1) {
        if (++n === place.at) return all[i].replace(/ \(selected\)$/, '');
      }
    }
    return '';
  }
  function newScreenWords(text, place, link) {
    if (place.kind === 1) {
      const title = lines(text)[0];
      return place.at ? `${title}, ${entryLine(text, place)}, ${place.at} of ${place.of}`
        : `${title}, ${place.of} entries`;
    }
    if (place.kind === 2) {
      const table = tableName(link);
      return `${heading(text)}${table ? ', ' + table : ''}, page ${place.at} of ${place.of}`;
    }
    const all = lines(text).filter((l) => l.trim() !== '');
    return all.length <= 4 ? all.join('. ') : all[0];
  }
  // What changed between two descriptions of one screen: the selection, the page, the
  // ranking table, or the lines that differ (the options).
  function changeWords(before, text, place, link) {
    if (place.kind === 1 && place.at !== before.place.at) return `${entryLine(text, place)}, ${place.at} of ${place.of}`;
    if (place.kind === 2) {
      const table = link !== before.link ? tableName(link) : '';
      return `${table ? table.charAt(0).toUpperCase() + table.slice(1) + ', page' : 'Page'} ${place.at} of ${place.of}`;
    }
    const old = new Set(lines(before.text));
    return lines(text).filter((l) => l.trim() !== '' && !old.has(l)).join('. ');
  }
  const sameScreen = (a, text, place) => Boolean(a) && a.place.kind === place.kind &&
    signature(a.text, a.place) === signature(text, place) && (place.kind !== 2 || a.text === text);

  function element(tag, text, attributes) {
    const e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    for (const [name, value] of Object.entries(attributes || {})) e.setAttribute(name, value);
    return e;
  }
  function drawWords(text, place) {
    const all = lines(text);
    const parts = [element('h2', place.kind === 2 ? heading(text) : all[0])];
    if (place.kind === 1) {
      let list = null, n = 0;
      for (let i = 1; i < all.length; i++) {
        const choosable = i < 32 && ((place.choosable >>> i) & 1);
        if (!choosable) {
          list = null;
          if (all[i].trim() !== '') parts.push(element('p', all[i]));
          continue;
        }
        if (!list) parts.push(list = element('ul'));
        const item = element('li', all[i].replace(/ \(selected\)$/, ''));
        if (++n === place.at) item.setAttribute('aria-current', 'true');
        list.appendChild(item);
      }
    } else if (place.kind === 2) {
      parts.push(element('p', `Page ${place.at} of ${place.of}`, { id: 'screen-page' }));
      parts.push(element('div', all.slice(0).join('\n')));
    } else {
      for (const l of all.slice(1)) if (l.trim() !== '') parts.push(element('p', l));
    }
    words.replaceChildren(...parts);
  }

  Module.corvantaDescribeScreen = function (link, text, place, settings) {
    const before = shown;
    shown = { link: link, text: text, place: place };
    page.screenLink = link;
    page.screenText = text;
    page.screenPlace = place;
    keepOptions(settings);
    drawWords(text, place);
    if (move) {
      move.told = true;
      move.waiting = 0;
      step();
    } else {
      say(sameScreen(before, text, place) ? changeWords(before, text, place, link) : newScreenWords(text, place, link));
      if (resume && link === resume.link) {
        const target = resume;
        resume = null;
        if (target.path.length || target.page > 1) {
          move = { target: target, phase: 'path', step: 0, keys: 0, started: performance.now(), told: true, waiting: 0,
            timer: setInterval(step, 100) };
          page.moving = true;
          quiet = true;
          step();
          return;
        }
      }
      follow(link, place);
    }
  };

  // A saved review, said as it is offered.
  const offer = Module.corvantaOfferDownload;
  Module.corvantaOfferDownload = function (name, ptr, size) {
    offer(name, ptr, size);
    say(`Saved ${name}, ${size} bytes, as a download`);
  };

  Module.corvantaErrorLine = function (line) {
    (page.notes = page.notes || []).push(line);
    console.warn('corvanta:', line);
    showNote(line.charAt(0).toUpperCase() + line.slice(1) + '.');
    if (move) endMove(false);  // a link the run cannot open: the move is over
  };

  // The canvas's name: the issue's title once it is known (issue.js).
  Module.corvantaNameScreen = function (title) {
    canvas.setAttribute('aria-label', `${title}: the magazine. While it has the focus every key goes to it; ` +
      'its screen in words follows it on the page');
  };
  Module.corvantaNameScreen('Corvanta');
})();
