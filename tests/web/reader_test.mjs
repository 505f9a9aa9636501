// A screen reader's and a returning reader's page, in a real Chromium: what the live
// region says after Down, Page Down, a ranking table's change and a save (short, naming
// the change); the screen's words in the accessibility tree (a main landmark, the issue's
// heading and the screen's, the menu as a list with its current entry, the canvas an
// application with a name) and axe-core at the running screens; Back and Forward through
// the reader's screens, Escape back as a step back, a reload at the same screen and page;
// the options kept in localStorage and forgotten; a reload where sound may not start at
// once goes on with one click.
// usage: node reader_test.mjs URL WORK_DIR
import { createRequire } from 'node:module';
import { openBrowser, start, waitFor } from './browser.mjs';

const [url, work] = process.argv.slice(2);
if (!url || !work) {
  console.error('usage: node reader_test.mjs URL WORK_DIR');
  process.exit(64);
}
const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

let passed = 0, failed = 0;
function check(ok, what, detail = '') {
  if (ok) { passed++; console.log('ok:', what); } else { failed++; console.log('FAIL:', what, detail); }
  return ok;
}
async function run(name, body) {
  const started = Date.now();
  try {
    await body();
  } catch (e) {
    check(false, `the ${name} run went through`, e.message);
  }
  console.log(`  (${name}: ${((Date.now() - started) / 1000).toFixed(1)} s)`);
}

const browser = await openBrowser();
const { page } = browser;
const state = () => page.evaluate(() => ({
  link: window.corvanta.screenLink, place: window.corvanta.screenPlace, news: window.corvanta.news,
  text: window.corvanta.screenText, hash: location.hash, entry: window.corvanta.entry, moving: window.corvanta.moving,
}));
// A key, then until the screen's description changes (and no move to an entry is under way).
async function key(name) {
  const before = await page.evaluate(() => JSON.stringify([window.corvanta.screenLink, window.corvanta.screenPlace,
    window.corvanta.screenText]));
  await page.keyboard.press(name);
  await waitFor(page, (before) => JSON.stringify([window.corvanta.screenLink, window.corvanta.screenPlace,
    window.corvanta.screenText]) !== before && !window.corvanta.moving, before, 10000)
    .catch(() => { throw new Error(`the screen did not change after ${name}`); });
}
const until = (fn, arg, timeout = 15000) => waitFor(page, fn, arg, timeout);
const settledAt = (link) => until((link) => window.corvanta.screenLink === link && !window.corvanta.moving, link);

await run('words', async () => {
  await start(page, url + '#menu=groups');
  await settledAt('menu=groups');
  let s = await state();
  check(/^Reviews, .+, 1 of \d+$/.test(s.news), 'a menu opened: its title, the selected entry and where it stands', s.news);
  await key('ArrowDown');
  s = await state();
  const second = s.text.split('\n')[2].replace(/ \(selected\)$/, '');
  check(s.news === `${second}, 2 of ${s.place.of}` && s.news.length < 80,
    'Down: only the entry now selected and where it stands', JSON.stringify(s.news));
  const tree = await page.evaluate(() => {
    const words = document.getElementById('screen-words');
    return {
      main: document.querySelectorAll('main').length, inMain: Boolean(words.closest('main')),
      h1: document.querySelector('h1').textContent, h2: words.querySelector('h2') && words.querySelector('h2').textContent,
      items: words.querySelectorAll('li').length, current: (words.querySelector('li[aria-current="true"]') || {}).textContent,
      role: document.getElementById('screen').getAttribute('role'), name: document.getElementById('screen').getAttribute('aria-label'),
    };
  });
  check(tree.main === 1 && tree.inMain && tree.h1.includes('Issue#') && tree.h2 === 'Reviews' && tree.items === s.place.of &&
    tree.current === second && tree.role === 'application' && tree.name.includes('Issue#'),
  'the words: one main landmark, the issue\'s heading and the screen\'s, the menu a list with its current entry; the canvas an application with the issue\'s name',
  JSON.stringify(tree));
  // Chromium's own accessibility tree.
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const roles = (role) => nodes.filter((n) => !n.ignored && n.role && n.role.value === role);
  const named = (n) => (n.name && n.name.value) || '';
  const application = roles('application').find((n) => named(n).includes('Issue#'));
  const items = roles('listitem');
  check(Boolean(application) && roles('main').length === 1 && roles('heading').length >= 2 && items.length === s.place.of,
    'Chromium\'s accessibility tree has the application, the main landmark, the headings and the list',
    JSON.stringify({ application: Boolean(application), main: roles('main').length, headings: roles('heading').length, items: items.length }));
  const axeOn = async (what) => {
    await page.addScriptTag({ path: axe });
    const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
      .filter((v) => ['landmark-one-main', 'page-has-heading-one', 'region'].includes(v.id) || ['serious', 'critical'].includes(v.impact))
      .map((v) => `${v.id}: ${v.nodes.length}`));
    check(found.length === 0, `axe-core at ${what}: no landmark, heading or region finding, nothing serious`, found.join('; '));
  };
  await axeOn('a menu');

  // A review: its page, then Page Down; the save.
  await start(page, url + '#review=Dragonmo');
  await settledAt('review=Dragonmo');
  s = await state();
  check(/^Game Name:Dragonmoor Chronicles II, page 1 of [2-9]$/.test(s.news), 'a review opened: its heading and its page', s.news);
  const pages = s.place.of;
  await key('PageDown');
  s = await state();
  const pageWords = await page.textContent('#screen-page');
  check(s.news === `Page 2 of ${pages}` && pageWords === `Page 2 of ${pages}`,
    'Page Down: "Page 2 of N" told, and in the words', JSON.stringify([s.news, pageWords]));
  await axeOn('a review');
  const saved = page.waitForEvent('download', { timeout: 10000 });
  await page.keyboard.press('e');
  await saved;
  await until(() => /^Saved Dragonmo\.rev/.test(window.corvanta.news), null, 5000).catch(() => {});
  check(/^Saved Dragonmo\.rev, \d+ bytes/.test((await state()).news), 'E: the saved file is told', (await state()).news);

  // The rankings: which table is shown.
  await start(page, url + '#rankings');
  await settledAt('rankings');
  s = await state();
  check(/this issue's table, by score, page 1 of \d+$/.test(s.news), 'the rankings opened: which table is shown', s.news);
  for (let i = 0; i < 6 && (await state()).link === 'rankings'; i++) await key('PageDown');
  s = await state();
  check(s.link === 'rankings-cumulative' && /^The cumulative table, by score, page \d+ of \d+$/.test(s.news),
    'Page Down to the cumulative table: the change of table is told', JSON.stringify([s.link, s.news]));
});

await run('history', async () => {
  await start(page, url + '#menu=groups');
  await settledAt('menu=groups');
  await key('ArrowDown');
  await key('Enter');
  const list = await state();
  check(list.link === '' && list.place.kind === 1 && list.hash === '', 'a release list: an entry, an address without a link',
    JSON.stringify(list.hash));
  await key('Enter');
  const review = await state();
  await key('PageDown');
  check(review.link.startsWith('review=') && review.entry === list.entry + 1, 'its review: the next entry',
    JSON.stringify([review.link, review.entry, list.entry]));
  const back = async () => {
    await page.evaluate(() => history.back());
    await page.waitForTimeout(300);
    await until(() => !window.corvanta.moving);
  };
  await back();
  let s = await state();
  check(s.text === list.text && s.entry === list.entry && s.place.kind === 1, 'Back: the release list again', JSON.stringify(s.text.slice(0, 40)));
  await back();
  s = await state();
  check(s.link === 'menu=groups' && s.hash === '#menu=groups', 'Back: the groups', s.link);
  await page.evaluate(() => history.forward());
  await page.waitForTimeout(300);
  await until(() => !window.corvanta.moving);
  s = await state();
  check(s.text === list.text, 'Forward: the release list', JSON.stringify(s.text.slice(0, 40)));
  await page.evaluate(() => history.forward());
  await page.waitForTimeout(300);
  await until(() => !window.corvanta.moving && window.corvanta.screenLink.startsWith('review='));
  s = await state();
  check(s.link === review.link && s.place.at === 2, 'Forward: the review at its second page', JSON.stringify([s.link, s.place]));
  // A reload: the same screen, the same page, without the click (this browser lets sound start).
  await page.reload();
  await until((link) => window.corvanta && window.corvanta.state === 'running' && window.corvanta.screenLink === link &&
    !window.corvanta.moving && window.corvanta.screenPlace.at === 2, review.link, 20000);
  s = await page.evaluate(() => ({ auto: window.corvanta.autoStarted, panel: document.getElementById('start-panel').hidden }));
  check(s.auto && s.panel, 'a reload: the same review at the same page, without the start click', JSON.stringify(s));
  // Escape to the list: a step back in the history, not a new entry.
  const entryBefore = (await state()).entry;
  await key('Escape');
  await page.waitForTimeout(300);
  s = await state();
  check(s.text === list.text && s.entry === entryBefore - 1, 'Escape to the list is a step back in the history',
    JSON.stringify([s.entry, entryBefore]));
  // A reload at the list: the list again, reached through its group.
  await page.reload();
  await until((text) => window.corvanta && window.corvanta.state === 'running' && window.corvanta.screenText === text &&
    !window.corvanta.moving, list.text, 20000).then(() => check(true, 'a reload at a release list opens the list'),
    () => check(false, 'a reload at a release list opens the list'));
});

await run('options', async () => {
  await start(page, url + '#menu=main');
  await settledAt('menu=main');
  await page.keyboard.press('ArrowUp');
  await key('Enter');  // the options
  await key('k');
  await key('s');
  const kept = await page.evaluate(() => localStorage.getItem('corvanta.options'));
  check(/^\/M .*sound=off.*balls=off/.test(kept || ''), 'the options are kept in localStorage as they change', kept);
  // The options screen is an entry of its own: Back, Forward and a reload find it.
  await page.evaluate(() => history.back());
  await until(() => window.corvanta.screenLink === 'menu=main' && !window.corvanta.moving);
  await page.evaluate(() => history.forward());
  await until(() => window.corvanta.screenText.startsWith('Options\n') && !window.corvanta.moving)
    .then(() => check(true, 'Back from the options: the main menu; Forward: the options'),
      () => check(false, 'Back from the options: the main menu; Forward: the options'));
  await page.reload();
  await until(() => window.corvanta && window.corvanta.state === 'running' && !window.corvanta.moving &&
    window.corvanta.screenText.startsWith('Options\n'), null, 20000)
    .then(() => check(true, 'a reload at the options opens them again'), () => check(false, 'a reload at the options opens them again'));
  await page.goto('about:blank');
  await start(page, url + '#menu=main', { keep: true });
  await settledAt('menu=main');
  const line = await page.evaluate(() => Module.corvantaCommandLine());
  await page.keyboard.press('ArrowUp');
  await key('Enter');
  const options = (await state()).text;
  check(line.includes('balls=off') && /Sound is +: off/.test(options) && /Keb Balls are: off/.test(options),
    'the next visit starts with them', JSON.stringify([line, options.split('\n').slice(1, 4)]));
  await page.goto(url);
  await until(() => window.corvanta && window.corvanta.state === 'ready');
  check(await page.isVisible('#forget-options'), 'the start panel offers to forget them');
  await page.click('#forget-options');
  const after = await page.evaluate(() => ({ kept: localStorage.getItem('corvanta.options'),
    button: document.getElementById('forget-options').hidden, line: Module.corvantaCommandLine() }));
  check(after.kept === null && after.button && after.line === '', '"Forget my options" forgets them', JSON.stringify(after));
});

await browser.close();

// A browser that lets a page's sound start only after a click: a reload asks for one.
await run('one click', async () => {
  const strict = await openBrowser({ autoplay: false });
  try {
    const p = strict.page;
    await start(p, url + '#review=Dragonmo');
    await waitFor(p, () => window.corvanta.screenLink === 'review=Dragonmo', null, 15000);
    await p.reload();
    await waitFor(p, () => window.corvanta && window.corvanta.state === 'ready' &&
      /where you were/.test(document.getElementById('start').textContent), null, 15000)
      .then(() => check(true, 'where sound may not start by itself, a reload waits for one click, and says so'),
        () => check(false, 'where sound may not start by itself, a reload waits for one click, and says so'));
    await p.click('#start');
    await waitFor(p, () => window.corvanta.screenLink === 'review=Dragonmo', null, 15000)
      .then(() => check(true, 'the click goes on at the review'), () => check(false, 'the click goes on at the review'));
  } finally {
    await strict.close();
  }
});

console.log(`reader: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
