// The exported issue (corvanta-headless --export DIR --with-web) in Chromium: axe-core
// finds no serious or critical issue on any of its pages, and each review's "Read it in
// the magazine" leads to the browser build beside the pages, at that review's fragment.
// On a phone's screen, 320 CSS pixels wide, the same: no page is wider than the screen
// (columns that need more room scroll within their block), the four rating bars stand
// one under another at the same place and width, and no "9 of 10" breaks.
// usage: node export_test.mjs EXPORT_DIR
import { readdirSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative } from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser, launchBrowser } from './browser.mjs';

const [dir] = process.argv.slice(2);
if (!dir) {
  console.error('usage: node export_test.mjs EXPORT_DIR');
  process.exit(64);
}
const axe = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

function pagesUnder(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((e) => {
    const path = join(folder, e.name);
    if (e.isDirectory()) return pagesUnder(path);
    return e.name.endsWith('.html') && e.name !== 'corvanta.html' ? [path] : [];
  });
}

let failed = 0;
const pages = pagesUnder(dir).sort();
const browser = await openBrowser();
try {
  for (const file of pages) {
    const name = relative(dir, file);
    await browser.page.goto(pathToFileURL(file).href);
    await browser.page.addScriptTag({ path: axe });
    const found = await browser.page.evaluate(async () => {
      const result = await window.axe.run(document, { resultTypes: ['violations'], preload: false });
      return result.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
        where: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) }));
    });
    const grave = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    for (const v of grave) console.log(`FAIL: ${name}: ${v.impact} ${v.id} (${v.help}) at ${v.where.join(', ')}`);
    for (const v of found.filter((f) => !grave.includes(f))) console.log(`note: ${name}: ${v.impact} ${v.id} (${v.help}) at ${v.where.join(", ")}`);
    failed += grave.length;
    if (name.startsWith('reviews/')) {
      const href = await browser.page.getAttribute('a:text("Read it in the magazine")', 'href');
      const review = name.slice('reviews/'.length, -'.html'.length);
      if (href !== `../corvanta.html#review=${review}` || !existsSync(join(dir, 'corvanta.html'))) {
        console.log(`FAIL: ${name}: "Read it in the magazine" leads to ${href}`);
        failed++;
      }
    }
  }
} finally {
  await browser.close();
}

const phone = await launchBrowser();
try {
  const page = await (await phone.newContext({ viewport: { width: 320, height: 640 } })).newPage();
  for (const file of pages) {
    const name = relative(dir, file);
    await page.goto(pathToFileURL(file).href);
    const shown = await page.evaluate(() => ({
      width: document.scrollingElement.scrollWidth,
      bars: [...document.querySelectorAll('.ratings .bar')].map((b) => {
        const r = b.getBoundingClientRect();
        return `${Math.round(r.left)}+${Math.round(r.width)}`;
      }),
      values: [...document.querySelectorAll('.ratings .value')].map((v) => v.getClientRects().length),
    }));
    if (shown.width > 320) {
      console.log(`FAIL: ${name}: ${shown.width} CSS pixels wide on a 320-pixel screen`);
      failed++;
    }
    if (name.startsWith('reviews/') && (shown.bars.length !== 4 || new Set(shown.bars).size !== 1 ||
        shown.values.some((n) => n !== 1))) {
      console.log(`FAIL: ${name}: at 320 pixels the bars stand at ${shown.bars.join(', ')}, values on ${shown.values} lines`);
      failed++;
    }
    await page.addScriptTag({ path: axe });
    const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
      .violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id));
    for (const id of found) console.log(`FAIL: ${name}: at 320 pixels, axe-core ${id}`);
    failed += found.length;
  }
} finally {
  await phone.close();
}
console.log(failed ? `export: ${failed} failures` : `ok: export: no serious or critical axe-core finding on ${pages.length} pages, wide and 320 pixels wide`);
process.exit(failed ? 1 : 0);
