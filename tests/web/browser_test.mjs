// The reader's page in real browsers: the page that `velmora-mag export
// --web` makes of the sample, walked from the title to the quit item in
// Debian's chromium and firefox-esr.  After each step the screen's text,
// read from the page's text layer, must be what the headless back end shows
// for the same keys (velmora_web_reference); the article saved with F2 must
// arrive as a download with the bytes that the program saves on a terminal.
// Then what makes it a good page: the browser's own keys left alone,
// copying by rows, a host's Content-Security-Policy, screen readers, words
// in French, and (chromium's touch emulation) a phone.
//
//   node --test browser_test.mjs   (VELMORA_PAGE, VELMORA_DATA, VELMORA_REFERENCE,
//                                   VELMORA_MAG, VELMORA_BROWSERS)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { allowDownloads, browsers, launch, openPage, press, screenText, settle } from './browser.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const PAGE = process.env.VELMORA_PAGE || path.join(root, 'build-web/sample.html');
const DATA = process.env.VELMORA_DATA || path.join(root, 'build-web/sample.dat');
const REFERENCE = process.env.VELMORA_REFERENCE || path.join(root, 'build/velmora_web_reference');
// The page without an issue, which asks for one.
const EMPTY_PAGE = process.env.VELMORA_EMPTY_PAGE || path.join(root, 'build-web/velmora-web.html');
const MAG = process.env.VELMORA_MAG || path.join(root, 'build/velmora-mag');
// The ports that the tests' web servers may take.
const PORTS = { chromium: 18240, firefox: 18241 };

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

let referenceRun = null;
function reference() {
  referenceRun = referenceRun || referenceOnce();
  return referenceRun;
}

function referenceOnce() {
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

// The title screen of a run started again: until it is drawn, the last
// run's screen stays, and the program may already wait for a key.
const titleShown = (page) => page.waitForFunction(
  () => document.getElementById('text').textContent.includes('appuyez sur une touche'), { timeout: 30000 });

async function waitForFile(file, timeout = 10000) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (fs.existsSync(file) && !fs.existsSync(file + '.crdownload') && !fs.existsSync(file + '.part'))
      return fs.readFileSync(file);
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download ${file}`);
}

for (const name of browsers()) test(`the sample issue in ${name} shows what the headless back end shows`, async () => {
  const want = reference();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-downloads-'));
  const browser = await launch(name, { downloads });
  try {
    await allowDownloads(browser, downloads);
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
    await page.waitForFunction(() => window.velmoraStats.status !== null, { timeout: 30000 });
    await settle(page);
    assert.equal(await page.evaluate(() => window.velmoraStats.status), want.status);
    assert.equal(await screenText(page), want.final, 'the last screen stays');
    assert.equal(await page.evaluate(() => document.getElementById('panel').hidden), false);
    assert.equal(await page.$eval('#panel-message', (e) => e.textContent),
                 'La lecture est terminée. Son dernier écran reste affiché.');
    assert.equal(await page.$eval('#again', (e) => e.textContent), 'Recommencer');

    // Start again: the title screen once more, then Ctrl-C ends with status 255.
    await page.click('#again');
    await titleShown(page);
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
                               { timeout: 30000 });
    assert.match(await page.$eval('#panel-message', (e) => e.textContent), /^Le lecteur a été interrompu \(Ctrl-C\)\./);
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
});

// What velmora-mag says a host's Content-Security-Policy must allow.
function policySources() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-csp-'));
  try {
    const out = execFileSync(MAG, ['export', DATA, '--web', path.join(dir, 'page.html')], { encoding: 'utf8' });
    return out.match(/Content-Security-Policy must allow: (.*)/)[1];
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

for (const name of browsers()) test(`${name}: a host with a strict Content-Security-Policy`, async () => {
  const sources = policySources();
  const policies = { '/strict.html': `default-src 'none'; ${sources}`, '/blocked.html': "default-src 'none'" };
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    if (!policies[req.url]) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Content-Security-Policy': policies[req.url] })
      .end(fs.readFileSync(PAGE));
  });
  await new Promise((resolve) => server.listen(PORTS[name], '127.0.0.1', resolve));
  const browser = await launch(name);
  try {
    const base = `http://127.0.0.1:${PORTS[name]}`;
    const page = await openPage(browser, `${base}/strict.html`);
    await settle(page);
    assert.match(await screenText(page), /appuyez sur une touche/, 'the policy that velmora-mag prints lets it run');
    assert.equal(await page.$('#needs'), null, 'the notice is gone once the script runs');

    // Scripts blocked: the notice stays in view and names the same sources.
    const blocked = await openPage(browser, `${base}/blocked.html`);
    const notice = await blocked.waitForSelector('#needs', { visible: true });
    assert.match(await notice.evaluate((e) => e.textContent), /il lui faut JavaScript et\s+WebAssembly/);
    assert.equal(await blocked.$eval('#needs pre', (e) => e.textContent), sources);
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(asked, ['/strict.html', '/blocked.html'], 'nothing else asked of the host, no icon');
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
    server.close();
  }
});

// A synthetic key event on the page: true when the page kept it from the
// browser.
const taken = (page, init) => page.evaluate((i) => !window.dispatchEvent(
  new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...i })), init);

for (const name of browsers()) test(`${name}: the browser's keys, copying, screen readers`, async () => {
  const browser = await launch(name);
  try {
    const page = await openPage(browser, PAGE);
    await settle(page);
    // The title's big letters are drawing, hidden from screen readers.
    const hidden = await page.$$eval('#text > div[aria-hidden]', (rows) => rows.length);
    assert.ok(hidden >= 3, `${hidden} rows of block letters hidden`);
    assert.equal(await page.$('#text > div[aria-current]'), null, 'no highlight on the title');

    const browsersOwn = [
      { key: '+', ctrlKey: true }, { key: '-', ctrlKey: true }, { key: 'r', ctrlKey: true },
      { key: 'f', ctrlKey: true }, { key: 'l', ctrlKey: true }, { key: 'p', ctrlKey: true },
      { key: 's', ctrlKey: true }, { key: 'a', ctrlKey: true }, { key: 'F5' }, { key: 'F11' },
      { key: 'F12' }, { key: 'ArrowLeft', altKey: true }, { key: 'd', altKey: true },
      { key: 'c', metaKey: true }, { key: 'Tab' }, { key: 'R', ctrlKey: true, shiftKey: true },
    ];
    for (const init of browsersOwn) assert.equal(await taken(page, init), false, JSON.stringify(init));
    assert.equal(await page.evaluate(() => window.velmoraStats.keyTimes.length), 0, 'none reached the reader');
    // The reader's: a plain key leaves the title, Shift still types.
    assert.equal(await taken(page, { key: 'x' }), true);
    await settle(page);
    for (const init of [{ key: 'ArrowDown' }, { key: 'ArrowDown', shiftKey: true }, { key: 'ArrowUp' }]) {
      assert.equal(await taken(page, init), true, JSON.stringify(init));
    }
    await settle(page);

    // The menu's highlighted row is the current one, and is said.
    const current = await page.$$eval('#text > div', (rows) => rows
      .map((r, i) => (r.getAttribute('aria-current') === 'true' ? i : -1)).filter((i) => i >= 0));
    assert.equal(current.length, 1);
    const rowText = await page.evaluate((i) => document.querySelectorAll('#text > div')[i].textContent, current[0]);
    assert.ok(rowText.trim().length > 0);
    await page.waitForFunction((t) => document.getElementById('said').textContent === t,
                               {}, rowText.replace(/[\s\u00a0]+/g, ' ').trim());
    assert.equal(await page.$eval('#said', (e) => e.getAttribute('aria-live')), 'polite');

    // Copying rows 1 to 4 from the middle of row 1 to the middle of row 4:
    // the rows, one a line, trailing blanks cut.
    const copied = await page.evaluate(() => {
      const rows = document.querySelectorAll('#text > div');
      const range = document.createRange();
      range.setStart(rows[0].firstChild, 5);
      range.setEnd(rows[3].firstChild, 40);
      const sel = window.getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      const e = new ClipboardEvent('copy', { clipboardData: new DataTransfer(), bubbles: true, cancelable: true });
      rows[1].dispatchEvent(e);
      return { text: e.clipboardData.getData('text/plain'), handled: e.defaultPrevented };
    });
    const lines = (await screenText(page)).split('\n');
    const want = [lines[0].slice(5), lines[1], lines[2], lines[3].slice(0, 40)].map((l) => l.replace(/[ \u00a0]+$/, ''));
    assert.ok(copied.handled);
    assert.equal(copied.text, want.join('\n'));
    // Ctrl-C with a selection copies; without one it is the reader's break.
    assert.equal(await taken(page, { key: 'c', ctrlKey: true }), false);
    await page.evaluate(() => window.getSelection().removeAllRanges());
    assert.equal(await taken(page, { key: 'c', ctrlKey: true }), true);
    await page.waitForFunction(() => window.velmoraStats.status === 255);
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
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
    await titleShown(page);
    await settle(page);
    assert.equal(masked(await screenText(page)), masked(want.steps.title));
    assert.deepEqual(page.velmoraErrors, []);
  } finally {
    await browser.close();
  }
});

test('chromium as a phone: the bar of keys, the file name typed, upright and sideways', async () => {
  if (!browsers().includes('chromium')) return;
  const want = reference();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-downloads-'));
  const browser = await launch('chromium');
  try {
    await allowDownloads(browser, downloads);
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.setViewport({ width: 844, height: 390, isMobile: true, hasTouch: true, isLandscape: true });
    await page.goto('file://' + path.resolve(PAGE));
    await settle(page);
    assert.equal(await page.$eval('#keys', (e) => e.hidden), false, 'the bar of keys is shown');
    assert.equal(await page.$eval('#turn', (e) => getComputedStyle(e).display), 'none');
    // Sideways, the screen fills the width above the bar.
    const box = await page.$eval('#cells', (e) => e.getBoundingClientRect().toJSON());
    const bar = await page.$eval('#keys', (e) => e.getBoundingClientRect().toJSON());
    assert.ok(box.width >= 0.9 * 844, `screen ${box.width} px wide`);
    assert.ok(box.bottom <= bar.top, 'the bar hides no row');

    const tap = async (key) => {
      await page.tap(`#keys [data-key="${key}"]`);
      await settle(page);
    };
    await tap('Enter');
    assert.equal(masked(await screenText(page)), masked(want.steps['division menu']));
    await tap('ArrowDown');
    await tap('Enter');
    assert.equal(masked(await screenText(page)), masked(want.steps['article list']));
    await tap('Enter');
    assert.equal(masked(await screenText(page)), masked(want.steps.article));
    // Enregistrer: a text field takes the phone's keyboard; what it gets
    // is typed into the reader's field, corrections included.
    await tap('F2');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    await page.keyboard.type('artx');
    await page.keyboard.press('Backspace');
    await page.keyboard.type('.txt');
    await settle(page);
    assert.match(await screenText(page), /ART\.TXT/, 'the field, in capitals');
    await tap('Enter');
    assert.equal(await page.$eval('#typing', (e) => e.hidden), true);
    const saved = await waitForFile(path.join(downloads, 'ART.TXT'));
    assert.ok(saved.length > 0);

    // Upright, the page says to turn the phone, below the screen.
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display === 'block');
    const upright = await page.$eval('#cells', (e) => e.getBoundingClientRect().toJSON());
    const turn = await page.$eval('#turn', (e) => e.getBoundingClientRect().toJSON());
    assert.equal(upright.top, 0);
    assert.ok(turn.top >= upright.bottom && turn.bottom <= 844);
    assert.deepEqual(errors, []);
  } finally {
    await browser.close();
    fs.rmSync(downloads, { recursive: true, force: true });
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
