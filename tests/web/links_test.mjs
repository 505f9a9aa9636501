// Links into the issue in a real Chromium, against the headless program's --open: each
// fragment opens its page with the pixels `corvanta-headless --open` shows; the address
// follows the screens as the reader goes back; the screen's words hold its text (at a
// review, the saved review's text) and are not drawn; a fragment that names nothing
// opens the main menu and says so on the page; one changed during the run moves there.
// usage: node links_test.mjs URL HEADLESS_PROGRAM WORK_DIR
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openBrowser, start, waitFor, loadShots, shows, ballsSlack } from './browser.mjs';

const [url, headless, work] = process.argv.slice(2);
if (!url || !headless || !work) {
  console.error('usage: node links_test.mjs URL HEADLESS_PROGRAM WORK_DIR');
  process.exit(64);
}

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log('ok:', what); } else { failed++; console.log('FAIL:', what, detail); }
  return ok;
}

// The pointer's hot spot is put on this pixel in both runs, so that the drawn pointer
// stands in the same place (the browser's device has a fine pointer: the mouse is chosen).
const pointerAt = [160, 100];

// Each link: the shot of `corvanta-headless --open LINK`, the link the address then shows,
// and whether the balls move on that screen (a menu) and may stand elsewhere.
const links = [
  { link: 'review=Dragonmo', name: 'review', shown: 'review=Dragonmo', balls: false },
  { link: 'article=3', name: 'article', shown: 'article=3', balls: false },
  { link: 'rankings', name: 'rankings', shown: 'rankings', balls: false },
  { link: 'rankings-cumulative', name: 'cumulative', shown: 'rankings-cumulative', balls: false },
  { link: 'menu=groups', name: 'groups', shown: 'menu=groups', balls: true },
  { link: 'review=Nothing', name: 'nothing', shown: 'menu=main', balls: true },
];
const headlessDir = join(work, 'headless');
mkdirSync(headlessDir, { recursive: true });
const reports = {};
for (const { link, name } of links) {
  const script = `mouse ${pointerAt.join(' ')}\nwait 5\nshot ${name}\n` + (name === 'review' ? 'key e\nwait 2\n' : '');
  writeFileSync(join(headlessDir, name + '.txt'), script);
  try {
    execFileSync(headless, ['--open', link, '--script', name + '.txt', '--capture', 'shots', '--report', name + '.json',
      '--max-time', '8'], { cwd: headlessDir, stdio: ['ignore', 'ignore', 'ignore'] });
  } catch (e) {
    if (e.status !== 124) throw e;  // the time limit ends it at the page
  }
  reports[name] = JSON.parse(readFileSync(join(headlessDir, name + '.json'), 'utf8'));
}
const shotsDir = join(headlessDir, 'shots');
const savedText = readFileSync(join(headlessDir, 'Dragonmo.rev'), 'latin1').replace(/\r\n/g, '\n');

const browser = await openBrowser();
const page = browser.page;

// Opens the page at `#link` afresh and puts the pointer on pointerAt.
async function open(link) {
  await page.goto('about:blank');
  await start(page, url + '#' + link);
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + (pointerAt[0] + 0.5) * box.width / 320, box.y + (pointerAt[1] + 0.5) * box.height / 200);
}
const hash = () => page.evaluate(() => location.hash);
const screenText = () => page.evaluate(() => window.corvanta.screenText);
// Escape, then until the screen tells a new link.
async function back() {
  const before = await page.evaluate(() => window.corvanta.screenText);
  await page.keyboard.press('Escape');
  await waitFor(page, (before) => window.corvanta.screenText !== before, before);
}

for (const { link, name, shown, balls } of links) {
  const started = Date.now();
  try {
    await open(link);
    await loadShots(page, shotsDir, [name]);
    check(await shows(page, name, balls ? ballsSlack : 0, 30000),
      `#${link} shows what corvanta-headless --open ${link} shows`, `${await page.evaluate((n) => window.__differing(n), name)} pixels differ`);
    await waitFor(page, (shown) => window.corvanta.screenLink === shown, shown).catch(() => {});
    check(await hash() === '#' + shown, `#${link}: the address reads #${shown}`, await hash());
    check(await screenText() === reports[name].screen.text, `#${link}: the screen's words are the headless report's text`,
      JSON.stringify((await screenText()).slice(0, 120)));

    if (name === 'review') {
      const words = await page.evaluate(() => document.querySelector('#screen-words div').textContent + '\n');
      check(await screenText() === savedText && words === savedText,
        'at a review the screen\'s words hold the saved review\'s text', JSON.stringify(words.slice(0, 120)));
      const label = await page.getAttribute('#screen', 'aria-label');
      check(Boolean(label && label.includes('Corvanta')), 'the canvas has a label', String(label));
      const region = await page.evaluate(() => ['screen-words', 'screen-news'].map((id) => {
        const e = document.getElementById(id);
        const r = e.getBoundingClientRect();
        return { live: e.getAttribute('aria-live'), width: r.width, height: r.height, inMain: Boolean(e.closest('main')) };
      }));
      check(region[0].live === null && region[1].live === 'polite' && region.every((r) => r.width <= 1 && r.height <= 1 && r.inMain),
        'the screen\'s words are not live, what changed is told in a polite region; both inside main, not drawn',
        JSON.stringify(region));
      await back();  // the release list: no link opens it
      check(await hash() === '', 'Escape: the release list, an address without a fragment', await hash());
      await back();
      check(await hash() === '#menu=groups', 'Escape: the groups menu, #menu=groups', await hash());
      check(await page.evaluate(() => document.querySelectorAll('#screen-words li[aria-current="true"]').length === 1),
        'the menu\'s words mark its current entry');
      await back();
      check(await hash() === '#menu=main', 'Escape: the main menu, #menu=main', await hash());
    }
    if (name === 'article') {
      // The prompt's answer: the mouse on any device (a tap is then a click wherever the
      // magazine reads the mouse), unless the reader's kept options say otherwise.
      const lines = await page.evaluate(() => {
        const fine = Module.corvantaCommandLine();
        const matchMedia = window.matchMedia;
        window.matchMedia = (query) => ({ matches: query !== '(pointer: fine)' && matchMedia(query).matches });
        const coarse = Module.corvantaCommandLine();
        window.matchMedia = matchMedia;
        return [fine, coarse];
      });
      check(lines[0].startsWith('/M ') && lines[0].endsWith(' article=3') && lines[1] === lines[0],
        'the command line answers the prompt with M for a fine pointer and a coarse one alike', JSON.stringify(lines));
      // A fragment the reader changes during the run: the run moves there, the page is not loaded again.
      await page.evaluate(() => { window.__same = true; location.hash = '#rankings'; });
      await waitFor(page, () => window.corvanta.screenLink === 'rankings', null, 10000).catch(() => {});
      check(await page.evaluate(() => window.__same && window.corvanta.state === 'running' &&
        window.corvanta.screenLink === 'rankings' && location.hash === '#rankings'),
        'a fragment changed during the run moves the run there, without loading the page again', await hash());
    }
    if (name === 'rankings') {
      await page.keyboard.press('PageDown');
      await waitFor(page, () => location.hash === '#rankings-cumulative', null, 5000).catch(() => {});
      check(await hash() === '#rankings-cumulative', 'Page Down to the cumulative table: #rankings-cumulative', await hash());
    }
    if (name === 'nothing') {
      const note = await page.evaluate(() => {
        const e = document.getElementById('link-note');
        return { shown: !e.hidden && e.getBoundingClientRect().height > 0, text: e.textContent, role: e.getAttribute('role') };
      });
      check(note.shown && note.role === 'alert' && note.text.includes('review=Nothing') && note.text.includes('main menu'),
        'a fragment that names nothing: the main menu, and a note on the page says so', JSON.stringify(note));
      const state = await page.evaluate(() => window.corvanta.state);
      check(state === 'running', 'and the run goes on', state);
    }
  } catch (e) {
    check(false, `#${link} went through`, e.message);
  }
  console.log(`  (#${link}: ${((Date.now() - started) / 1000).toFixed(1)} s)`);
}

await browser.close();
console.log(`links: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
