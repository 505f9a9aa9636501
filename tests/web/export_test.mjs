// The exported issue (corvanta-headless --export DIR --with-web) in Chromium: axe-core
// finds no serious or critical issue on any of its pages, and each review's "Read it in
// the magazine" leads to the browser build beside the pages, at that review's fragment.
// usage: node export_test.mjs EXPORT_DIR
import { readdirSync, existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, relative } from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser } from './browser.mjs';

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
console.log(failed ? `export: ${failed} failures` : `ok: export: no serious or critical axe-core finding on ${pages.length} pages`);
process.exit(failed ? 1 : 0);
