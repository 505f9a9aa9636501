// The live preview in the browser: a new issue (kebpack new) is served beside the page
// while `kebpack watch` rebuilds its file on every save; the page, opened at a review with
// &watch=1, loads itself again at that review on each build. Ten times a line of the
// review is edited and saved; each time is from the save to the page whose screen text
// shows the edit. Prints the median and the spread beside the goal (1 s).
// usage: node bench/web_preview.mjs WEB_DIR KEBPACK
import { spawn, execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, writeFileSync, rmSync, existsSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const { openBrowser } = await import(join(here, '..', 'tests', 'web', 'browser.mjs'));
const [webDir, kebpack] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'corvanta-web-preview-'));
const site = join(work, 'site');
const children = [];
const finish = (code) => {
  for (const c of children) c.kill();
  rmSync(work, { recursive: true, force: true });
  process.exit(code);
};

execFileSync(kebpack, ['new', join(work, 'issue')], { stdio: 'ignore' });
cpSync(webDir, site, { recursive: true });
const review = join(work, 'issue', 'reviews', readdirSync(join(work, 'issue', 'reviews')).sort()[0]);
const name = JSON.parse(readFileSync(join(work, 'issue', 'releases.json'), 'utf8')).releases[0].gameName;
const link = 'review=' + name.slice(0, 8).replace(/[^A-Za-z0-9]/g, '_');
children.push(spawn(kebpack, ['watch', join(work, 'issue'), join(site, 'preview.corvanta')], { stdio: 'ignore' }));
for (let i = 0; i < 100 && !existsSync(join(site, 'preview.corvanta')); ++i) await new Promise((r) => setTimeout(r, 50));

const server = spawn(process.execPath, [join(here, '..', 'tests', 'web', 'serve.mjs'), site], { stdio: ['ignore', 'pipe', 'ignore'] });
children.push(server);
const port = await new Promise((done) => server.stdout.once('data', (d) => done(Number(String(d).trim()))));
const browser = await openBrowser();
const page = browser.page;
page.removeAllListeners('console');  // the builder's message is asked for and is not there: 404s, as meant
// The screen's text as the page tells it, or '' while the page is (re)loading.
const screenText = () => page.evaluate(() => (window.corvanta && window.corvanta.state === 'running' &&
  window.corvanta.screenText) || '').catch(() => '');
async function until(test, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (test(await screenText())) return true;
    await new Promise((r) => setTimeout(r, 10));
  }
  return false;
}

await page.goto(`http://127.0.0.1:${port}/corvanta.html#issue=preview.corvanta&watch=1&${link}`);
await page.click('#start').catch(() => {});
if (!await until((t) => t.includes(name), 20000)) {
  console.log('  browser: the review did not open; not measured');
  await browser.close();
  finish(0);
}
const lines = readFileSync(review, 'utf8').split('\n');
const times = [];
for (let n = 1; n <= 10; ++n) {
  const edit = `EDIT ${n} OF THE REVIEW, SEEN AT ONCE`;
  lines[0] = edit;
  const saved = Date.now();
  writeFileSync(review, lines.join('\n'));
  if (await until((t) => t.includes(edit), 10000)) times.push((Date.now() - saved) / 1000);
  else console.log(`  (edit ${n}: the page did not show it within 10 s)`);
}
await browser.close();
times.sort((a, b) => a - b);
const median = times.length ? (times.length % 2 ? times[(times.length - 1) / 2]
  : (times[times.length / 2 - 1] + times[times.length / 2]) / 2) : NaN;
console.log(`  browser (watch, build, the page loaded again at its review): ${median.toFixed(3)} s ` +
  `(${(times[0] ?? NaN).toFixed(3)}..${(times[times.length - 1] ?? NaN).toFixed(3)})   goal <= 1 s`);
finish(0);
