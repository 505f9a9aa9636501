// Issue files in the page, in a real Chromium: a second issue (issue/ with another title,
// built by kebpack) opened by a link (#issue=URL&review=NAME) and by the "Open an issue
// file" button and a drop, its title on the page and the canvas; a damaged file refused
// with the loader's line and the carried issue kept; an address of another site refused;
// and the live preview (&watch=1): the page loads itself again at its own screen when the
// file changes, keeps the last good issue when the new one does not open, and shows the
// builder's message served beside it.
// usage: node issue_test.mjs WEB_DIR KEBPACK WORK_DIR
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, writeFileSync, rmSync, renameSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBrowser, start, waitFor, corvanta } from './browser.mjs';

const [webDir, kebpack, work] = process.argv.slice(2);
if (!webDir || !kebpack || !work) {
  console.error('usage: node issue_test.mjs WEB_DIR KEBPACK WORK_DIR');
  process.exit(64);
}
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log('ok:', what); } else { failed++; console.log('FAIL:', what, detail); }
  return ok;
}

// ----- the issues: issue/ under another title, built as an author builds one
const carriedTitle = JSON.parse(readFileSync(join(root, 'issue', 'issue.json'), 'utf8')).title;
// A page's title as the browser gives it back: its runs of blanks made one.
const asTitle = (text) => text.replace(/\s+/g, ' ');
function buildIssue(name, title) {
  const sources = join(work, 'sources-' + name);
  rmSync(sources, { recursive: true, force: true });
  cpSync(join(root, 'issue'), sources, { recursive: true });
  const manifest = JSON.parse(readFileSync(join(sources, 'issue.json'), 'utf8'));
  manifest.title = title;
  delete manifest.exactSizes;  // the sizes of issue 2 are issue 2's check, not the format's
  writeFileSync(join(sources, 'issue.json'), JSON.stringify(manifest, null, 2));
  const out = join(work, 'built-' + name);
  execFileSync(kebpack, ['build', sources, out], { stdio: ['ignore', 'ignore', 'inherit'] });
  return readFileSync(join(out, 'issue.corvanta'));
}
const site = join(work, 'site');
mkdirSync(site, { recursive: true });
for (const f of ['corvanta.html', 'corvanta.js', 'corvanta.wasm', 'favicon.png']) cpSync(join(webDir, f), join(site, f));
const second = { title: 'Testvanta  Issue# 7 \'94', bytes: null };
const third = { title: 'Testvanta  Issue# 8 \'94', bytes: null };
second.bytes = buildIssue('second', second.title);
third.bytes = buildIssue('third', third.title);
writeFileSync(join(site, 'second.corvanta'), second.bytes);
mkdirSync(join(work, 'files'), { recursive: true });
writeFileSync(join(work, 'files', 'second.corvanta'), second.bytes);
// Damaged: one byte of a stored block changed, so that its CRC no longer holds.
const damaged = Buffer.from(second.bytes);
damaged[Math.floor(damaged.length / 2)] ^= 0x5a;
writeFileSync(join(site, 'damaged.corvanta'), damaged);
writeFileSync(join(work, 'files', 'damaged.corvanta'), damaged);
// Written in place as a builder does: a temporary file renamed over the old one.
function publish(name, bytes) {
  writeFileSync(join(site, name + '.tmp'), bytes);
  renameSync(join(site, name + '.tmp'), join(site, name));
}
publish('watched.corvanta', second.bytes);

const server = spawn(process.execPath, [join(here, 'serve.mjs'), site], { stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((done, fail) => {
  server.stdout.once('data', (d) => done(Number(String(d).trim())));
  server.once('exit', () => fail(new Error('the file server did not start')));
});
const url = `http://127.0.0.1:${port}/corvanta.html`;

const browser = await openBrowser();
const { page } = browser;
const exceptions = [];
// (A watched issue's missing builder's message is a 404 the browser logs: not an error here.)
page.removeAllListeners('console');
page.on('pageerror', (e) => exceptions.push(e.message));

// The page loaded and ready, without the run started.
async function ready(address) {
  await page.goto('about:blank');
  await page.goto(url + address);
  await waitFor(page, () => window.corvanta && window.corvanta.state === 'ready', null, 20000);
}
const shown = () => page.evaluate(() => ({
  title: document.title, heading: document.getElementById('issue-title').textContent,
  label: document.getElementById('screen').getAttribute('aria-label'),
  message: document.getElementById('issue-message').hidden ? '' : document.getElementById('issue-message').textContent,
  issue: window.corvanta.issue,
}));

async function run(name, body) {
  const started = Date.now();
  try {
    await body();
  } catch (e) {
    check(false, `the ${name} case went through`, e.message);
  }
  console.log(`  (${name}: ${((Date.now() - started) / 1000).toFixed(1)} s)`);
}

await run('link', async () => {
  await ready('#issue=second.corvanta&review=Dragonmo');
  const s = await shown();
  check(s.title === asTitle(second.title) && s.heading === second.title && s.label.startsWith(second.title) &&
    s.issue.source === 'link' && s.message === '',
  '#issue=second.corvanta: its title is the page\'s title, heading and the canvas\'s name', JSON.stringify(s));
  await page.click('#start');
  await waitFor(page, () => window.corvanta.screenLink === 'review=Dragonmo', null, 20000);
  check(await page.evaluate(() => location.hash) === '#issue=second.corvanta&review=Dragonmo',
    'and &review=Dragonmo opens its review; the address keeps the issue', await page.evaluate(() => location.hash));
});

await run('damaged', async () => {
  await ready('#issue=damaged.corvanta&menu=groups');
  const s = await shown();
  check(s.issue.source === 'carried' && s.title === asTitle(carriedTitle) && /CRC|damaged|entry/i.test(s.issue.refusal || '') &&
    s.message.includes('damaged.corvanta') && s.message.includes(s.issue.refusal),
  'a damaged file is refused with the loader\'s line on the page; the carried issue is open', JSON.stringify(s));
  await page.click('#start');
  await waitFor(page, () => window.corvanta.screenLink === 'menu=groups', null, 20000);
  check(true, 'and the run goes on at the link');
});

await run('other sites', async () => {
  for (const [what, address] of [
    ['another site', `http://localhost:${port}/second.corvanta`],
    ['a data: address', 'data:application/octet-stream;base64,AAAA'],
    ['a javascript: address', 'javascript:alert(1)'],
  ]) {
    const asked = [];
    const note = (r) => { if (/corvanta$|alert/.test(r.url())) asked.push(r.url()); };
    page.on('request', note);
    await ready('#issue=' + encodeURIComponent(address));
    page.off('request', note);
    const s = await shown();
    check(s.issue.source === 'carried' && s.title === asTitle(carriedTitle) && /only/.test(s.issue.refusal || '') &&
      s.message !== '' && asked.length === 0,
    `${what} is refused with a note, nothing fetched`, JSON.stringify({ issue: s.issue, asked }));
  }
});

await run('button and drop', async () => {
  await ready('');
  await page.setInputFiles('#issue-file', join(work, 'files', 'second.corvanta'));
  await waitFor(page, (t) => document.title === t, asTitle(second.title), 10000).catch(() => {});
  let s = await shown();
  check(s.issue.source === 'file' && s.title === asTitle(second.title) && s.issue.name === 'second.corvanta',
    'the "Open an issue file" button opens a chosen file before the run', JSON.stringify(s));
  await page.setInputFiles('#issue-file', join(work, 'files', 'damaged.corvanta'));
  await waitFor(page, () => !document.getElementById('issue-message').hidden, null, 10000).catch(() => {});
  s = await shown();
  check(s.title === asTitle(second.title) && s.issue.refusal && s.message.includes('damaged.corvanta'),
    'a damaged file chosen is refused in one line; the issue open before stays', JSON.stringify(s));
  // A drop of the carried issue's own file, as the reader drags it from a file manager.
  await ready('');
  await page.evaluate((bytes) => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(bytes)], 'dropped.corvanta'));
    document.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, cancelable: true }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, cancelable: true }));
  }, Array.from(third.bytes));
  await waitFor(page, (t) => document.title === t, asTitle(third.title), 10000).catch(() => {});
  s = await shown();
  check(s.issue.source === 'file' && s.title === asTitle(third.title) && s.issue.name === 'dropped.corvanta',
    'a file dropped on the page opens', JSON.stringify(s));
  // During the run: the page starts again with it, and a reload keeps it.
  await page.click('#start');
  await waitFor(page, () => window.corvanta.state === 'running');
  await Promise.all([page.waitForEvent('load'), page.setInputFiles('#issue-file', join(work, 'files', 'second.corvanta'))]);
  await waitFor(page, () => window.corvanta && window.corvanta.state === 'ready', null, 20000);
  s = await shown();
  check(s.title === asTitle(second.title) && s.issue.source === 'file', 'a file opened during the run starts the page again with it',
    JSON.stringify(s));
  await page.reload();
  await waitFor(page, () => window.corvanta && window.corvanta.state !== 'loading', null, 20000);
  check((await shown()).title === asTitle(second.title), 'a reload keeps the file opened');
});

await run('watch', async () => {
  publish('watched.corvanta', second.bytes);
  rmSync(join(site, 'watched.corvanta.log'), { force: true });
  await ready('#issue=watched.corvanta&watch=1&menu=groups');
  await page.click('#start');
  await waitFor(page, () => window.corvanta.screenLink === 'menu=groups', null, 20000);
  await page.keyboard.press('ArrowDown');
  await waitFor(page, () => window.corvanta.screenPlace.at === 2);
  await page.keyboard.press('Enter');  // a release list: a screen no link opens
  await waitFor(page, () => window.corvanta.screenLink === '' && window.corvanta.screenPlace.kind === 1);
  const list = await page.evaluate(() => window.corvanta.screenText);
  // A new build: the page loads again by itself and shows the same screen of the new issue.
  const saved = Date.now();
  await Promise.all([page.waitForEvent('load', { timeout: 10000 }), Promise.resolve(publish('watched.corvanta', third.bytes))]);
  await waitFor(page, (t) => window.corvanta && window.corvanta.state === 'running' && document.title === t &&
    !window.corvanta.moving && window.corvanta.screenPlace && window.corvanta.screenPlace.kind === 1 &&
    window.corvanta.screenLink === '', asTitle(third.title), 20000);
  const reloaded = await corvanta(page);
  check(reloaded.screenText === list && reloaded.autoStarted,
    `a changed file: the page loads again at its own screen, the new issue's (${Date.now() - saved} ms)`,
    JSON.stringify({ text: reloaded.screenText.slice(0, 60), auto: reloaded.autoStarted }));
  // A file that does not open: the last good issue, and the loader's line.
  await Promise.all([page.waitForEvent('load', { timeout: 10000 }), Promise.resolve(publish('watched.corvanta', damaged))]);
  await waitFor(page, () => window.corvanta && window.corvanta.state === 'running' && window.corvanta.issue.refusal, null, 20000);
  let s = await shown();
  check(s.issue.source === 'last good' && s.title === asTitle(third.title) && s.issue.refusal,
    'a new file that does not open: the last good issue stays, the refusal on the page', JSON.stringify(s));
  // The builder's message beside the file.
  writeFileSync(join(site, 'watched.corvanta.log'), 'issue/reviews/Dragonmo.txt:3: text: a line of 61 characters; at most 49\n');
  await waitFor(page, () => window.corvanta.builderMessage !== '', null, 5000).catch(() => {});
  s = await page.evaluate(() => ({ message: window.corvanta.builderMessage,
    shown: !document.getElementById('builder-message').hidden && document.getElementById('builder-message').textContent }));
  check(s.message.includes('Dragonmo.txt:3') && s.shown && s.shown.includes('Dragonmo.txt:3'),
    'the builder\'s message served beside the file is shown', JSON.stringify(s));
  rmSync(join(site, 'watched.corvanta.log'));
  await waitFor(page, () => window.corvanta.builderMessage === '', null, 5000).catch(() => {});
  check(await page.evaluate(() => window.corvanta.builderMessage === '' && document.getElementById('builder-message').hidden),
    'and goes once it is gone');
});

check(exceptions.length === 0, 'no exception on any page', exceptions.join('; '));
await browser.close();
server.kill();
console.log(`issue files: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
