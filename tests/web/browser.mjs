// Driving the browser build in Debian's Chromium: the launch, and waits on the page's
// own counters (window.corvanta, see src/platform/web/page.js).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, existsSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const candidate = join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  throw new Error('no chromium on PATH (set CHROMIUM to its path)');
}

// Sound may start without a click: the bench starts the run from the page itself.
const launchArgs = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--autoplay-policy=no-user-gesture-required'];

// A headless Chromium with a profile of its own, removed by close(). The page is shown in a
// 960 x 756 window, so that the canvas fills the 960 x 720 above the page's bar (36 pixels)
// and each screen pixel is a 3 x 3.6 block.
// autoplay false: the browser's own policy, a page's sound only after a click on it.
export async function openBrowser({ autoplay = true } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'corvanta-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    acceptDownloads: true,
    viewport: { width: 960, height: 756 },
    args: autoplay ? launchArgs : launchArgs.filter((a) => !a.startsWith('--autoplay-policy')),
  });
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => console.log('page exception:', e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page', m.type() + ':', m.text()); });
  return {
    context, page, profile,
    async close() {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The same Chromium for tests that make contexts of their own (another viewport, touch):
// browser.newContext(...), then browser.close().
export function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: launchArgs });
}

// Runs the headless program on SCRIPT in DIR (its shots in DIR/shots), bounded.
export function headlessRun(program, dir, name, script) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, name + '.txt'), script);
  execFileSync(program, ['--script', name + '.txt', '--capture', 'shots', '--report', name + '.json', '--max-time', '300'],
    { cwd: dir, stdio: ['ignore', 'ignore', 'inherit'] });
}

export function corvanta(page) { return page.evaluate(() => JSON.parse(JSON.stringify(window.corvanta))); }

export function waitFor(page, fn, arg, timeout = 10000) { return page.waitForFunction(fn, arg, { timeout, polling: 20 }); }

// Until the program has presented nothing new for `quiet` ms and the canvas shows the last
// picture: a screen whose fade or drawing is done (with the balls off, nothing else moves).
export async function settled(page, quiet = 400, timeout = 20000) {
  await page.evaluate(() => { window.__lastFrames = undefined; });
  await page.waitForFunction((quiet) => {
    const c = window.corvanta;
    const now = performance.now();
    if (window.__lastFrames !== c.frames) { window.__lastFrames = c.frames; window.__since = now; return false; }
    return now - window.__since >= quiet && !document.hidden && c.painted > 0;
  }, quiet, { timeout, polling: 20 });
  // The picture presented last is painted at the next animation frame.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Loads the page and starts the run as a reader would, with a click on the start button;
// the options an earlier run of the same browser kept are forgotten first (keep: they stay).
// (From about:blank: an address that differs from the page's only in its fragment would
// not load the page again.)
export async function start(page, url, { keep = false } = {}) {
  await page.goto('about:blank');
  await page.goto(url);
  await waitFor(page, () => window.corvanta && window.corvanta.state === 'ready' && !document.getElementById('start').disabled);
  if (!keep) await page.evaluate(() => localStorage.removeItem('corvanta.options'));
  await page.click('#start');
  await waitFor(page, () => window.corvanta.state === 'running' && window.corvanta.painted > 0);
}

// Loads headless shots (DIR/NAME.png) into the page, for waiting until the canvas shows them.
export async function loadShots(page, dir, names) {
  const images = Object.fromEntries(names.map((n) => [n, 'data:image/png;base64,' + readFileSync(join(dir, n + '.png')).toString('base64')]));
  await page.evaluate(async (images) => {
    window.__expected = window.__expected || {};
    for (const [name, src] of Object.entries(images)) {
      const image = new Image();
      image.src = src;
      await image.decode();
      const c = document.createElement('canvas');
      c.width = image.width;
      c.height = image.height;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      window.__expected[name] = g.getImageData(0, 0, c.width, c.height).data;
    }
    // Pixels of the canvas that differ from a loaded shot (all of them when the sizes differ),
    // but for those of the box `except` ([left, top, right, bottom], inclusive) when given.
    window.__differing = (name, except) => {
      const canvas = document.getElementById('screen');
      const want = window.__expected[name];
      if (canvas.width * canvas.height * 4 !== want.length) return canvas.width * canvas.height;
      const have = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let n = 0;
      for (let i = 0; i < have.length; i += 4) {
        const x = (i / 4) % canvas.width, y = Math.floor(i / 4 / canvas.width);
        if (except && x >= except[0] && x <= except[2] && y >= except[1] && y <= except[3]) continue;
        if (have[i] !== want[i] || have[i + 1] !== want[i + 1] || have[i + 2] !== want[i + 2]) n++;
      }
      return n;
    };
  }, images);
}

// Until the canvas shows a headless shot, but for at most `slack` pixels (the balls, where
// they are still on); false at the deadline. The three balls cover some 400 pixels: in
// other places on the page than in the shot, twice that.
export const ballsSlack = 900;
// `except`: a box of the screen not compared (see __differing).
export async function shows(page, name, slack = 0, timeout = 30000, except = null) {
  try {
    await waitFor(page, ([name, slack, except]) => window.__differing(name, except) <= slack, [name, slack, except], timeout);
    return true;
  } catch {
    return false;
  }
}

// A key press that changes the screen: waits for the change to be done.
export async function press(page, key) {
  const before = (await corvanta(page)).frames;
  await page.keyboard.press(key);
  await waitFor(page, (before) => window.corvanta.frames > before, before)
    .catch(() => { throw new Error(`the screen did not change after ${key}`); });
  await settled(page);
}

// The headless keys to the main menu with the balls turned off in the options, and its
// shots: what toQuietMenu waits for in the browser.
export const quietMenuScript = `
wait 1
key n
wait 4
key Space
wait 20
shot menu-balls
key Up
key Enter
wait 2
shot options
key k
wait 2
shot options-off
key Escape
wait 10
shot menu
`;

// From the start prompt to the main menu with the balls off, as quietMenuScript goes: the
// keyboard chosen, the start-up screen passed once its first colour cycle is done, the
// options opened and "K". Throws, naming the screen, when one does not appear.
export async function toQuietMenu(page, shotsDir) {
  await loadShots(page, shotsDir, ['menu-balls', 'options', 'options-off', 'menu']);
  await waitFor(page, () => document.getElementById('screen').width === 640);  // the prompt's text screen
  await page.keyboard.press('n');
  await waitFor(page, () => document.getElementById('screen').width === 320);
  await page.waitForTimeout(4000);  // as the headless run waits
  await page.keyboard.press('Space');
  if (!await shows(page, 'menu-balls', ballsSlack, 60000)) throw new Error('the main menu did not appear');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  if (!await shows(page, 'options', ballsSlack)) throw new Error('Up and Enter did not open the options');
  await page.keyboard.press('k');
  if (!await shows(page, 'options-off')) throw new Error('"K" did not turn the balls off');
  await page.keyboard.press('Escape');
  if (!await shows(page, 'menu')) throw new Error('Escape did not return to the main menu');
  await settled(page);
}

// Tells the page it is hidden (or shown again) as the browser does, through document.hidden,
// visibilityState and the visibilitychange event: headless Chromium shows every page, a
// page in another tab or window too.
export function setPageHidden(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}
