// The page around the picture, in a real Chromium: a phone-sized touch screen reaches a
// review and saves it with taps alone; a deployment that cannot run says so on the page;
// the keyboard can leave the picture and the browser keeps its Alt shortcuts; a hidden
// page converts and paints no pictures while the program and its music go on.
// usage: node page_test.mjs URL HEADLESS_PROGRAM WORK_DIR
import { readFileSync, mkdirSync, statSync, existsSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { spawn } from 'node:child_process';
import { openBrowser, launchBrowser, setPageHidden, waitFor, corvanta, loadShots, shows, settled, ballsSlack, headlessRun } from './browser.mjs';

const [url, headless, work] = process.argv.slice(2);
if (!url || !headless || !work) {
  console.error('usage: node page_test.mjs URL HEADLESS_PROGRAM WORK_DIR');
  process.exit(64);
}
const webDir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'build', 'web');

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log('ok:', what); } else { failed++; console.log('FAIL:', what, detail); }
  return ok;
}

// ----- the headless program with the same input

// Taps: the mouse chosen, the start-up screen passed with a key, then "Reviews", the
// first group and its first review (the pointer where the driver starts, as no tap has
// moved it before the menu), saved with E.
const taps = { reviews: [160, 60], group: [160, 25], review: [160, 74] };
const touchScript = `
wait 1
key m
wait 2
key Space
wait 20
shot touch-menu
click ${taps.reviews.join(' ')}
wait 3
shot touch-groups
click ${taps.group.join(' ')}
wait 3
shot touch-list
click ${taps.review.join(' ')}
wait 3
shot touch-review
key e
wait 3
key Escape
wait 2
key Escape
wait 2
key Escape
wait 3
key Escape
wait 5
`;
// The keyboard chosen, the main menu with its balls.
const keyboardScript = `
wait 1
key n
wait 4
key Space
wait 20
shot keys-menu
key Escape
wait 5
`;
const headlessDir = join(work, 'page-headless');
headlessRun(headless, headlessDir, 'touch', touchScript);
headlessRun(headless, headlessDir, 'keys', keyboardScript);
const shotsDir = join(headlessDir, 'shots');
const savedName = 'Dragonmo.rev';
const savedBytes = readFileSync(join(headlessDir, savedName));
const browserDir = join(work, 'page-browser');
mkdirSync(browserDir, { recursive: true });

// ----- a phone: 390 x 844 CSS pixels at one device pixel each, touch only

async function touchRun(browser) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
    hasTouch: true, isMobile: true, acceptDownloads: true });
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log('page exception:', e.message));
  try {
    await page.goto(url);
    await waitFor(page, () => window.corvanta.state === 'ready');
    const shown = await corvanta(page);
    const label = await page.textContent('#start');
    check(shown.stripShown && shown.smooth && label === 'Tap to start',
      'on a touch screen the key strip shows, the small picture is smooth and the button asks for a tap',
      JSON.stringify({ strip: shown.stripShown, smooth: shown.smooth, label }));
    await page.tap('#start');
    await waitFor(page, () => window.corvanta.promptShown);
    await page.screenshot({ path: join(browserDir, 'touch-prompt.png') });
    await page.tap('#prompt button[data-code="109"]');
    await waitFor(page, () => document.getElementById('screen').width === 320 && !window.corvanta.promptShown);
    check(true, 'the prompt\'s "Mouse or touch" button answers it');
    await loadShots(page, shotsDir, ['touch-menu', 'touch-groups', 'touch-list', 'touch-review']);
    await page.waitForTimeout(2000);
    const canvas = page.locator('#screen');
    const box = await canvas.boundingBox();
    const tapAt = ([x, y]) => page.touchscreen.tap(box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 200);
    await tapAt([160, 100]);  // the start-up screen: a key
    check(await shows(page, 'touch-menu', ballsSlack, 60000), 'a tap passes the start-up screen to the main menu');
    check(await waitFor(page, () => window.corvanta.mouseFollowed, null, 3000).then(() => true, () => false),
      'at the menu the program follows the pointer (taps are clicks)');
    await tapAt(taps.reviews);
    check(await shows(page, 'touch-groups', ballsSlack), 'a tap on "Reviews" opens the groups');
    await tapAt(taps.group);
    check(await shows(page, 'touch-list', ballsSlack), 'a tap on the first group opens its releases');
    await tapAt(taps.review);
    // (Once the finger lifts the magazine draws no pointer where it tapped, where the
    // headless program's click leaves it drawn.)
    const pointerBox = [taps.review[0] - 5, taps.review[1] - 5, taps.review[0] + 5, taps.review[1] + 5];
    check(await shows(page, 'touch-review', 0, 30000, pointerBox),
      'a tap on a release opens its review (the headless pixels but for the pointer\'s)');
    await settled(page);
    await page.screenshot({ path: join(browserDir, 'touch-review.png') });
    const download = page.waitForEvent('download', { timeout: 10000 });
    await page.tap('#strip button[data-code="101"]');
    const file = await download;
    const bytes = readFileSync(await file.path());
    check(file.suggestedFilename() === savedName && Buffer.compare(bytes, savedBytes) === 0,
      'the strip\'s E saves the review: the download has the headless program\'s name and bytes',
      `${file.suggestedFilename()}, ${bytes.length} bytes against ${savedBytes.length}`);
  } finally {
    await context.close();
  }
}

// ----- the scale: crisp from 640 x 400 device pixels up, smooth (drawn into #view) below

async function scaling(browser) {
  const cases = [
    ['a 390 x 844 phone at 3 device pixels a pixel', { width: 390, height: 844 }, 3, false],
    ['a 390 x 844 phone at 1', { width: 390, height: 844 }, 1, true],
    ['a 480 x 396 frame', { width: 480, height: 396 }, 1, true],
    ['a 640 x 480 picture (and its bar)', { width: 640, height: 516 }, 1, false],
    ['the same at 2', { width: 480, height: 396 }, 2, false],
  ];
  for (const [what, viewport, deviceScaleFactor, smooth] of cases) {
    const context = await browser.newContext({ viewport, deviceScaleFactor });
    const page = await context.newPage();
    try {
      await page.goto(url);
      await waitFor(page, () => window.corvanta.state === 'ready');
      const got = await page.evaluate(() => ({ smooth: window.corvanta.smooth, view: !document.getElementById('view').hidden }));
      check(got.smooth === smooth && got.view === smooth, `${what}: ${smooth ? 'smooth' : 'crisp'}`, JSON.stringify(got));
    } finally {
      await context.close();
    }
  }
}

// ----- a deployment that cannot run: a message on the page instead of "Loading..."

async function failures(browser) {
  const program = readFileSync(join(webDir, 'corvanta.wasm'));
  const cases = [
    ['corvanta.wasm missing', '**/corvanta.wasm', (r) => r.fulfill({ status: 404, body: 'not found' }), null,
      /corvanta\.wasm is missing/],
    ['corvanta.wasm damaged', '**/corvanta.wasm',
      (r) => r.fulfill({ status: 200, contentType: 'application/wasm', body: program.subarray(0, 4096) }), null,
      /corvanta\.wasm is damaged/],
    ['corvanta.wasm not a program', '**/corvanta.wasm',
      (r) => r.fulfill({ status: 200, contentType: 'application/wasm', body: '<html>oops</html>' }), null,
      /corvanta\.wasm is damaged/],
    ['corvanta.js missing', '**/corvanta.js', (r) => r.fulfill({ status: 404, body: 'not found' }), null,
      /corvanta\.js is missing/],
    ['no WebAssembly', null, null, () => { delete window.WebAssembly; }, /no WebAssembly/],
  ];
  for (const [what, pattern, route, init, text] of cases) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const exceptions = [];
    page.on('pageerror', (e) => exceptions.push(e.message));
    try {
      if (route) await page.route(pattern, route);
      if (init) await page.addInitScript(init);
      await page.goto(url);
      // (Without corvanta.js there is no window.corvanta: the page's own script says so.)
      await waitFor(page, () => !document.getElementById('load-message').hidden, null, 10000).catch(() => {});
      const state = await page.evaluate(() => ({
        state: window.corvanta ? window.corvanta.state : 'failed',
        message: document.getElementById('load-message').hidden ? '' : document.getElementById('load-message').textContent,
        button: !document.getElementById('start').hidden,
      }));
      check(state.state === 'failed' && text.test(state.message) && !state.button && exceptions.length === 0,
        `${what}: the page says so, and nothing throws`, JSON.stringify({ state, exceptions }));
    } finally {
      await context.close();
    }
  }
  // The progress: a slow download counts its bytes on the start button.
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.addInitScript(() => {
      window.__labels = [];
      document.addEventListener('DOMContentLoaded', () => {
        const button = document.getElementById('start');
        new MutationObserver(() => window.__labels.push(button.textContent)).observe(button, { childList: true, subtree: true, characterData: true });
      });
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 500000, uploadThroughput: 500000 });
    await page.goto(url);
    await waitFor(page, () => window.corvanta.state === 'ready', null, 20000);
    const { labels, loaded } = await page.evaluate(() => ({ labels: window.__labels, loaded: window.corvanta.loaded }));
    const percents = labels.map((l) => /(\d+)%/.exec(l)).filter(Boolean).map((m) => Number(m[1]));
    const size = statSync(join(webDir, 'corvanta.wasm')).size;
    check(percents.some((p) => p > 0 && p < 100) && loaded === size && labels[labels.length - 1] === 'Click to start',
      'the download\'s progress shows on the start button', `${percents.join(' ')}; ${loaded} of ${size} bytes`);
    // The page's icon: the desktop's 32-pixel one, drawn by the same program.
    const icon = await page.evaluate(async () => {
      const response = await fetch(document.querySelector('link[rel="icon"]').href);
      const bytes = new Uint8Array(await response.clone().arrayBuffer());
      const image = await createImageBitmap(await response.blob());
      return { type: response.headers.get('Content-Type'), width: image.width, height: image.height, bytes: Array.from(bytes) };
    });
    const desktopIcon = join(dirname(headless), 'packaging', 'icons', '32x32', 'apps', 'org.corvanta.Corvanta.png');
    const same = !existsSync(desktopIcon) || Buffer.compare(Buffer.from(icon.bytes), readFileSync(desktopIcon)) === 0;
    check(icon.type === 'image/png' && icon.width === 32 && icon.height === 32 && same,
      'the page\'s icon is the desktop\'s 32-pixel "C"', `${icon.type} ${icon.width} x ${icon.height}, same bytes: ${same}`);
  } finally {
    await context.close();
  }
}

// ----- the keyboard at a desk: the first Tab stop, Alt shortcuts, the page's controls,
// a hidden page, and leaving the picture at the end

// Counts of the back end (its test hooks) and of the page.
const counts = (page) => page.evaluate(() => ({
  retraces: Module._corvanta_retraces(), converted: Module._corvanta_frames_converted(),
  painted: window.corvanta.painted, frames: window.corvanta.frames,
}));

// Whether a key reached the browser: not taken by the page (its default not prevented).
async function keyTaken(page, key) {
  await page.evaluate(() => {
    window.__taken = [];
    if (!window.__listening) {
      window.__listening = true;
      window.addEventListener('keydown', (e) => window.__taken.push(e.defaultPrevented));
    }
  });
  await page.keyboard.press(key);
  return page.evaluate(() => window.__taken.some((t) => t));
}

async function keyboardRun(browser) {
  const { page } = browser;
  await page.goto(url);
  await waitFor(page, () => window.corvanta.state === 'ready' && !document.getElementById('start').disabled);
  await page.keyboard.press('Tab');
  const first = await page.evaluate(() => {
    const a = document.activeElement;
    const style = getComputedStyle(a);
    return { id: a.id, outline: style.outlineStyle, width: parseFloat(style.outlineWidth) };
  });
  check(first.id === 'start' && first.outline !== 'none' && first.width >= 2, 'the first Tab stop is the start button, its focus shown',
    JSON.stringify(first));
  await page.keyboard.press('Enter');
  await waitFor(page, () => window.corvanta.state === 'running' && window.corvanta.painted > 0);
  check(await page.evaluate(() => document.activeElement.id === 'screen' && document.getElementById('frame').classList.contains('ringed')),
    'started from the keyboard, the picture has the focus and shows it');
  await loadShots(page, shotsDir, ['keys-menu']);
  await waitFor(page, () => document.getElementById('screen').width === 640);
  await page.keyboard.press('n');
  await waitFor(page, () => document.getElementById('screen').width === 320);
  check(await page.evaluate(() => !document.getElementById('frame').classList.contains('ringed') &&
    getComputedStyle(document.getElementById('screen')).cursor !== 'none'),
    'after the first key the ring goes; with the keyboard chosen the system pointer shows over the picture');
  await page.waitForTimeout(4000);
  await page.keyboard.press('Space');
  if (!check(await shows(page, 'keys-menu', ballsSlack, 60000), 'the keyboard reaches the main menu')) return;

  // The browser's shortcuts stay the browser's; the magazine's Alt+E is taken.
  for (const key of ['Alt+ArrowLeft', 'Alt+KeyD', 'Alt+KeyF']) {
    check(!await keyTaken(page, key), `${key} during the run is left to the browser`);
  }
  check(await keyTaken(page, 'Alt+KeyE'), 'Alt+E during the run is the magazine\'s');
  check(await keyTaken(page, 'Tab'), 'Tab on the picture is the magazine\'s');
  await page.focus('#keys-button');
  check(!await keyTaken(page, 'Tab'), 'Tab on a page control moves the focus, not the magazine\'s selection');
  check(await page.evaluate(() => document.activeElement.id === 'fullscreen-button'), 'it reached the next control');
  await page.focus('#screen');
  await settled(page);

  // A hidden page: the program's retraces go on and its music with them, but no picture
  // is converted or painted; shown again, it paints. Headless Chromium shows every page,
  // so the page is told it is hidden as the browser tells it (document.hidden and the
  // visibilitychange event).
  const setHidden = (hidden) => setPageHidden(page, hidden);
  await page.evaluate(() => {
    window.__sound = { sum: 0, n: 0 };
    const queue = Module.corvantaAudioQueue;
    Module.corvantaAudioQueue = function (ptr, count) {
      const samples = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + count);
      for (let i = 0; i < count; i++) window.__sound.sum += samples[i] * samples[i];
      window.__sound.n += count;
      queue(ptr, count);
    };
  });
  await setHidden(true);
  await page.waitForTimeout(200);
  const before = await counts(page);
  await page.evaluate(() => { window.__sound = { sum: 0, n: 0 }; });
  await page.waitForTimeout(3000);
  const after = await counts(page);
  const sound = await page.evaluate(() => ({ rms: Math.sqrt(window.__sound.sum / Math.max(1, window.__sound.n)), n: window.__sound.n }));
  check(after.retraces - before.retraces >= 150 && after.converted === before.converted && after.painted === before.painted,
    'hidden, the balls on: the retraces run, no picture converted or painted', JSON.stringify({ before, after }));
  check(sound.rms > 0.01 && sound.n >= 2 * 22050, 'hidden, the music goes on', JSON.stringify(sound));
  await setHidden(false);
  await waitFor(page, (painted) => window.corvanta.painted > painted, after.painted, 5000).catch(() => {});
  const shown = await counts(page);
  check(shown.converted > after.converted && shown.painted > after.painted, 'shown again, the picture is painted',
    JSON.stringify(shown));

  // The end: Escape on the closing text gives the focus back to the page.
  await page.keyboard.press('Escape');
  await waitFor(page, () => window.corvanta.state === 'ended', null, 15000).catch(() => {});
  await page.keyboard.press('Escape');
  check(await page.evaluate(() => window.corvanta.state === 'ended' && document.activeElement.id === 'read-again'),
    'Escape on the closing text moves the focus to the page\'s button');
}

// ----- the page's controls never cover each other: at each control's centre the control
// itself, at four sizes (and a phone on its side), before, during and after the run, in
// and out of fullscreen

const sizes = [
  ['a 390 x 844 phone', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true }],
  ['the phone on its side', { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true }],
  ['an 820 x 1180 tablet', { viewport: { width: 820, height: 1180 }, hasTouch: true, isMobile: true }],
  ['a 1366 x 768 laptop', { viewport: { width: 1366, height: 768 } }],
  ['a 2560 x 1440 screen', { viewport: { width: 2560, height: 1440 } }],
];
// The visible controls whose centre is not theirs (or lies outside the window).
const covered = (page) => page.evaluate(() => {
  // (Before the run the picture is no control: the start panel covers it.)
  const running = window.corvanta.state === 'running' || window.corvanta.state === 'ended';
  const controls = [...document.querySelectorAll(running ? 'button, canvas#screen' : 'button')].filter((e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  });
  const out = [];
  for (const e of controls) {
    const r = e.getBoundingClientRect();
    const x = r.left + r.width / 2, y = r.top + r.height / 2;
    const at = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight ? document.elementFromPoint(x, y) : null;
    if (!at || !(at === e || e.contains(at) || (e.id === 'screen' && at.id === 'view'))) {
      out.push(`${e.id || e.textContent.trim()} under ${at ? at.id || at.tagName : 'nothing (outside the window)'}`);
    }
  }
  return { out, count: controls.length };
});
async function layout(browser) {
  for (const [what, options] of sizes) {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    try {
      await page.goto(url + '#menu=main');
      await waitFor(page, () => window.corvanta.state === 'ready');
      const results = [];
      const look = async (when) => {
        await page.waitForTimeout(150);
        const c = await covered(page);
        results.push(`${when} (${c.count} controls)` + (c.out.length ? ': ' + c.out.join(', ') : ''));
        return c.out.length === 0;
      };
      let ok = await look('start');
      const tap = (selector) => (options.hasTouch ? page.tap(selector) : page.click(selector));
      await tap('#start');
      await waitFor(page, () => window.corvanta.screenLink === 'menu=main', null, 20000);
      if (!options.hasTouch) await tap('#keys-button');  // the strip shown beside the bar's buttons
      ok = await look('running') && ok;
      await tap('#fullscreen-button');
      await waitFor(page, () => document.fullscreenElement !== null, null, 3000).catch(() => {});
      const full = await page.evaluate(() => document.fullscreenElement !== null);
      ok = await look(full ? 'running, fullscreen' : 'running, fullscreen refused') && ok;
      await page.focus('#screen');
      await page.keyboard.press('Escape');
      await waitFor(page, () => window.corvanta.state === 'ended', null, 15000);
      ok = await look(full ? 'ended, fullscreen' : 'ended') && ok;
      if (full) {
        await tap('#fullscreen-button');  // "Leave fullscreen", tapped at the end
        await waitFor(page, () => document.fullscreenElement === null, null, 3000).catch(() => {});
        ok = await look('ended, fullscreen left') && await page.evaluate(() => document.fullscreenElement === null) && ok;
      }
      check(ok, `${what}: the closing panel, the key strip and the page's buttons cover none of each other`, results.join('; '));
      // The help that fits the device.
      const help = await page.evaluate(() => [...document.querySelectorAll('#start-panel p, #bar p')]
        .filter((p) => p.getClientRects().length > 0).map((p) => p.textContent).join(' '));
      const touch = Boolean(options.hasTouch);
      check(touch ? /Tap/.test(help) && !/F6|Ctrl/.test(help) : /F6/.test(help) && !/Tap the picture/.test(help),
        `${what}: the help is the ${touch ? 'finger\'s' : 'keyboard\'s'}`, help.slice(0, 160));
    } finally {
      await context.close();
    }
  }
}

// ----- a link on a touch screen: taps are clicks where the magazine reads the mouse, and
// after a tap its pointer is hidden until the next move or tap

async function linkTaps(browser) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
    hasTouch: true, isMobile: true });
  const page = await context.newPage();
  try {
    await page.goto(url + '#review=Dragonmo');
    await waitFor(page, () => window.corvanta.state === 'ready');
    await page.tap('#start');
    await waitFor(page, () => window.corvanta.screenLink === 'review=Dragonmo' && window.corvanta.mouseFollowed, null, 20000);
    await settled(page);
    const box = await page.locator('#screen').boundingBox();
    const client = ([x, y]) => [box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 200];
    const pageDown = [97, 194];  // the review's "Page Down" button
    await page.touchscreen.tap(...client(pageDown));
    const turned = await waitFor(page, () => window.corvanta.screenPlace.at === 2, null, 5000).then(() => true, () => false);
    check(turned, '#review=Dragonmo on a phone: a tap on the picture\'s Page Down turns the page');
    await settled(page);
    // The pointer's box at the tap: without the pointer after the tap, with it once a mouse
    // moves there, and as after the tap once it moves away.
    const pixels = () => page.evaluate(([x, y]) => Array.from(document.getElementById('screen').getContext('2d')
      .getImageData(x - 5, y - 5, 11, 11).data).join(), pageDown);
    const tapped = await pixels();
    const hidden = await page.evaluate(() => window.corvanta.pointerHidden);
    await page.mouse.move(...client(pageDown));
    await page.waitForTimeout(300);
    const pointed = await pixels();
    await page.mouse.move(...client([300, 20]));
    await page.waitForTimeout(300);
    const away = await pixels();
    check(hidden && tapped !== pointed && tapped === away,
      'after the tap the magazine draws no pointer there; a mouse moved there brings it back',
      JSON.stringify({ hidden, drawnWhenPointed: tapped !== pointed, sameWhenAway: tapped === away }));
  } finally {
    await context.close();
  }
}

// ----- the download's progress in bytes sent, from a server that compresses

async function progress(browser) {
  const server = spawn(process.execPath, [join(dirname(fileURLToPath(import.meta.url)), 'serve.mjs'), webDir, '--gzip'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const port = await new Promise((done) => server.stdout.once('data', (d) => done(Number(String(d).trim()))));
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.addInitScript(() => {
      window.__labels = [];
      document.addEventListener('DOMContentLoaded', () => {
        const button = document.getElementById('start');
        new MutationObserver(() => window.__labels.push(button.textContent)).observe(button, { childList: true, subtree: true, characterData: true });
      });
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 20, downloadThroughput: 400000, uploadThroughput: 400000 });
    await page.goto(`http://127.0.0.1:${port}/corvanta.html`);
    await waitFor(page, () => window.corvanta.state === 'ready', null, 30000);
    const got = await page.evaluate(() => ({ labels: window.__labels, sent: window.corvanta.sent,
      wire: performance.getEntriesByType('resource').filter((e) => e.name.endsWith('corvanta.wasm'))[0].encodedBodySize }));
    const counted = got.labels.map((l) => /(\d+)% \((\d+) of (\d+) KB\)/.exec(l)).filter(Boolean).map((m) => m.slice(1).map(Number));
    const total = counted.length ? counted[counted.length - 1][2] : 0;
    check(counted.some(([p]) => p > 0 && p < 100) && Math.abs(total - got.wire / 1000) <= 1 && got.sent === got.wire,
      'a compressed download counts the bytes sent', JSON.stringify({ last: got.labels.slice(-2), total, wire: got.wire, sent: got.sent }));
  } finally {
    await context.close();
    server.kill();
  }
}

// ----- without the Fullscreen API (an iPhone): the button fills the window instead

async function fillWindow(browser) {
  const context = await browser.newContext({ viewport: { width: 390, height: 664 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  try {
    await page.addInitScript(() => {
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
      delete Element.prototype.requestFullscreen;
    });
    await page.goto(url);
    await waitFor(page, () => window.corvanta.state === 'ready');
    const before = await page.evaluate(() => ({ label: document.getElementById('fullscreen-button').textContent,
      height: document.getElementById('screen').getBoundingClientRect().height }));
    await page.tap('#fullscreen-button');
    const after = await page.evaluate(() => ({ label: document.getElementById('fullscreen-button').textContent,
      filled: document.documentElement.classList.contains('filled') && window.corvanta.filled,
      pressed: document.getElementById('fullscreen-button').getAttribute('aria-pressed'),
      height: document.getElementById('screen').getBoundingClientRect().height }));
    const c = await covered(page);
    check(before.label === 'Fill the window' && after.filled && after.pressed === 'true' &&
      after.label === 'Leave the full window' && after.height >= before.height && c.out.length === 0,
    'without the Fullscreen API the button fills the window, and leaves it again', JSON.stringify({ before, after, covered: c.out }));
  } finally {
    await context.close();
  }
}

const browser = await openBrowser();
const contexts = await launchBrowser();  // for contexts of their own: the phone, the failures
for (const [name, run] of [['touch', () => touchRun(contexts)], ['scaling', () => scaling(contexts)],
  ['failure', () => failures(contexts)], ['layout', () => layout(contexts)], ['link taps', () => linkTaps(contexts)],
  ['progress', () => progress(contexts)], ['fill the window', () => fillWindow(contexts)],
  ['keyboard', () => keyboardRun(browser)]]) {
  const started = Date.now();
  try {
    await run();
  } catch (e) {
    check(false, `the ${name} run went through`, e.message);
  }
  console.log(`  (${name} run: ${((Date.now() - started) / 1000).toFixed(1)} s)`);
}
await contexts.close();
await browser.close();
console.log(`page: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
