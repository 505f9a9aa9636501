// The browser build's costs in headless Chromium: the time from navigation to the start
// button and to the first picture on the canvas (the button clicked the moment it is
// enabled), and the CPU of all of Chromium's processes at the idle main menu, each beside
// its floor measured in the same seconds by a second Chromium: with the music on, a page
// that only runs a silent AudioContext oscillator; with the sound off, an empty page; and
// the ratio of the two. Prints lines in the bench table's style; measures only.
// Then, beside them, the CPU while the page is hidden (music and balls on) and the time
// to the first picture over a throttled network from a server that compresses (GZIP_URL).
// usage: node bench/web.mjs URL HEADLESS_PROGRAM WORK_DIR [GZIP_URL]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { openBrowser, setPageHidden, waitFor, shows, settled, ballsSlack, headlessRun, quietMenuScript, toQuietMenu } from '../tests/web/browser.mjs';

const [url, headless, work, gzipUrl] = process.argv.slice(2);
const line = (what, measured, goal, verdict) =>
  console.log(`  ${what.padEnd(58)} ${String(measured).padStart(14)}   ${goal.padEnd(14)} ${verdict}`);
const verdict = (met, why = '') => (met ? 'goal met' : `goal NOT met${why ? ` (${why})` : ''}`);

// ----- first paint: fresh page loads, the start button clicked from the page itself
async function loadTimes(page, target = url, loads = 5) {
  await page.addInitScript(() => {
    // The page's timers: each of the program's waits returns to the browser through one.
    window.__timers = 0;
    const setTimer = window.setTimeout;
    window.setTimeout = function (...args) { window.__timers++; return setTimer.apply(this, args); };
    document.addEventListener('DOMContentLoaded', () => {
      const button = document.getElementById('start');
      if (!button) return;  // a page other than the magazine's
      new MutationObserver(() => {
        if (button.disabled || window.__readyAt !== undefined) return;
        window.__readyAt = performance.now();
        button.click();
      }).observe(button, { attributes: true });
    });
  });
  const times = [];
  for (let i = 0; i < loads; i++) {
    await page.goto(target);
    await waitFor(page, () => window.corvanta && window.corvanta.firstPaintAt !== null, null, 20000);
    times.push(await page.evaluate(() => [window.__readyAt, window.corvanta.firstPaintAt]));
  }
  return times;
}
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

// ----- CPU: every process of this Chromium, from /proc
const hz = 100;  // USER_HZ on Linux
function processTree(root) {
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    } catch { /* gone */ }
  }
  const tree = new Set([String(root)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) if (tree.has(parent) && !tree.has(pid)) { tree.add(pid); grew = true; }
  }
  return [...tree];
}
// Ticks of CPU by kind of process (--type=renderer, gpu-process, ...; 'browser' for the root).
function cpuTicks(pids) {
  const ticks = {};
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      // (a child's command line may be rewritten into one string with spaces)
      const type = (/--type=([\w-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8')) || [0, 'browser'])[1];
      ticks[type] = (ticks[type] || 0) + Number(fields[11]) + Number(fields[12]);  // utime, stime
    } catch { /* gone */ }
  }
  return ticks;
}
// Percent of a core over SECONDS: the total, and by kind of process.
async function cpuPercent(root, seconds) {
  const pids = processTree(root);
  const before = cpuTicks(pids);
  const start = Date.now();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const after = cpuTicks(pids);
  const elapsed = (Date.now() - start) / 1000;
  const parts = Object.keys(after).map((k) => [k, (100 * (after[k] - (before[k] || 0)) / hz) / elapsed]);
  const total = parts.reduce((sum, [, p]) => sum + p, 0);
  return { total, parts: parts.filter(([, p]) => p >= 0.05).map(([k, p]) => `${k} ${p.toFixed(1)}%`).join(', ') };
}

// The browser's own process: the one given this profile, and not one of its children.
function browserProcess(profile) {
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const args = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
      if (args.includes(`--user-data-dir=${profile}`) && !args.some((a) => a.startsWith('--type='))) return pid;
    } catch { /* gone */ }
  }
  return null;
}

const shotsDir = join(work, 'headless', 'shots');
headlessRun(headless, join(work, 'headless'), 'menu', quietMenuScript + 'key Escape\nwait 5\n');

const browser = await openBrowser();
try {
  const { page } = browser;
  const times = await loadTimes(page);
  const ready = median(times.map((t) => t[0]));
  const paint = median(times.map((t) => t[1]));
  line('page load to start button enabled (median of 5 loads)', `${ready.toFixed(0)} ms`, '-', '(information)');
  line('page load to first picture, started at once (median of 5)', `${paint.toFixed(0)} ms`, '<= 1000 ms',
    verdict(paint <= 1000));
  line('page load to first picture, the profile\'s first load', `${times[0][1].toFixed(0)} ms`, '-', '(information)');

  const root = browserProcess(browser.profile);
  // The floors: a second Chromium beside this one, measured over the same seconds.
  const floorBrowser = await openBrowser();
  const floorRoot = browserProcess(floorBrowser.profile);
  await floorBrowser.page.goto('about:blank');
  const floorPage = async (sound) => {
    await floorBrowser.page.goto('about:blank');
    if (!sound) return 'an empty page';
    return floorBrowser.page.evaluate(async () => {
      // What any page that plays sound costs this Chromium: an oscillator through a gain of 0.
      const context = new AudioContext({ sampleRate: 22050 });
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      gain.gain.value = 0;
      oscillator.connect(gain).connect(context.destination);
      oscillator.start();
      await context.resume();
      return 'a silent AudioContext oscillator, context ' + context.state;
    });
  };
  const none = { total: NaN, parts: '' };
  const beside = async (seconds) => {
    if (!root || !floorRoot) return [none, none];
    return Promise.all([cpuPercent(root, seconds), cpuPercent(floorRoot, seconds)]);
  };
  const kSeconds = 20;
  // The main menu with the balls off and the music on, then with the sound off too, then
  // with both on.
  await toQuietMenu(page, shotsDir);
  const soundFloorIs = await floorPage(true);
  const timers0 = await page.evaluate(() => [window.__timers, performance.now()]);
  const [ballsOff, soundFloor] = await beside(kSeconds);
  const timers1 = await page.evaluate(() => [window.__timers, performance.now()]);
  const timerRate = (timers1[0] - timers0[0]) / ((timers1[1] - timers0[1]) / 1000);
  const options = async (keys) => {
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await settled(page);
    for (const key of keys) await page.keyboard.press(key);
    await page.keyboard.press('Escape');
  };
  await options(['s']);
  if (!await shows(page, 'menu')) throw new Error('the main menu with the sound off did not appear');
  await settled(page);
  const emptyIs = await floorPage(false);
  const [quiet, emptyFloor] = await beside(kSeconds);
  await options(['s', 'k']);
  if (!await shows(page, 'menu-balls', ballsSlack)) throw new Error('the main menu with the balls did not appear');
  const [ballsOn] = await beside(kSeconds);
  // The same page hidden, as the browser tells a page it is hidden (headless Chromium
  // shows every page); like a page in a background tab that plays sound, its timers are
  // not slowed.
  const setHidden = (hidden) => setPageHidden(page, hidden);
  await setHidden(true);
  const hiddenConverted = await page.evaluate(() => Module._corvanta_frames_converted());
  const [hidden] = await beside(kSeconds);
  const hiddenState = await page.evaluate((before) => ({
    converted: Module._corvanta_frames_converted() - before,
    audio: window.corvanta.context && window.corvanta.context.state,
  }), hiddenConverted);
  await setHidden(false);
  await floorBrowser.close();
  const ratio = (a, b) => a.total / b.total;
  line(`CPU, all Chromium processes, idle main menu, balls off, music on, ${kSeconds} s`, `${ballsOff.total.toFixed(2)}%`, '-',
    `(${ballsOff.parts})`);
  line('  its floor, the same seconds: a silent AudioContext page', `${soundFloor.total.toFixed(2)}%`, '-',
    `(${soundFloorIs}; ${soundFloor.parts})`);
  line('  the menu against its floor', `${ratio(ballsOff, soundFloor).toFixed(2)} x`, '<= 1.3 x',
    verdict(ratio(ballsOff, soundFloor) <= 1.3, `${(ballsOff.total - soundFloor.total).toFixed(2)} points above it`));
  line('returns to the browser a second, the same menu', timerRate.toFixed(0), '-', '(the program\'s waits)');
  line(`CPU, the same with the sound off too, ${kSeconds} s`, `${quiet.total.toFixed(2)}%`, '-', `(${quiet.parts})`);
  line('  its floor, the same seconds: an empty page', `${emptyFloor.total.toFixed(2)}%`, '-', `(${emptyIs}; ${emptyFloor.parts})`);
  line('  the menu without sound against its floor', `${ratio(quiet, emptyFloor).toFixed(2)} x`, '<= 1.5 x',
    verdict(ratio(quiet, emptyFloor) <= 1.5, `${(quiet.total - emptyFloor.total).toFixed(2)} points above it`));
  line(`CPU, all Chromium processes, idle main menu, balls on, ${kSeconds} s`, `${ballsOn.total.toFixed(2)}%`, '<= 10%',
    verdict(ballsOn.total <= 10, ballsOn.parts));
  line(`CPU, the same page hidden, music and balls on, ${kSeconds} s`, `${hidden.total.toFixed(2)}%`,
    `<= ${ballsOff.total.toFixed(2)}%`, verdict(hidden.total <= ballsOff.total) +
      ` (the balls off, shown; ${hidden.parts}; ${hiddenState.converted} pictures converted, audio ${hiddenState.audio})`);
} catch (e) {
  console.log('  (the browser measures failed: ' + e.message + ')');
} finally {
  await browser.close();
}

// ----- the first picture over a slow network: 1.6 Mbit/s each way and 150 ms of latency
// (Chromium's own emulation), the files served gzip -9 compressed. The floor is their
// download: three requests one after the other (the page, its script, the program), each
// after the latency, and their bytes at that rate.
const kBitsPerSecond = 1.6e6, kLatencyMs = 150;
if (gzipUrl) {
  const slow = await openBrowser();
  try {
    const cdp = await slow.context.newCDPSession(slow.page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: kLatencyMs,
      downloadThroughput: kBitsPerSecond / 8, uploadThroughput: kBitsPerSecond / 8 });
    const times = await loadTimes(slow.page, gzipUrl, 3);
    const paint = median(times.map((t) => t[1]));
    const bytes = await slow.page.evaluate(() => performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
      .filter((e) => /corvanta\.(html|js|wasm)$/.test(new URL(e.name).pathname)).reduce((sum, e) => sum + e.transferSize, 0));
    const floor = 3 * kLatencyMs + 1000 * bytes * 8 / kBitsPerSecond;
    line('page load to first picture, 1.6 Mbit/s, 150 ms, gzip (median of 3)', `${paint.toFixed(0)} ms`, '-',
      `(information; the download's floor ${floor.toFixed(0)} ms: ${Math.round(bytes / 1000)} KB transferred)`);
  } catch (e) {
    console.log('  (the throttled load failed: ' + e.message + ')');
  } finally {
    await slow.close();
  }
}
