// The archive as a static web site (velmora-mag export --site), served from
// a local server, in Debian's chromium and firefox-esr: the shelf page and
// the article pages without JavaScript, the reader opened from a link to a
// line, the browser's back button, the link-copy key, the search box, an
// issue too big to go inside a page read by ranges, a server that refuses
// ranges, and the same names from two exports.
//
//   node --test site_test.mjs   (VELMORA_MAG, VELMORA_DATA, VELMORA_BROWSERS)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { browsers, launch, openPage, press, settle } from './browser.mjs';
import { serveSite } from './static_server.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const MAG = process.env.VELMORA_MAG || path.join(root, 'build/velmora-mag');
const DATA = process.env.VELMORA_DATA || path.join(root, 'build-web/sample.dat');

let work, site, bigFolder, sampleFolder;

// An issue over the 8 MB that a single page carries: the sample with one
// long article listed 320 times.
function bigIssue(dir) {
  const src = path.join(dir, 'big-src');
  fs.cpSync(path.join(root, 'examples/sample'), src, { recursive: true });
  const body = Array.from({ length: 120 }, (_, i) => `  big line ${i + 1} ${'='.repeat(60)}`).join('\n');
  fs.writeFileSync(path.join(src, 'articles/big.txt'),
                   `division: fiction\nauthor: long\nsubject: long article\ndate: 01/01/27\n\n${body}\n`);
  const manifest = fs.readFileSync(path.join(src, 'magazine.txt'), 'utf8')
    .replace('label: 001', 'label: BIG') + 'article: articles/big.txt\n'.repeat(320);
  fs.writeFileSync(path.join(src, 'magazine.txt'), manifest);
  const out = path.join(dir, 'BIG.DAT');
  execFileSync(MAG, ['build', src, '-o', out]);
  return out;
}

function exportSite(out, issues) {
  return execFileSync(MAG, ['export', '--site', out, ...issues], { encoding: 'utf8' });
}

const listing = (dir) => fs.readdirSync(dir, { recursive: true }).map(String).sort();

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-site-'));
  const big = bigIssue(work);
  assert.ok(fs.statSync(big).size > 8 << 20, 'the big issue is over 8 MB');
  site = path.join(work, 'site');
  exportSite(site, [DATA, big]);
  const folders = fs.readdirSync(site).filter((f) => f !== '_velmora' && !f.includes('.'));
  sampleFolder = folders.find((f) => f.startsWith('001-'));
  bigFolder = folders.find((f) => f.startsWith('big-'));
  assert.ok(sampleFolder && bigFolder, `the issues' folders: ${folders}`);
});

after(() => fs.rmSync(work, { recursive: true, force: true }));

test('two exports give the same names, the reader once under names of its content', () => {
  const again = path.join(work, 'again');
  exportSite(again, [DATA, path.join(work, 'BIG.DAT')]);
  assert.deepEqual(listing(again), listing(site));
  const reader = fs.readdirSync(path.join(site, '_velmora'));
  assert.equal(reader.length, 3);
  assert.ok(reader.some((f) => /^velmora\.[0-9a-f]{16}\.js$/.test(f)), reader.join());
  assert.ok(reader.some((f) => /^velmora\.[0-9a-f]{16}\.wasm\.gz$/.test(f)), reader.join());
  // The plain pages' one stylesheet.
  assert.ok(reader.some((f) => /^velmora\.[0-9a-f]{16}\.css$/.test(f)), reader.join());
  // Nothing fetched from outside the site.
  const page = fs.readFileSync(path.join(site, sampleFolder, 'index.html'), 'utf8');
  assert.doesNotMatch(page, /(src|href)="(https?:)?\/\//);
  assert.match(page, /<script src="\.\.\/_velmora\/velmora\.[0-9a-f]{16}\.js">/);
});

// The text of the row that the reader highlights, and the place it says.
const highlighted = (page) => page.evaluate(() => {
  const row = document.querySelector('#text > div[aria-current]');
  return row ? row.textContent.replace(/[\s\u00a0]+/g, ' ').trim() : null;
});
const place = (page) => page.evaluate(() => window.velmoraStats.place);

// Line `n` of an article's body, as its plain page shows it.
function bodyLine(folder, article, n) {
  const html = fs.readFileSync(path.join(site, folder, `article-${String(article).padStart(4, '0')}.html`), 'utf8');
  const pre = /<pre[^>]*id="body"[^>]*>([\s\S]*?)<\/pre>/.exec(html)[1];
  const text = pre.replace(/<[^>]+>/g, '').replace(/&lt;/g, '<').replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');
  return text.split('\n')[n - 1].replace(/\s+/g, ' ').trim();
}

const waitPlace = (page, article, line) => page.waitForFunction(
  (a, l) => window.velmoraStats.place && window.velmoraStats.place.article === a &&
    (l === 0 || window.velmoraStats.place.line === l), { timeout: 30000, polling: 20 }, article, line);

for (const name of browsers()) {
  test(`the site in ${name}`, async (t) => {
    const server = await serveSite(site, 0);
    const browser = await launch(name);
    try {
      await t.test('the shelf and the article pages without JavaScript', async () => {
        // A policy that lets no script of the site run.
        const plain = await serveSite(site, 0, { headers: { 'Content-Security-Policy': "script-src 'none'" } });
        const page = await browser.newPage();
        await page.goto(plain.url);

        const links = await page.$$eval('a', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
        assert.ok(links.some(([, h]) => h === `${sampleFolder}/`), 'a link to the issue');
        const first = links.find(([, h]) => h === `${sampleFolder}/article-0001.html`);
        assert.ok(first, 'a link to its first article');
        await Promise.all([page.waitForNavigation(), page.click(`a[href="${sampleFolder}/article-0002.html"]`)]);
        assert.match(await page.$eval('#body', (e) => e.textContent), /\S/);
        const reader = await page.$eval('a[href^="index.html#a="]', (a) => a.getAttribute('href'));
        assert.equal(reader, 'index.html#a=2');
        assert.ok(await page.$('a[href="article-0003.html"]'), 'a link to the next article');
        assert.ok(await page.$('a[href="article-0001.html"]'), 'a link to the previous one');
        // The reader's page without JavaScript: its notice, which its
        // script would remove, leads to the plain pages.
        await page.goto(`${plain.url}${sampleFolder}/`);
        assert.ok(await page.$('#needs a[href="contents.html"]'), 'a link to the contents');
        await page.close();
        await plain.close();
      });

      await t.test('a link to a line, the back button and the link-copy key', async () => {
        // The article pages' link names the article alone: its first line.
        const top = await openPage(browser, `${server.url}${sampleFolder}/index.html#a=2`);
        await waitPlace(top, 2, 1);
        await top.close();
        const page = await openPage(browser, `${server.url}${sampleFolder}/#a=2&l=4`);
        await waitPlace(page, 2, 4);
        await settle(page);
        assert.equal(await highlighted(page), bodyLine(sampleFolder, 2, 4));
        // The next article: an entry of the history; the link to the line.
        await press(page, [']']);
        await waitPlace(page, 3, 1);
        await settle(page);
        assert.match(page.url(), /#a=3&l=1$/);
        await press(page, ['ArrowDown', 'ArrowDown']);
        await settle(page);
        await press(page, ['F8']);
        await page.waitForFunction(() => window.velmoraStats.copiedLink !== null);
        const copied = await page.evaluate(() => window.velmoraStats.copiedLink);
        assert.equal(copied, `${server.url}${sampleFolder}/#a=3&l=3`);
        assert.match(page.url(), /#a=3&l=3$/);
        // Back: article 2 at its line.
        await page.goBack();
        await waitPlace(page, 2, 4);
        await settle(page);
        assert.equal(await highlighted(page), bodyLine(sampleFolder, 2, 4));
        assert.match(page.url(), /#a=2&l=4$/);
        // The copied link opens there in a new page.
        const other = await openPage(browser, copied);
        await waitPlace(other, 3, 3);
        await settle(other);
        assert.equal(await highlighted(other), bodyLine(sampleFolder, 3, 3));
        assert.deepEqual(page.velmoraErrors.concat(other.velmoraErrors), []);
        await other.close();
        await page.close();
      });

      await t.test('the search box finds an article and leads to its line', async (tt) => {
        if (!fs.existsSync(path.join(site, 'pagefind'))) {
          tt.skip('no indexer: make site-deps');
          return;
        }
        const page = await openPage(browser, `${server.url}#search`);
        await page.type('#q', 'séquenceur');
        await page.waitForFunction(() => window.velmoraSearch && window.velmoraSearch.words === 'séquenceur' &&
                                         window.velmoraSearch.results > 0,
                                   { timeout: 30000, polling: 50 });
        const hits = await page.$$eval('#results a', (as) => as.map((a) => [a.textContent, a.getAttribute('href')]));
        const hit = hits.find(([, h]) => h.includes(`/${sampleFolder}/`));
        assert.ok(hit, JSON.stringify(hits));
        assert.match(hit[0], /001 · Carillon 2$/);
        await Promise.all([page.waitForNavigation(), page.click(`#results a[href*="/${sampleFolder}/"]`)]);
        assert.match(page.url(), /#a=10&l=3$/);
        await waitPlace(page, 10, 3);
        await settle(page);
        assert.equal(await highlighted(page), bodyLine(sampleFolder, 10, 3));
        await page.close();
      });

      await t.test('an issue too big for one page opens by ranges', async () => {
        const size = fs.statSync(path.join(site, bigFolder, 'VELMORA.DAT')).size;
        const page = await openPage(browser, `${server.url}${bigFolder}/#a=20&l=7`);
        await waitPlace(page, 20, 7);
        await settle(page);
        assert.equal(await highlighted(page), bodyLine(bigFolder, 20, 7));
        const s = await page.evaluate(() => ({ ranges: window.velmoraStats.rangeRequests,
                                               whole: window.velmoraStats.wholeFetches }));
        assert.ok(s.ranges > 0, 'read by ranges');
        assert.equal(s.whole, 0);
        assert.ok(size > 8 << 20);
        await page.close();
      });
    } finally {
      await browser.close();
      await server.close();
    }
  });

  test(`the site in ${name} from a server without ranges`, async () => {
    const server = await serveSite(site, 0, { ranges: false });
    const browser = await launch(name);
    try {
      const page = await openPage(browser, `${server.url}${bigFolder}/#a=5&l=2`);
      await waitPlace(page, 5, 2);
      await settle(page);
      assert.equal(await highlighted(page), bodyLine(bigFolder, 5, 2));
      assert.equal(await page.evaluate(() => window.velmoraStats.wholeFetches), 1);
      assert.equal(await page.evaluate(() => window.velmoraStats.rangeRequests), 0);
      await page.close();
    } finally {
      await browser.close();
      await server.close();
    }
  });
}
