// The reader's page in a real browser: the page that `velmora-mag export
// --web` makes of the sample, walked from the title to the quit item in
// Debian's chromium.  After each step the screen's text, read from the
// page's text layer, must be what the headless back end shows for the same
// keys (velmora_web_reference); the article saved with F2 must arrive as a
// download with the bytes that the program saves on a terminal.
//
//   node --test browser_test.mjs   (VELMORA_PAGE, VELMORA_DATA, VELMORA_REFERENCE)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { launch, openPage, press, screenText, settle } from './browser.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const PAGE = process.env.VELMORA_PAGE || path.join(root, 'build-web/sample.html');
const DATA = process.env.VELMORA_DATA || path.join(root, 'build-web/sample.dat');
const REFERENCE = process.env.VELMORA_REFERENCE || path.join(root, 'build/velmora_web_reference');
// The page without an issue, which asks for one.
const EMPTY_PAGE = process.env.VELMORA_EMPTY_PAGE || path.join(root, 'build-web/velmora-web.html');

const typed = 'art.txt'.split('');
const STEPS = [
  ['title', []],
  ['division menu', ['Enter']],
  ['article list', ['ArrowDown', 'Enter']],
  ['article', ['Enter']],
  ['down', ['ArrowDown']],
  ['page down', ['PageDown']],
  ['help', ['F1']],
  ['back from help', ['Enter']],
  ['next article', [']']],
  ['save prompt', ['F2', ...typed]],
  ['saved', ['Enter']],
  ['escape', ['Escape']],
  ['quit item', ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowDown']],
];
const QUIT = ['Enter'];

// The status bar's clock shows the time of day, which the two runs do not
// share.
const masked = (text) => text.replace(/\b\d\d:\d\d\b/g, 'hh:mm');

function reference() {
  const steps = STEPS.map(([name, keys]) => [name, ...keys].join('\t')).join('\n') + '\n' +
    ['end', ...QUIT].join('\t') + '\n';
  const got = JSON.parse(execFileSync(REFERENCE, [DATA], { input: steps, encoding: 'utf8' }));
  const text = (b64) => Buffer.from(b64, 'base64').toString('utf8');
  return {
    steps: Object.fromEntries(Object.entries(got.steps).map(([k, v]) => [k, text(v)])),
    status: got.status,
    final: text(got.final),
    files: got.files,
  };
}

async function waitForFile(file, timeout = 10000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload')) return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download ${file}`);
}

test('the sample issue in chromium shows what the headless back end shows', async () => {
  const want = reference();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-downloads-'));
  const browser = await launch();
  try {
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const page = await openPage(browser, PAGE);
    assert.match(await page.title(), /^velmora: /);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen',
                 'the screen has the keyboard focus on load');
    for (const [name, keys] of STEPS) {
      await press(page, keys);
      await settle(page);
      assert.equal(masked(await screenText(page)), masked(want.steps[name]), `step "${name}"`);
    }

    const saved = await waitForFile(path.join(downloads, 'ART.TXT'));
    assert.ok(want.files['ART.TXT'], 'the headless run saved ART.TXT');
    assert.deepEqual(saved, Buffer.from(want.files['ART.TXT'], 'base64'), 'the download is the saved article');

    await press(page, QUIT);
    await page.waitForFunction(() => window.velmoraStats.status !== null, { timeout: 10000 });
    await settle(page);
    assert.equal(await page.evaluate(() => window.velmoraStats.status), want.status);
    assert.equal(await screenText(page), want.final, 'the last screen stays');
    assert.equal(await page.evaluate(() => document.getElementById('panel').hidden), false);

    // Start again: the title screen once more, then Ctrl-C ends with status 255.
    await page.click('#again');
    await settle(page);
    assert.equal(masked(await screenText(page)), masked(want.steps.title), 'started again');
    // The place read in the first run is kept in the browser's local
    // storage: "'" in the division menu opens the last article read, at the
    // line where it was left.
    assert.match(await page.evaluate(() => localStorage.getItem('velmora.places')),
                 /^velmora places 1\n[0-9a-f]{16} /);
    await press(page, ['Enter']);
    await settle(page);
    await press(page, ["'"]);
    await settle(page);
    assert.equal(masked(await screenText(page)), masked(want.steps['next article']), 'the place kept');
    await press(page, ['Control+c']);
    await page.waitForFunction(() => window.velmoraStats.status === 255 && window.velmoraStats.runs === 2,
                               { timeout: 10000 });
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
});

test('the page works from a static web server too', async () => {
  const server = http.createServer((req, res) => {
    if (req.url !== '/issue.html') {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(fs.readFileSync(PAGE));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/issue.html`);
    await settle(page);
    assert.match(await screenText(page), /appuyez sur une touche/);
  } finally {
    await browser.close();
    server.close();
  }
});

test('a page without its issue reads the file picked, then starts again', async () => {
  const want = reference();
  const browser = await launch();
  try {
    const page = await openPage(browser, EMPTY_PAGE);
    const input = await page.waitForSelector('#pick', { visible: true });
    await input.uploadFile(DATA);
    await settle(page);
    assert.equal(masked(await screenText(page)), masked(want.steps.title));
    await press(page, ['Control+c']);
    await page.waitForFunction(() => window.velmoraStats.status === 255);
    assert.equal(await page.evaluate(() => document.getElementById('panel-pick').hidden), false,
                 'another file may be picked');
    await page.click('#again');
    await settle(page);
    assert.equal(masked(await screenText(page)), masked(want.steps.title));
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
  }
});

// The pointer, with the mouse and with touch (chromium's emulation of a
// touch screen): a click or a tap on the title, an item, an entry, a line and
// the help field; the wheel and a swipe move through the article.
test('clicks, taps, the wheel and a swipe drive the reader', async () => {
  const browser = await launch();
  try {
    const page = await openPage(browser, PAGE);
    await settle(page);
    // The middle of a cell of the screen, in the page's pixels.
    const cell = (col, row) => page.evaluate((c, r) => {
      const b = document.getElementById('cells').getBoundingClientRect();
      return { x: b.left + ((c - 0.5) * b.width) / 80, y: b.top + ((r - 0.5) * b.height) / 25 };
    }, col, row);
    const rowText = async (row) => (await screenText(page)).split('\n')[row - 1];
    const click = async (col, row) => {
      const at = await cell(col, row);
      await page.mouse.click(at.x, at.y);
      await settle(page);
    };
    const tap = async (col, row) => {
      const at = await cell(col, row);
      await page.touchscreen.tap(at.x, at.y);
      await settle(page);
    };

    await click(40, 13);
    assert.match(await screenText(page), /rubriques/, 'the title left');
    await click(60, 4);  // the first division
    const entry = (await rowText(20)).trim();
    assert.notEqual(entry, '', 'its list shown');
    await tap(30, 20);  // its first article
    assert.match(await rowText(25), /aide \[f1\]/, 'the viewer');
    const status = async () => (await rowText(25)).replace(/\d\d:\d\d/, '');
    const atStart = await status();

    await page.mouse.move((await cell(40, 15)).x, (await cell(40, 15)).y);
    await page.mouse.wheel({ deltaY: 200 });  // two notches: six lines
    await settle(page);
    const wheeled = await status();
    assert.notEqual(wheeled, atStart, 'the wheel moved the highlight');

    // A swipe up by five rows: five notches, fifteen lines on.
    const from = await cell(40, 20);
    const to = await cell(40, 15);
    await page.touchscreen.touchStart(from.x, from.y);
    for (let i = 1; i <= 10; ++i) {
      await page.touchscreen.touchMove(from.x, from.y + ((to.y - from.y) * i) / 10);
    }
    await page.touchscreen.touchEnd();
    await settle(page);
    assert.notEqual(await status(), wheeled, 'the swipe scrolled');

    const line = await rowText(25);
    await tap(line.indexOf('aide') + 1, 25);  // "aide [f1]"
    assert.doesNotMatch(await rowText(25), /aide \[f1\]/, 'the help screen');
    await click(1, 1);
    assert.match(await rowText(25), /aide \[f1\]/, 'back in the viewer');
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
  }
});
