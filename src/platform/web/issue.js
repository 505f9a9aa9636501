// Issue files in the page: the magazine opens one in place of the issue it carries, before
// the run (corvanta_open_issue, web_main.cpp). Runs after links.js.
//  - #issue=URL in the address (relative to the page) names one, fetched as the page loads.
//    Only an http or https address of the page's own site is fetched; any other (another
//    site, file:, data:, javascript:) is refused with a note and the carried issue is opened.
//  - The "Open an issue file" button and a .corvanta file dropped on the page open a file of
//    the reader's: before the run at once; during it the page starts again with it. The
//    file is kept in the tab's sessionStorage, so that a reload opens it again.
//  - A file that does not open (damaged, not an issue, too large) is refused with the
//    loader's one line on the page; the issue open before stays.
//  - With &watch=1 (an author's live preview beside `kebpack watch`) the page asks for the
//    file's Last-Modified and ETag every 300 ms and, when they change, loads itself again at
//    its own link, the screen and page it shows. The last issue that opened is kept in
//    sessionStorage: when the file cannot be fetched or does not open, that one is opened
//    instead. issue.corvanta.log beside the file (asked for once a second), when the server
//    has it and it is not empty, is the builder's message, shown above the picture.
// The page's title, its heading and the canvas's name are the open issue's title.
//
// window.corvanta gains issue: {source ('carried', 'link', 'file', 'last good'), name, title,
// refusal (the line the refused file was refused with, or null)}, and builderMessage.
(function () {
  const page = window.corvanta;
  const address = Module.corvantaAddress;
  const button = document.getElementById('open-issue');
  const chooser = document.getElementById('issue-file');
  const message = document.getElementById('issue-message');
  const nameShown = document.getElementById('issue-name');
  const heading = document.getElementById('issue-title');
  const kMostBytes = 16 << 20;  // kMostIssueFileBytes: far more than any issue the format holds
  const kFile = 'corvanta.issue-file', kLastGood = 'corvanta.last-good-issue';
  const kWatchMs = 300;
  page.issue = { source: 'carried', name: '', title: '', refusal: null };
  page.builderMessage = '';

  const navigation = (performance.getEntriesByType && performance.getEntriesByType('navigation')[0]) || {};
  const returning = navigation.type === 'reload' || navigation.type === 'back_forward';

  // ----- bytes kept in sessionStorage (base64)
  function keep(key, value) {
    try {
      sessionStorage.setItem(key, JSON.stringify(value));
      return true;
    } catch (e) {
      return false;
    }
  }
  function kept(key) {
    try { return JSON.parse(sessionStorage.getItem(key) || 'null'); } catch (e) { return null; }
  }
  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // ----- the address's issue
  // The address as a URL of this site, or why it is not one.
  function siteUrl(value) {
    let url;
    try {
      url = new URL(value, location.href);
    } catch (e) {
      return { why: `"${value}" is not an address` };
    }
    if (location.protocol !== 'http:' && location.protocol !== 'https:') {
      return { why: 'this page is not served over http or https, and only an issue file of its own site is fetched' };
    }
    if (url.protocol !== 'http:' && url.protocol !== 'https:') {
      return { why: `only an http or https address is fetched, not a ${url.protocol} one` };
    }
    if (url.origin !== location.origin) {
      return { why: `only an issue file of this site (${location.origin}) is fetched, not one of ${url.origin}` };
    }
    return { url: url.href };
  }
  // The file's bytes, or why there are none.
  async function fetchIssue(url) {
    let response;
    try {
      // mode same-origin: a redirect to another site fails too.
      response = await fetch(url, { mode: 'same-origin', credentials: 'same-origin', cache: 'no-store' });
    } catch (e) {
      return { why: 'it could not be fetched (the connection failed, or it leads to another site)' };
    }
    if (!response.ok) return { why: `the server answered HTTP ${response.status}` };
    if (Number(response.headers.get('Content-Length')) > kMostBytes) return { why: 'it is larger than 16 MiB' };
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (bytes.length > kMostBytes) return { why: 'it is larger than 16 MiB' };
    return { bytes, version: version(response) };
  }
  const version = (r) => [r.headers.get('ETag'), r.headers.get('Last-Modified'), r.headers.get('Content-Length')].join('|');
  const fileName = (url) => decodeURIComponent(new URL(url).pathname.split('/').pop() || url);

  let wanted = null;  // a promise of {bytes, name, source} or {why, name}: the issue to open before the run
  let watchUrl = null, watchedVersion = null;
  if (address.issue !== null) {
    const site = siteUrl(address.issue);
    if (site.why) {
      wanted = Promise.resolve({ why: site.why, name: address.issue, source: 'link' });
    } else {
      if (address.watch) watchUrl = site.url;
      wanted = fetchIssue(site.url).then(function (got) {
        if (got.version) watchedVersion = got.version;
        return Object.assign(got, { name: fileName(site.url), source: 'link' });
      });
    }
  } else {
    const file = returning ? kept(kFile) : null;
    if (file) wanted = Promise.resolve({ bytes: fromBase64(file.bytes), name: file.name, source: 'file' });
    else try { sessionStorage.removeItem(kFile); } catch (e) { /* nothing kept */ }
  }

  // ----- opening
  function title() {
    return UTF8ToString(Module._corvanta_issue_title());
  }
  function showTitle() {
    const t = title();
    page.issue.title = t;
    document.title = t;
    heading.textContent = t;
    if (Module.corvantaNameScreen) Module.corvantaNameScreen(t);
    nameShown.textContent = page.issue.source === 'carried' ? '' : page.issue.name;
  }
  // Opens `bytes` in place of the open issue: null, or the loader's line.
  function open(bytes) {
    const at = _malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, at);
    const ok = Module._corvanta_open_issue(at, bytes.length);
    _free(at);
    return ok ? null : UTF8ToString(Module._corvanta_issue_refusal());
  }
  function refuse(name, why, instead) {
    const text = `The issue file ${name} was not opened: ${why}. ${instead}`;
    page.issue.refusal = why;
    message.textContent = text;
    message.hidden = false;
    if (Module.corvantaShowNote) Module.corvantaShowNote(text);
    console.warn('corvanta:', text);
  }
  function opened(got) {
    page.issue.source = got.source;
    page.issue.name = got.name;
    page.issue.refusal = null;
    message.hidden = true;
  }

  async function prepare() {
    if (wanted) {
      const got = await wanted;
      const why = got.why || open(got.bytes);
      const last = watchUrl ? kept(kLastGood) : null;
      if (!why) {
        opened(got);
        if (watchUrl) keep(kLastGood, { url: watchUrl, name: got.name, bytes: toBase64(got.bytes) });
      } else if (last && last.url === watchUrl && !open(fromBase64(last.bytes))) {
        opened({ source: 'last good', name: last.name });
        refuse(got.name, why, 'The last issue that opened is shown instead.');
      } else {
        refuse(got.name, why, 'The issue the page carries is open instead.');
      }
    }
    showTitle();
    if (watchUrl) watch();
  }
  (Module.corvantaPreparations = Module.corvantaPreparations || []).push(prepare);

  // ----- a file of the reader's: the button or a drop
  async function chosen(file) {
    if (!file) return;
    if (file.size > kMostBytes) {
      refuse(file.name, 'it is larger than 16 MiB', 'The issue open before stays.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (page.state === 'loading') {
      wanted = Promise.resolve({ bytes, name: file.name, source: 'file' });
      return;
    }
    if (page.state === 'ready') {
      const why = open(bytes);
      if (why) {
        refuse(file.name, why, 'The issue open before stays.');
        return;
      }
      opened({ source: 'file', name: file.name });
      showTitle();
      keep(kFile, { name: file.name, bytes: toBase64(bytes) });
      if (Module.corvantaShowNote) Module.corvantaShowNote(`${page.issue.title} is open (${file.name}).`);
      return;
    }
    // During the run or after it: the page again with the file, from its start.
    if (page.state === 'running' || page.state === 'ended') {
      if (!keep(kFile, { name: file.name, bytes: toBase64(bytes) })) {
        refuse(file.name, 'it is too large to keep while the page starts again',
          'Load the page again and open it before the start.');
        return;
      }
      history.replaceState(null, '', location.pathname + location.search);
      location.reload();
    }
  }
  button.addEventListener('mousedown', function (e) { e.preventDefault(); });
  button.addEventListener('click', function () { chooser.click(); });
  chooser.addEventListener('change', function () {
    chosen(chooser.files[0]);
    chooser.value = '';
  });
  const carriesFiles = (e) => e.dataTransfer && Array.from(e.dataTransfer.types || []).includes('Files');
  document.addEventListener('dragover', function (e) {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', function (e) {
    if (e.relatedTarget === null) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', function (e) {
    document.body.classList.remove('dropping');
    if (!carriesFiles(e)) return;
    e.preventDefault();
    chosen(e.dataTransfer.files[0]);
  });

  // ----- the live preview: the file watched, the builder's message shown
  function showBuilderMessage(text) {
    let box = document.getElementById('builder-message');
    if (!box) {
      box = document.createElement('pre');
      box.id = 'builder-message';
      box.setAttribute('role', 'status');
      box.style.cssText = 'flex:none;margin:0;max-height:30vh;overflow:auto;padding:0.5em 1em;white-space:pre-wrap;' +
        'color:#fff;background:#511;border-bottom:2px solid #c44;font-size:13px;';
      document.getElementById('column').prepend(box);
    }
    box.hidden = !text;
    box.textContent = text ? 'The issue builder says:\n' + text : '';
    page.builderMessage = text;
  }
  async function look(url, method) {
    try {
      const response = await fetch(url, { method, cache: 'no-store', credentials: 'same-origin', mode: 'same-origin' });
      return response;
    } catch (e) {
      return null;
    }
  }
  let logText = null, logAsked = -Infinity;
  async function watchOnce() {
    let r = await look(watchUrl, 'HEAD');
    if (r && (r.status === 405 || r.status === 501)) r = await look(watchUrl, 'GET');  // a server without HEAD
    if (r && r.ok) {
      const now = version(r);
      if (watchedVersion === null) {
        watchedVersion = now;
      } else if (now !== watchedVersion) {
        location.reload();  // at the same link: the same screen and page, the new file
        return false;
      }
    }
    // The builder's message, a second apart (a missing one is a 404 the browser logs).
    if (performance.now() - logAsked >= 1000) {
      logAsked = performance.now();
      const log = await look(watchUrl + '.log', 'GET');
      const text = log && log.ok ? (await log.text()).trim() : '';
      if (text !== logText) {
        logText = text;
        showBuilderMessage(text);
      }
    }
    return true;
  }
  function watch() {
    page.watching = true;
    const again = function () {
      watchOnce().then(function (going) { if (going) setTimeout(again, kWatchMs); });
    };
    again();
  }
})();
