// Driving the browser build in Debian's Chromium: the launch, and waits on the page's
// own counters (window.corvanta, see src/platform/web/page.js).
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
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

// A headless Chromium with a profile of its own, removed by close(). The page is shown in a
// 960 x 720 window, so that the canvas fills it and each screen pixel is a 3 x 3.6 block.
export async function openBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'corvanta-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    acceptDownloads: true,
    viewport: { width: 960, height: 720 },
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
  const page = context.pages()[0] || await context.newPage();
  page.on('pageerror', (e) => console.log('page exception:', e.message));
  page.on('console', (m) => { if (m.type() === 'error') console.log('page', m.type() + ':', m.text()); });
  return {
    context, page,
    async close() {
      await context.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function corvanta(page) { return page.evaluate(() => JSON.parse(JSON.stringify(window.corvanta))); }

export function waitFor(page, fn, arg, timeout = 10000) { return page.waitForFunction(fn, arg, { timeout, polling: 20 }); }

// Until the program has presented nothing new for `quiet` ms and the canvas shows the last
// picture: a screen whose fade or drawing is done (with the balls off, nothing else moves).
export async function settled(page, quiet = 400, timeout = 20000) {
  await page.waitForFunction((quiet) => {
    const c = window.corvanta;
    const now = performance.now();
    if (window.__lastFrames !== c.frames) { window.__lastFrames = c.frames; window.__since = now; return false; }
    return now - window.__since >= quiet && !document.hidden && c.painted > 0;
  }, quiet, { timeout, polling: 20 });
  // The picture presented last is painted at the next animation frame.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Loads the page and starts the run as a reader would, with a click on the start button.
export async function start(page, url) {
  await page.goto(url);
  await waitFor(page, () => window.corvanta && window.corvanta.state === 'ready' && !document.getElementById('start').disabled);
  await page.click('#start');
  await waitFor(page, () => window.corvanta.state === 'running' && window.corvanta.painted > 0);
}
