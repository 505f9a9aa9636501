// The browser build in a real Chromium, against the headless program: the same keys give
// the same screens (the canvas as shown, sampled back to 320 x 200), the same saved review,
// music at the menu and silence once the sound is off; a run with the mouse opens a menu
// with a click; the run ends on the closing text with a way to read it again.
// usage: node browser_test.mjs URL HEADLESS_PROGRAM WORK_DIR
import { execFileSync, spawnSync } from 'node:child_process';
import { readFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { openBrowser, start, settled, waitFor, corvanta, loadShots, shows, press, ballsSlack, headlessRun,
  quietMenuScript, toQuietMenu } from './browser.mjs';

const [url, headless, work] = process.argv.slice(2);
if (!url || !headless || !work) {
  console.error('usage: node browser_test.mjs URL HEADLESS_PROGRAM WORK_DIR');
  process.exit(64);
}

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log('ok:', what); } else { failed++; console.log('FAIL:', what, detail); }
  return ok;
}

// ----- the headless program's run with the same keys

// The keyboard run. Each `shot` is a screen the browser must show too; the waits are
// generous, the browser waits on the page's own state instead.
const keyboardScript = quietMenuScript + `
key Enter
wait 2
key Enter
wait 2
key Enter
wait 3
shot review
key e
wait 3
key Escape
wait 2
key Escape
wait 2
key Escape
wait 3
key Down
key Down
key Down
key Enter
wait 2
key Enter
wait 3
shot article-1
key PageDown
wait 2
shot article-2
key PageDown
wait 2
shot article-3
key Escape
wait 2
key Escape
wait 2
key Escape
wait 5
`;
// The mouse run: the balls turned off with the options' button, then "Author's Notes".
const clicks = { options: [160, 87], balls: [90, 173], back: [20, 195], notes: [160, 74] };
const click = ([x, y]) => `mouse ${x} ${y}\nwait 0.3\npress\nwait 0.05\nrelease\nwait 3\n`;
const mouseScript = `
wait 1
mouse 160 100
key m
wait 1
key Space
wait 20
shot mouse-menu
${click(clicks.options)}shot mouse-options
${click(clicks.balls)}shot mouse-options-off
${click(clicks.back)}${click(clicks.notes)}shot mouse-notes
key Escape
wait 2
key Escape
wait 5
`;
const headlessDir = join(work, 'headless');
headlessRun(headless, headlessDir, 'keys', keyboardScript);
headlessRun(headless, headlessDir, 'mouse', mouseScript);
const shotsDir = join(headlessDir, 'shots');
const expected = (name) => join(shotsDir, name + '.png');
const savedName = 'Dragonmo.rev';
const savedBytes = readFileSync(join(headlessDir, savedName));

// ----- comparing pictures

const browserDir = join(work, 'browser');
mkdirSync(browserDir, { recursive: true });

// The canvas as the page shows it, sampled at each screen pixel's centre back to 320 x 200,
// against the headless shot: the number of pixels that differ.
async function compareShown(page, name) {
  const shown = join(browserDir, name + '-shown.png');
  const sampled = join(browserDir, name + '.png');
  await page.locator('#screen').screenshot({ path: shown });
  execFileSync('convert', [shown, '-sample', '320x200!', sampled]);
  const result = spawnSync('compare', ['-metric', 'AE', sampled, expected(name), join(browserDir, name + '-diff.png')]);
  const out = String(result.stderr).trim();
  if (result.status > 1) console.log(`  compare ${name}: ${out}`);
  return Number.parseFloat(out || 'NaN');
}

// ----- audio: a tap on the output every sample passes through

async function addAudioTap(page) {
  await page.evaluate(async () => {
    const source = `registerProcessor('tap', class extends AudioWorkletProcessor {
      constructor() { super(); this.sum = 0; this.n = 0; }
      process(inputs) {
        const channel = inputs[0] && inputs[0][0];
        const frames = channel ? channel.length : 128;
        for (let i = 0; channel && i < frames; i++) this.sum += channel[i] * channel[i];
        this.n += frames;
        if (this.n >= 2048) { this.port.postMessage([this.sum, this.n]); this.sum = 0; this.n = 0; }
        return true;
      }
    });`;
    const context = window.corvanta.context;
    const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    await context.audioWorklet.addModule(url);
    const tap = new AudioWorkletNode(context, 'tap');
    const mute = context.createGain();
    mute.gain.value = 0;
    window.corvanta.output.connect(tap);
    tap.connect(mute).connect(context.destination);
    window.__tap = { sum: 0, n: 0 };
    tap.port.onmessage = (e) => { window.__tap.sum += e.data[0]; window.__tap.n += e.data[1]; };
    window.__tapNode = tap;
  });
}

// The output's RMS over a second of the audio clock, or over what it played until the
// program rested it (suspended its context, as it does while all it plays is silent).
async function outputRms(page) {
  await page.evaluate(() => { window.__tap = { sum: 0, n: 0 }; });
  await waitFor(page, () => window.__tap.n >= window.corvanta.context.sampleRate ||
    (window.corvanta.audioResting && window.corvanta.context.state === 'suspended'), null, 10000);
  return page.evaluate(() => ({
    rms: window.__tap.n ? Math.sqrt(window.__tap.sum / window.__tap.n) : 0,
    seconds: window.__tap.n / window.corvanta.context.sampleRate,
    resting: window.corvanta.audioResting,
  }));
}

// ----- the keyboard run

async function keyboardRun(page) {
  await start(page, url);
  await waitFor(page, () => window.corvanta.context && window.corvanta.context.state === 'running', null, 5000)
    .catch(() => {});
  const t0 = await page.evaluate(() => window.corvanta.context && window.corvanta.context.currentTime);
  await addAudioTap(page);
  await loadShots(page, shotsDir, ['review', 'article-1', 'article-2', 'article-3']);
  await toQuietMenu(page, shotsDir);
  check(true, 'the main menu after the start-up screen, the balls turned off in the options');
  const menuDiffering = await compareShown(page, 'menu');
  check(menuDiffering === 0, 'the main menu as shown has the headless pixels', `${menuDiffering} pixels differ`);

  const t1 = await page.evaluate(() => window.corvanta.context.currentTime);
  check(t1 > t0 + 5, 'the audio clock runs', `currentTime ${t0} then ${t1}`);
  const music = await outputRms(page);
  check(!music.resting && music.rms > 0.01, 'music plays at the main menu', JSON.stringify(music));
  console.log(`  RMS at the main menu: ${music.rms.toFixed(4)} over ${music.seconds.toFixed(2)} s`);

  await press(page, 'Enter');
  await press(page, 'Enter');
  await press(page, 'Enter');
  await shows(page, 'review');
  const reviewDiffering = await compareShown(page, 'review');
  check(reviewDiffering === 0, 'the review page as shown has the headless pixels', `${reviewDiffering} pixels differ`);

  const download = page.waitForEvent('download', { timeout: 10000 });
  await page.keyboard.press('e');
  const file = await download;
  check(file.suggestedFilename() === savedName, 'the saved review is offered under its DOS name', file.suggestedFilename());
  const bytes = readFileSync(await file.path());
  check(Buffer.compare(bytes, savedBytes) === 0, 'the download has the bytes the headless program saves',
    `${bytes.length} bytes against ${savedBytes.length}`);
  const downloads = await page.evaluate(() => window.corvanta.downloads);
  check(downloads.length === 1 && downloads[0].name === savedName && downloads[0].size === savedBytes.length,
    'the page lists the download', JSON.stringify(downloads));

  await page.waitForTimeout(300);  // the jingle; nothing on the screen changes
  await press(page, 'Escape');
  await press(page, 'Escape');
  await press(page, 'Escape');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown']) await page.keyboard.press(key);
  await settled(page);
  await press(page, 'Enter');
  await press(page, 'Enter');
  const pages = [];
  for (const [i, name] of ['article-1', 'article-2', 'article-3'].entries()) {
    if (i > 0) await press(page, 'PageDown');
    check(await shows(page, name, 0, 10000), `the article's page ${i + 1} shows the headless pixels`);
    pages.push(await page.evaluate(() => document.getElementById('screen').toDataURL()));
  }
  check(new Set(pages).size === 3, 'paging through the article changes the picture');

  await press(page, 'Escape');
  await press(page, 'Escape');
  await page.keyboard.press('ArrowUp');
  await press(page, 'Enter');
  await press(page, 's');
  await page.waitForTimeout(300);  // what was queued before plays out
  const silence = await outputRms(page);
  check(silence.rms < 1e-4, 'silence once "S" turns the sound off', JSON.stringify(silence));
  console.log(`  RMS with the sound off: ${silence.rms.toExponential(2)} over ${silence.seconds.toFixed(2)} s` +
    (silence.resting ? ', then the output rests' : ''));
  await press(page, 'Escape');

  await page.keyboard.press('Escape');
  try {
    await waitFor(page, () => window.corvanta.state === 'ended', null, 15000);
  } catch { /* told below */ }
  const end = await corvanta(page);
  check(end.state === 'ended' && end.status === 0, 'Escape from the main menu ends the run with status 0',
    `state ${end.state}, status ${end.status}`);
  check(await page.isVisible('#read-again'), 'the page offers to read the issue again');
  // The closing text screen: ink on rows 1, 3 and 4 only, each no wider than its line. It is
  // painted at the next animation frame after the run's end (its new size clears the canvas).
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const ink = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rows = [];
    for (let row = 0; row < 25; row++) {
      let right = -1;
      for (let y = row * 16; y < row * 16 + 16; y++) {
        for (let x = 0; x < canvas.width; x++) {
          const i = (y * canvas.width + x) * 4;
          if (data[i] + data[i + 1] + data[i + 2] > 0 && x > right) right = x;
        }
      }
      rows.push(right);
    }
    return { width: canvas.width, height: canvas.height, rows };
  });
  const lines = ['A · Brimwork · Release', '', "Corvanta  Issue# 2 '93", 'February 7th, 1993'];
  const textOk = ink.width === 640 && ink.height === 400 &&
    lines.every((l, i) => (l ? ink.rows[i] >= (l.length - 1) * 8 && ink.rows[i] < l.length * 8 : ink.rows[i] < 0)) &&
    ink.rows.slice(4).every((r) => r < 8);
  check(textOk, 'the closing text screen stays on the canvas', JSON.stringify(ink.rows.slice(0, 6)));
  await page.locator('#screen').screenshot({ path: join(browserDir, 'end.png') });
}

// ----- the mouse run: the pointer drawn where the page's pointer is, a click opens a menu
// (the start-up screen takes only a key, with the mouse as without it)

async function mouseRun(page) {
  await start(page, url);
  await waitFor(page, () => document.getElementById('screen').width === 640);
  const box = await page.locator('#screen').boundingBox();
  // The centre of screen pixel (x, y) on the page.
  const at = (x, y) => [box.x + (x + 0.5) * box.width / 320, box.y + (y + 0.5) * box.height / 200];
  await page.mouse.move(...at(160, 100));
  await page.keyboard.press('m');
  await waitFor(page, () => document.getElementById('screen').width === 320);
  await page.keyboard.press('Space');
  await loadShots(page, shotsDir, ['mouse-menu', 'mouse-options', 'mouse-options-off', 'mouse-notes']);
  // A hand's click: the button held for a moment, as the headless run holds it.
  const clickAt = async ([x, y]) => {
    await page.mouse.move(...at(x, y));
    await page.waitForTimeout(300);
    await page.mouse.down();
    await page.waitForTimeout(50);
    await page.mouse.up();
  };
  check(await shows(page, 'mouse-menu', ballsSlack, 60000), 'with the mouse, the main menu appears');
  await clickAt(clicks.options);
  check(await shows(page, 'mouse-options', ballsSlack), 'a click on "Options" opens the options');
  await clickAt(clicks.balls);
  check(await shows(page, 'mouse-options-off'), 'a click on the balls\' button turns them off, the pointer in place');
  await clickAt(clicks.back);
  await waitFor(page, () => window.__differing('mouse-options-off') > 0);
  await settled(page);
  await clickAt(clicks.notes);
  await shows(page, 'mouse-notes');
  await settled(page);
  const notesDiffering = await compareShown(page, 'mouse-notes');
  check(notesDiffering === 0, '"Back", then a click on "Author\'s Notes" opens its menu (the headless pixels)',
    `${notesDiffering} pixels differ`);
}

const browser = await openBrowser();
for (const [name, run] of [['keyboard', keyboardRun], ['mouse', mouseRun]]) {
  const started = Date.now();
  try {
    await run(browser.page);
  } catch (e) {
    check(false, `the ${name} run went through`, e.message);
  }
  console.log(`  (${name} run: ${((Date.now() - started) / 1000).toFixed(1)} s)`);
}
await browser.close();
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
