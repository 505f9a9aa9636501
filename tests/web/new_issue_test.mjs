// A second issue in Chromium: made with `kebpack new`, one review edited, built, and
// served beside the page. Opened by keys through its menus to its first review, and then
// at each of its reviews by a link, each review saved with E: every download has the bytes
// the headless program saves for the same review (whose text tests/scripts/new_issue.sh
// checks against the review's source).
// usage: node new_issue_test.mjs WEB_DIR HEADLESS KEBPACK WORK_DIR
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openBrowser, start, waitFor, press } from './browser.mjs';

const [webDir, headless, kebpack, work] = process.argv.slice(2).map((p) => resolve(p));
if (process.argv.length < 6) {
  console.error('usage: node new_issue_test.mjs WEB_DIR HEADLESS KEBPACK WORK_DIR');
  process.exit(64);
}
const here = dirname(fileURLToPath(import.meta.url));
let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log('ok:', what); } else { failed++; console.log('FAIL:', what, detail); }
  return ok;
}

rmSync(work, { recursive: true, force: true });
const sources = join(work, 'my-issue');
execFileSync(kebpack, ['new', sources], { stdio: 'ignore' });
const releases = JSON.parse(readFileSync(join(sources, 'releases.json'), 'utf8')).releases;
const first = join(sources, releases[0].review);
const lines = readFileSync(first, 'utf8').split('\n');
lines[1] = 'A line the author wrote in, seen in the browser.';
writeFileSync(first, lines.join('\n'));
execFileSync(kebpack, ['build', sources, join(work, 'out')], { stdio: 'ignore' });
const site = join(work, 'site');
mkdirSync(site, { recursive: true });
for (const f of ['corvanta.html', 'corvanta.js', 'corvanta.wasm', 'favicon.png']) cpSync(join(webDir, f), join(site, f));
cpSync(join(work, 'out', 'issue.corvanta'), join(site, 'my.corvanta'));

// What the headless program saves for each review of the issue.
const stem = (name) => name.slice(0, 8).replace(/[ "&,.:;/\\*?<>|+=[\]\x00-\x1f]/g, '_');
const saved = {};
for (const r of releases) {
  const dir = join(work, 'headless-' + stem(r.gameName));
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'save.txt'), 'wait 3\nkey E\nwait 2\n');
  try {
    execFileSync(headless, ['--issue', join(site, 'my.corvanta'), '--open', 'review=' + stem(r.gameName), '--script',
      'save.txt', '--max-time', '8'], { cwd: dir, stdio: 'ignore' });
  } catch (e) { /* the run ends at its time limit (124), after the save */ }
  saved[stem(r.gameName)] = readFileSync(join(dir, stem(r.gameName) + '.rev'));
}

const server = spawn(process.execPath, [join(here, 'serve.mjs'), site], { stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((done) => server.stdout.once('data', (d) => done(Number(String(d).trim()))));
const url = `http://127.0.0.1:${port}/corvanta.html`;
const browser = await openBrowser();
const { page } = browser;

async function saveShown(name, what) {
  const download = page.waitForEvent('download', { timeout: 10000 });
  await page.keyboard.press('e');
  const file = await download;
  const bytes = readFileSync(await file.path());
  check(file.suggestedFilename() === name + '.rev' && Buffer.compare(bytes, saved[name]) === 0,
    `${what}: E saves ${name}.rev with the bytes the headless program saves`,
    `${file.suggestedFilename()}, ${bytes.length} bytes against ${saved[name].length}`);
}

try {
  // By keys: the start-up prompt (the keyboard), the start-up screen, Reviews, the first
  // group, its first release.
  await start(page, url + '#issue=my.corvanta');
  await waitFor(page, () => document.getElementById('screen').width === 640, null, 20000);  // the prompt
  await page.keyboard.press('n');
  await waitFor(page, () => document.getElementById('screen').width === 320, null, 20000);
  await page.waitForTimeout(4000);  // the start-up screen's first colour cycle, as a reader waits
  await page.keyboard.press('Space');
  await waitFor(page, () => window.corvanta.screenLink === 'menu=main', null, 60000);
  check(await page.evaluate(() => document.title) === JSON.parse(readFileSync(join(sources, 'issue.json'), 'utf8')).title
    .replace(/\s+/g, ' '), 'the page carries the new issue\'s title');
  await press(page, 'Enter');
  await press(page, 'Enter');
  await press(page, 'Enter');
  await waitFor(page, (n) => window.corvanta.screenLink === 'review=' + n, stem(releases[0].gameName), 20000);
  await saveShown(stem(releases[0].gameName), 'by keys');
  // Every review by its link.
  for (const r of releases) {
    const name = stem(r.gameName);
    await start(page, `${url}#issue=my.corvanta&review=${name}`);
    await waitFor(page, (n) => window.corvanta.screenLink === 'review=' + n, name, 20000);
    await saveShown(name, `review=${name}`);
  }
} catch (e) {
  check(false, 'the second issue\'s tour went through', e.message);
}
// The page opened from the disk says how to serve it instead.
try {
  await page.goto('file://' + join(site, 'corvanta.html'));
  await waitFor(page, () => document.body.innerText.includes('must be served over HTTP'), null, 15000);
  check(true, 'opened from file://, the page says it must be served over HTTP and how');
} catch (e) {
  check(false, 'opened from file://, the page says it must be served over HTTP', e.message);
}
await browser.close();
server.kill();
console.log(`new issue: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
